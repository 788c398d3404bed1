// Rules of the social routes that need no database: the typing map, play-time minutes, the friends
// list's presence line, invitation texts and full Unicode lower case.
#include <gtest/gtest.h>

#include "common/unicode_lower.h"
#include "server_api/friend_lists.h"
#include "server_api/messages_routes.h"
#include "server_api/presence_routes.h"
#include "server_api/social_common.h"
#include "server_api/typing_flags.h"
#include "support/test_support.h"

namespace {

using server_api::kMaxTypingFlags;
using server_api::kTypingFlagMs;

TEST(UnicodeLower, FullMappingBeyondLatinGreekAndCyrillic) {
  struct Case {
    const char* in;
    const char* out;
  };
  for (const Case& c : {Case{"Notch_99", "notch_99"}, Case{"ÇAĞLA", "çağla"}, Case{"İSTANBUL", "i\xCC\x87stanbul"},
                        Case{"ıI", "ıi"}, Case{"ΟΔΟΣ", "οδος"}, Case{"ԱՐԱՄ", "արամ"}, Case{"ႠႡ", "ⴀⴁ"},
                        Case{"ᎠᎡ", "ꭰꭱ"}, Case{"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},  // Deseret, four bytes
                        Case{"Ａ１", "ａ１"}, Case{"日本", "日本"}, Case{"A\xFFZ\xC3", "a\xFFz\xC3"}, Case{"", ""}}) {
    EXPECT_EQ(text::to_lower_full(c.in), c.out) << c.in;
  }
}

TEST(TypingFlags, KeysIgnoreLetterCaseAndFlagsExpire) {
  EXPECT_EQ(server_api::typing_key("Alpha", "ÇAĞLA"), "alpha->çağla");
  server_api::TypingFlagsState flags;
  const std::string key = server_api::typing_key("Alpha", "Beta");
  server_api::set_typing(flags, key, true, 1000);
  EXPECT_TRUE(server_api::is_typing(flags, key, 1000 + kTypingFlagMs - 1));
  EXPECT_FALSE(server_api::is_typing(flags, server_api::typing_key("Beta", "Alpha"), 1001));
  EXPECT_FALSE(server_api::is_typing(flags, key, 1000 + kTypingFlagMs));
  EXPECT_TRUE(flags.typing_until.empty());  // the expired flag went with the read

  server_api::set_typing(flags, key, true, 2000);
  server_api::set_typing(flags, key, false, 2001);
  EXPECT_FALSE(server_api::is_typing(flags, key, 2002));
}

// Flags nobody reads again must not pile up for the life of the launcher.
TEST(TypingFlags, TenThousandTypersLeaveABoundedMap) {
  server_api::TypingFlagsState flags;
  std::uint64_t now = 1'000'000;
  for (int i = 0; i < 10'000; ++i) server_api::set_typing(flags, "typer" + std::to_string(i) + "->x", true, now + i);
  EXPECT_LE(flags.typing_until.size(), kMaxTypingFlags);
  // A full map of live flags gives up those ending soonest: the latest typers are all there.
  for (int i = 10'000 - static_cast<int>(kMaxTypingFlags / 2); i < 10'000; ++i) {
    EXPECT_TRUE(server_api::is_typing(flags, "typer" + std::to_string(i) + "->x", now + 10'000)) << i;
  }

  // Once they have expired, the next signal sweeps them out.
  now += 10'000 + kTypingFlagMs;
  for (int i = 0; i < static_cast<int>(kMaxTypingFlags); ++i) {
    server_api::set_typing(flags, "late" + std::to_string(i) + "->x", true, now);
  }
  EXPECT_EQ(flags.typing_until.size(), kMaxTypingFlags);
  for (const auto& [key, until] : flags.typing_until) EXPECT_TRUE(key.starts_with("late")) << key;
  // Renewing a live flag takes no room.
  server_api::set_typing(flags, "late0->x", true, now + 1);
  EXPECT_EQ(flags.typing_until.size(), kMaxTypingFlags);
}

TEST(PlayMinutes, OneMinutePerMinuteAndPerPlayer) {
  server_api::reset_play_minutes_for_tests();
  const std::uint64_t start = 1'700'000'000'000;
  int counted = 0;
  for (std::uint64_t t = 0; t < 600'000; t += 20'000) counted += server_api::claim_play_minute(7, start + t) ? 1 : 0;
  EXPECT_EQ(counted, 10);
  EXPECT_TRUE(server_api::claim_play_minute(8, start + 599'000));
  // A clock set back does not stop the count until it catches up.
  EXPECT_TRUE(server_api::claim_play_minute(7, start - 3'600'000));
  EXPECT_FALSE(server_api::claim_play_minute(7, start - 3'590'000));

  // Many players: the meter forgets only minutes that have run out.
  for (std::uint64_t id = 100; id < 3100; ++id) EXPECT_TRUE(server_api::claim_play_minute(id, start + 700'000 + id));
  EXPECT_FALSE(server_api::claim_play_minute(3099, start + 710'000));
  server_api::reset_play_minutes_for_tests();
}

TEST(FriendsList, PresenceLine) {
  using P = server_api::FriendPresence;
  struct Case {
    P presence;
    Json expected;
  };
  const Case cases[] = {
      {P{"online", "server", "Survival", false}, {{"status", "offline"}, {"activity", "menu"}, {"subtitle", "Çevrimdışı"}}},
      {P{"away", "server", std::nullopt, true}, {{"status", "away"}, {"activity", "server"}, {"subtitle", "Sunucuda"}}},
      {P{"online", "server", "", true}, {{"status", "online"}, {"activity", "server"}, {"subtitle", ""}}},
      {P{"offline", "game", "Skyblock", true}, {{"status", "online"}, {"activity", "game"}, {"subtitle", "Oyunda"}}},
      {P{std::nullopt, std::nullopt, std::nullopt, true}, {{"status", "online"}, {"activity", "menu"}, {"subtitle", "Ana Menü"}}},
      {P{"AWAY", "Game", std::nullopt, true}, {{"status", "online"}, {"activity", "menu"}, {"subtitle", "Ana Menü"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(server_api::presence_summary(c.presence), c.expected) << c.expected;
}

// The server refuses exactly what the chat input cannot hold.
TEST(DirectMessageLimit, IsTheChatInputsOwn) {
  const std::string page = testkit::read_file(testkit::source_dir() / "ui/index.html");
  const auto input = page.find("id=\"chat-input\"");
  ASSERT_NE(input, std::string::npos);
  const auto tag_end = page.find('>', input);
  const auto limit = page.find("maxlength=\"", input);
  ASSERT_LT(limit, tag_end);
  EXPECT_EQ(std::stoul(page.substr(limit + 11)), server_api::kMaxMessageCharacters);
}

TEST(FriendsList, InvitationTexts) {
  EXPECT_EQ(server_api::invitation_server("[INVITE:Zarno Network]"), "Zarno Network");
  EXPECT_EQ(server_api::invitation_server("[INVITE:  a]b ]"), "a]b");
  for (const char* refused : {"[INVITE:]", "[INVITE:  ]", "[INVITE:x", "INVITE:x]", "[invite:x]", "selam"}) {
    EXPECT_EQ(server_api::invitation_server(refused), std::nullopt) << refused;
  }
}

}  // namespace
