// What the rich presence shows, and the IPC frames that carry it.
#include "services/discord_presence.h"

#include <gtest/gtest.h>

#include "services/discord_ipc.h"

namespace {

using discord_presence::build_activity;

TEST(DiscordPresence, StatusLinesFollowTheRewriteTable) {
  // Absent and the two menu states share one line. A state that starts with the network name and "
  // - " puts the rest in parentheses as the version, and an empty rest stays empty. The launcher
  // names and the game-start state share another line. Matching is case and blank sensitive, so
  // unmatched text, even an empty string, passes through unchanged.
  const std::vector<std::pair<std::optional<std::string>, std::string>> cases = {
      {std::nullopt, "Ana Menüde Geziniyor 🌐"},
      {"Menüde Bekliyor", "Ana Menüde Geziniyor 🌐"},
      {"Menüye Döndü", "Ana Menüde Geziniyor 🌐"},
      {"Zarno Network - v26.2", "Macera Başladı! ⚔️ (v26.2)"},
      {"Zarno Network - ", "Macera Başladı! ⚔️ ()"},
      {"Zarno Launcher", "Launcher Başlatılıyor... 🚀"},
      {"Zarno Network Launcher", "Launcher Başlatılıyor... 🚀"},
      {"Oyun Başlatılıyor (1.21)", "Launcher Başlatılıyor... 🚀"},
      {"zarno launcher", "zarno launcher"},
      {" Menüde Bekliyor", " Menüde Bekliyor"},
      {"", ""},
  };
  for (const auto& [state, shown] : cases)
    EXPECT_EQ(discord_presence::status_line(state), shown) << state.value_or("-");
}

TEST(DiscordPresence, BadgesComeFromTheFirstMatchingRoleRow) {
  struct Case {
    const char* role;
    const char* label;
    const char* badge;
  };
  // Roles are matched by substring without regard to case, row by row, and the first row that
  // matches wins. "KURUCU Admin" gets the first badge even though it also contains Admin, and both
  // the Yönetici and Yonetici spellings reach the same row. Unknown and empty roles fall to the
  // last row.
  for (const Case& c :
       {Case{"Kurucu", "Kurucu", "🛠️"}, Case{"KURUCU Admin", "Kurucu", "🛠️"}, Case{"Admin", "Yönetici", "👑"},
        Case{"YÖNETICI", "Yönetici", "👑"}, Case{"Baş Yonetici", "Yönetici", "👑"}, Case{"Ultra", "Ultra", "🔥"},
        Case{"Mega VIP", "Mega VIP", "⚡"}, Case{"VIP+", "VIP+", "💎"}, Case{"Moderatör", "Moderatör", "🛡️"},
        Case{"Oyuncu", "Oyuncu", "🎮"}, Case{"Destekçi", "Oyuncu", "🎮"}, Case{"", "Oyuncu", "🎮"}}) {
    auto badge = discord_presence::role_badge(c.role);
    EXPECT_EQ(badge.label, c.label) << c.role;
    EXPECT_EQ(badge.badge, c.badge) << c.role;
  }
}

TEST(DiscordPresence, TheActivityCarriesThePlayerImagesAndButtons) {
  std::vector<std::string> looked_up;
  auto role_of = [&](const std::string& name) {
    looked_up.push_back(name);
    return std::string("kurucu");
  };
  // The name is trimmed before it is shown and before the role look-up, and the look-up's
  // lower-case answer still maps to the capitalised label and its badge.
  Json activity = build_activity("  Player1 ", "Menüye Döndü", 1'765'000'000, role_of);
  EXPECT_EQ(activity["details"], "Ana Menüde Geziniyor 🌐");
  EXPECT_EQ(activity["state"], "Player1 [Kurucu] 🛠️");
  EXPECT_EQ(activity["timestamps"], (Json{{"start", 1'765'000'000}}));
  EXPECT_EQ(activity["assets"]["large_image"], "logo");
  EXPECT_EQ(activity["assets"]["large_text"], "Zarno Network | morvadi.example");
  EXPECT_EQ(activity["assets"]["small_image"], "online");
  EXPECT_EQ(activity["assets"]["small_text"], "Zarno Launcher v2.7.3");
  EXPECT_EQ(
      activity["buttons"],
      Json::parse(
          R"([{"label": "🚀 Launcher İndir & Oyna", "url": "https://morvadi.example/launcher/download/ZarnoSetup.exe"},
                            {"label": "🌐 Web Sitesi & Mağaza", "url": "https://morvadi.example"}])"));
  EXPECT_EQ(looked_up, std::vector<std::string>{"Player1"});

  // No player to show: no role look-up.
  for (const std::optional<std::string>& name : {std::optional<std::string>(), std::optional<std::string>(" \t"),
                                                 std::optional<std::string>("Başlatılıyor...")}) {
    // An absent name, an all-blank name and the placeholder text itself all mean there is no
    // player, so state shows the placeholder and role_of is never called.
    EXPECT_EQ(build_activity(name, std::nullopt, 0, role_of)["state"], "Başlatılıyor...");
  }
  EXPECT_EQ(looked_up.size(), 1u);
}

TEST(DiscordIpc, FramesAreLittleEndianOpcodeAndLengthThenJson) {
  // A frame is an 8-byte header, the opcode and then the payload length, each a 32-bit
  // little-endian integer, followed by compact JSON. Handshake is opcode 0, so the first four
  // bytes are zero, and the 24-byte body fits in the low length byte.
  std::string frame = discord_ipc::encode_frame(discord_ipc::Opcode::Handshake, discord_ipc::handshake_payload("42"));
  const std::string body = R"({"client_id":"42","v":1})";
  ASSERT_EQ(frame.size(), 8 + body.size());
  EXPECT_EQ(frame.substr(0, 8), std::string("\0\0\0\0", 4) + static_cast<char>(body.size()) + std::string(3, '\0'));
  EXPECT_EQ(frame.substr(8), body);

  // Decoding reads the same layout: the length bytes 34 12 01 00 give 0x011234, which is 70196.
  auto header = discord_ipc::decode_header(std::string("\x01\0\0\0\x34\x12\x01\0", 8));
  EXPECT_EQ(header.opcode, 1u);
  EXPECT_EQ(header.length, 0x011234u);

  // The command nests the activity, with the process id, under SET_ACTIVITY's args, and carries
  // the given nonce.
  Json command = discord_ipc::set_activity_payload(77, {{"details", "d"}}, "n-1");
  EXPECT_EQ(
      command,
      Json::parse(R"({"cmd": "SET_ACTIVITY", "args": {"pid": 77, "activity": {"details": "d"}}, "nonce": "n-1"})"));
}

}  // namespace
