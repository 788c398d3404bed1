// The presence thread against a fake of the desktop chat program's socket in a private runtime folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include "core/config.h"
#include "core/debug_log.h"
#include "fakes/discord_ipc_fake.h"
#include "fakes/web_api_fake.h"
#include "platform/file_system.h"
#include "platform/local_ipc.h"
#include "services/discord_rpc.h"
#include "services/zarno_api_http.h"
#include "services/zarno_api_roles.h"
#include "support/test_support.h"

namespace {

// Each test gets its own home, a runtime folder exported as XDG_RUNTIME_DIR and a temp folder
// exported as TMPDIR, so the socket search only sees folders this test made. The ScopedEnv members
// come after the TempDirs whose paths they read, because members are built in declaration order;
// putting them first would read paths not yet built.
class DiscordPresence : public ::testing::Test {
 protected:
  DiscordPresence() {
    // Roles come from the cache: the presence never waits for the network here.
    for (auto [name, role] : {std::pair{"PresKurucu", "Kurucu"}, std::pair{"PresVip", "VIP+"},
                              std::pair{"PresMod", "Moderatör"}, std::pair{"PresOyuncu", "Destekçi"}}) {
      zarno_api::cache_role(name, role, false);
    }
  }

  // The first path the client tries: ASocketOfAnotherUserIsNeverUsed checks that it heads
  // discord_ipc_paths().
  testkit::fs::path socket_path() const { return runtime_ / "discord-ipc-0"; }
  std::string log() const { return testkit::read_file(debug_log::path()); }

  testkit::ScopedHome home_;
  testkit::TempDir runtime_, tmp_;
  testkit::ScopedEnv xdg_{"XDG_RUNTIME_DIR", runtime_.path().string()};
  testkit::ScopedEnv tmpdir_{"TMPDIR", tmp_.path().string()};
};

// Five commands give six activities, because start() sends one of its own before any command. Each
// command's activity comes out in the order it was queued.
TEST_F(DiscordPresence, HandshakeThenOneActivityForEveryCommand) {
  fakes::DiscordIpcFake discord(socket_path());
  auto handle = DiscordRpcHandle::start();
  handle.set_activity("PresKurucu", "Menüde Bekliyor");
  // The padded name is trimmed before the role lookup, and a text ending in " - v26.2" becomes a
  // fixed details text with "(v26.2)" appended.
  handle.set_activity(" PresVip ", "Zarno Network - v26.2");
  // A missing state shows the same details as "Menüde Bekliyor".
  handle.set_activity("PresMod", std::nullopt);
  handle.set_activity("PresOyuncu", "Sunucu listesine bakıyor");
  // A command with no user name yields the same starting activity that start() sends, whatever its
  // text.
  handle.set_activity(std::nullopt, "Zarno Network Launcher");

  // Fewer than six may come back, so the ASSERT stops the test before the loop indexes past the
  // end.
  auto activities = discord.wait_for_activities(6);
  ASSERT_EQ(activities.size(), 6u);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Launcher Başlatılıyor... 🚀", "Başlatılıyor..."},
      {"Ana Menüde Geziniyor 🌐", "PresKurucu [Kurucu] 🛠️"},
      {"Macera Başladı! ⚔️ (v26.2)", "PresVip [VIP+] 💎"},
      {"Ana Menüde Geziniyor 🌐", "PresMod [Moderatör] 🛡️"},
      {"Sunucu listesine bakıyor", "PresOyuncu [Oyuncu] 🎮"},
      {"Launcher Başlatılıyor... 🚀", "Başlatılıyor..."},
  };
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(activities[i]["details"], expected[i].first) << i;
    EXPECT_EQ(activities[i]["state"], expected[i].second) << i;
    // All activities carry the one start time taken by start(), not the time of their own command.
    EXPECT_EQ(activities[i]["timestamps"]["start"], handle.start_time());
  }

  // Frame 0 is the handshake (opcode 0) with protocol version 1 and the client id. Frame 1 is the
  // first command frame, tagged with this process's id.
  auto frames = discord.frames();
  EXPECT_EQ(frames[0].opcode, 0u);
  EXPECT_EQ(frames[0].payload, (Json{{"v", 1}, {"client_id", "000000000000000000"}}));
  EXPECT_EQ(frames[1].opcode, 1u);
  EXPECT_EQ(frames[1].payload["cmd"], "SET_ACTIVITY");
  EXPECT_EQ(frames[1].payload["args"]["pid"], platform::current_process_id());
  // One connection serves all six activities; it stays open between commands.
  EXPECT_EQ(discord.connections(), 1u);
  EXPECT_NE(log().find("[Discord RPC] Connected successfully."), std::string::npos);
}

// The first name is not cached, so its role comes from the web fake after 300 ms. The two cached
// names queued behind it must still follow it, and the lookup must happen only once.
TEST_F(DiscordPresence, CommandsQueuedDuringASlowRoleLookupFollowInOrder) {
  fakes::UrlRewrite rewrite;
  fakes::WebApiFake web(rewrite);
  web.server
      .on_get(fakes::WebApiFake::kPath,
              fakes::Reply::json({{"success", true}, {"data", {{"user", {{"role", "Ultra"}}}}}}))
      .delay = std::chrono::milliseconds(300);
  // Resets the cooldown so one left by an earlier test in this process cannot hold the web lookup
  // back.
  zarno_api::clear_zarno_web_cooldown();
  fakes::DiscordIpcFake discord(socket_path());
  auto handle = DiscordRpcHandle::start();
  // Static, so each repeat of the test in one process (for example with --gtest_repeat) uses a
  // name the cache has not seen yet.
  static int run = 0;  // a name the role cache has not seen
  const std::string slow = "PresSlowRole" + std::to_string(++run);
  handle.set_activity(slow, "first");
  handle.set_activity("PresKurucu", "second");
  handle.set_activity("PresVip", "third");

  auto activities = discord.wait_for_activities(4);
  ASSERT_EQ(activities.size(), 4u);
  // Index 0 is start()'s activity, so the slow command is at index 1. The fetched "Ultra" role
  // shows with its own mark.
  EXPECT_EQ(activities[1]["state"], slow + " [Ultra] 🔥");
  EXPECT_EQ(activities[2]["details"], "second");
  EXPECT_EQ(activities[3]["details"], "third");
  EXPECT_EQ(web.calls("get_user"), 1u);
}

TEST_F(DiscordPresence, TheClientIdIsASetting) {
  // The setting replaces the client id in the handshake; ScopedEnv puts the old value back when
  // the test ends.
  testkit::ScopedEnv id("ZARNO_DISCORD_CLIENT_ID", "123456789012345678");
  fakes::DiscordIpcFake discord(socket_path());
  auto handle = DiscordRpcHandle::start();
  discord.wait_for_activities(1);
  EXPECT_EQ(discord.frames()[0].payload["client_id"], "123456789012345678");
}

TEST_F(DiscordPresence, AProgramThatGoesAwayIsConnectedAgainByALaterCommand) {
  auto discord = std::make_unique<fakes::DiscordIpcFake>(socket_path());
  auto handle = DiscordRpcHandle::start();
  discord->wait_for_activities(1);

  discord->stop();
  handle.set_activity("PresKurucu", "lost with the connection");
  // The fake comes back on the same path, but the command sent while it was down is not replayed.
  discord->start();
  // The command that found the connection broken is dropped; a later one connects anew.
  for (int i = 0; i < 50 && discord->activities().size() < 2; ++i) {
    handle.set_activity("PresVip", "back " + std::to_string(i));
    discord->wait_for_activities(2);
  }
  auto activities = discord->activities();
  ASSERT_GE(activities.size(), 2u);
  EXPECT_EQ(activities[1]["state"], "PresVip [VIP+] 💎");
  EXPECT_TRUE(activities[1]["details"].get<std::string>().starts_with("back "));
  // The first connection and the one made after the restart.
  EXPECT_EQ(discord->connections(), 2u);
}

TEST_F(DiscordPresence, WithoutTheProgramCommandsAreDroppedAndNeverReplayed) {
  // A program that turns every connection away: each command costs one attempt and is dropped.
  fakes::DiscordIpcFake discord(socket_path());
  // Handshakes are still counted while they are refused, which is how the four attempts are seen.
  discord.refuse_handshakes(true);
  auto handle = DiscordRpcHandle::start();
  for (int i = 0; i < 3; ++i) handle.set_activity("PresMod", "dropped " + std::to_string(i));
  EXPECT_EQ(discord.wait_for_handshakes(4), 4u);  // the start and three commands
  discord.refuse_handshakes(false);
  handle.set_activity("PresMod", "shown");
  auto activities = discord.wait_for_activities(1);
  ASSERT_EQ(activities.size(), 1u);
  // Only "shown" arrives: none of the three dropped commands comes back once handshakes are
  // accepted.
  EXPECT_EQ(activities[0]["details"], "shown");
}

// The fake records activities even when it refuses them. The start activity and the first command
// make two on one connection. Only the first refusal on a connection keeps it open, so the
// command's refusal closes it and the next command has to connect again.
TEST_F(DiscordPresence, ARefusedActivityClosesTheConnectionExceptTheFirst) {
  fakes::DiscordIpcFake discord(socket_path());
  discord.refuse_activities(true);
  auto handle = DiscordRpcHandle::start();
  handle.set_activity("PresMod", "refused");
  // Waits for the refused start activity and the refused command.
  discord.wait_for_activities(2);
  EXPECT_EQ(discord.connections(), 1u);  // the refused first activity kept it

  discord.refuse_activities(false);
  handle.set_activity("PresMod", "accepted");
  EXPECT_EQ(discord.wait_for_activities(3).back()["details"], "accepted");
  // The second connection is the one the accepted command opened.
  EXPECT_EQ(discord.connections(), 2u);
}

TEST_F(DiscordPresence, ASocketOfAnotherUserIsNeverUsed) {
  fakes::DiscordIpcFake discord(socket_path());
  const std::uint32_t me = platform::current_user_id();
  // The fake's socket is owned by the user running the test, so a different uid does not match.
  EXPECT_TRUE(platform::is_socket_owned_by(socket_path(), me));
  EXPECT_FALSE(platform::is_socket_owned_by(socket_path(), me + 1));
  testkit::write_file(runtime_ / "discord-ipc-1", "not a socket");
  // A plain file in a socket's place is refused even though its owner matches.
  EXPECT_FALSE(platform::is_socket_owned_by(runtime_ / "discord-ipc-1", me));
  // Ten numbered names per folder: the runtime folder comes first, TMPDIR from index 10, and
  // /tmp/discord-ipc-9 comes last.
  EXPECT_EQ(platform::discord_ipc_paths().front(), socket_path());
  EXPECT_EQ(platform::discord_ipc_paths()[10], tmp_ / "discord-ipc-0");
  EXPECT_EQ(platform::discord_ipc_paths().back(), testkit::fs::path("/tmp/discord-ipc-9"));

  // Only root can chown the socket; 65534 differs from root's uid 0, so the socket then belongs to
  // another user.
  if (::getuid() != 0 || ::chown(socket_path().c_str(), 65534, 65534) != 0) {
    GTEST_SKIP() << "needs root to give the socket away";
  }
  // The connect gives up within the one-second limit without ever reaching the fake.
  EXPECT_FALSE(platform::connect_discord_ipc(std::chrono::seconds(1)));
  EXPECT_EQ(discord.connections(), 0u);
}

TEST_F(DiscordPresence, WithNothingListeningQueuingReturnsAtOnce) {
  auto handle = DiscordRpcHandle::start();
  // With no socket at all, each of these twenty calls must return without blocking on a connection
  // attempt.
  for (int i = 0; i < 20; ++i) handle.set_activity("PresMod", "nobody " + std::to_string(i));
  // Once the program is there, the next command is shown.
  fakes::DiscordIpcFake discord(socket_path());
  handle.set_activity("PresMod", "there");
  // Waits for the activity whose details are "there", in case an earlier command also got through
  // once the fake was up.
  auto activities = discord.wait_for_details("there");
  ASSERT_FALSE(activities.empty());
  EXPECT_EQ(activities.back()["details"], "there");
}

}  // namespace
