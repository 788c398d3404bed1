// Java for a launch, and stopping the running game (its process group only).
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <vector>

#include "commands/app_backend.h"
#include "core/config.h"
#include "core/debug_log.h"
#include "fakes/fake_server.h"
#include "game/java.h"
#include "launch/launch_pipeline.h"
#include "platform/process.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

// A stand-in runtime: a script that reports the given version on "-version".
fs::path fake_java(const fs::path& home, const std::string& version) {
  // The script sits in home/bin/java, so its runtime home is the directory above bin, as in a JDK
  // layout.
  fs::path java = home / "bin" / "java";
  // The version line goes to stderr, where a real `java -version` prints it, so version detection
  // has to read that stream.
  testkit::write_file(java, "#!/bin/sh\necho 'openjdk version \"" + version + "\" 2024-01-16' >&2\n");
  // owner_all grants read, write and execute to the owner; without the execute bit the script
  // could not be run as a runtime.
  fs::permissions(java, fs::perms::owner_all);
  return java;
}

class LaunchJava : public ::testing::Test {
 protected:
  // Both download hosts are routed to vendor_, which has no routes, so every test stays offline
  // and only runtimes found on disk can be chosen.
  LaunchJava() {
    rewrite_.add("https://api.adoptium.net", vendor_).add("https://github.com", vendor_);  // answers 404
  }
  // Clears the search-root override that some tests set, so it cannot carry over into the next
  // test.
  ~LaunchJava() override { launch_pipeline::set_java_system_roots_for_tests(std::nullopt); }

  fs::path root() const { return home_.data_root(); }
  std::string log() const { return testkit::read_file(debug_log::path()); }

  testkit::ScopedHome home_;
  // PATH and JAVA_HOME are unset for each test, so no runtime installed on the machine can be
  // reached through them.
  testkit::ScopedEnv path_{"PATH", std::nullopt};
  testkit::ScopedEnv java_home_{"JAVA_HOME", std::nullopt};
  // Each test builds its script runtimes under this directory.
  testkit::TempDir runtimes_;
  fakes::FakeServer vendor_;
  // Declared after vendor_, so the server already exists when the constructor registers it;
  // members are destroyed in reverse order, so the rewrite goes before the server.
  fakes::UrlRewrite rewrite_;
};

TEST_F(LaunchJava, RequestedJavaIsUsedWhenItMeetsTheRequirement) {
  const fs::path java17 = fake_java(runtimes_ / "jdk-17", "17.0.9");
  // The requested path is padded with spaces, so the resolver must trim it before testing it.
  const std::string padded = "  " + java17.string() + " ";
  // No requirement, a lower one (8) and an exact match (17): version 17 meets each, so the
  // requested path wins every time.
  for (std::optional<std::uint32_t> required : {std::optional<std::uint32_t>(), std::optional<std::uint32_t>(8),
                                                std::optional<std::uint32_t>(17)}) {
    auto java = launch_pipeline::resolve_launch_java(root(), "1.20.1", padded, required);
    ASSERT_TRUE(java.ok()) << java.error();
    EXPECT_EQ(*java, java17);
  }
  // No "Ignoring" line means the requested runtime was accepted on every pass of the loop.
  EXPECT_EQ(log().find("[Java] Ignoring"), std::string::npos);
}

TEST_F(LaunchJava, TooOldRequestedJavaIsLoggedAndTheClosestFoundOneIsTaken) {
  const fs::path java17 = fake_java(runtimes_ / "jdk-17", "17.0.9");
  const fs::path java21 = fake_java(runtimes_ / "jdk-21", "21.0.2");
  // Only runtimes_ is searched; it holds jdk-17 and jdk-21, and 17 fails a requirement of 21, so
  // jdk-21 is what must come back.
  launch_pipeline::set_java_system_roots_for_tests(std::vector<fs::path>{runtimes_.path()});
  auto java = launch_pipeline::resolve_launch_java(root(), "1.20.5", java17.string(), 21);
  ASSERT_TRUE(java.ok()) << java.error();
  EXPECT_EQ(*java, java21);
  // The log line gives the detected and the required major version, each in Some(...) form.
  EXPECT_NE(log().find("] [Java] Ignoring incompatible custom Java (Some(17)) for requirement Some(21).\n"),
            std::string::npos)
      << log();
}

TEST_F(LaunchJava, NoRuntimeAnywhereIsAnError) {
  // An empty root list means no directory is searched; with PATH and JAVA_HOME unset and downloads
  // answering 404, nothing can be found.
  launch_pipeline::set_java_system_roots_for_tests(std::vector<fs::path>{});
  // The requested path does not exist, and a requirement of 99 is met by nothing.
  auto java = launch_pipeline::resolve_launch_java(root(), "1.20.1", (runtimes_ / "no-such-java").string(), 99);
  ASSERT_FALSE(java.ok());
  EXPECT_EQ(java.error(), "Sistemde uygun Java (" + std::string(java::executable_name()) + ") bulunamadı. Ayarlardan manuel Java yolu girin.");
  EXPECT_EQ(log().find("[Java] Ignoring"), std::string::npos);  // a path that is no file is passed over quietly
}

// Signal 0 delivers nothing and succeeds only while the pid exists; an unreaped zombie still
// counts, so false here also shows the child was waited for.
bool process_exists(int pid) { return ::kill(pid, 0) == 0; }

std::shared_ptr<GameProcess> start_sleeper() {
  platform::SpawnOptions options;
  options.argv = {"sleep", "600"};
  // Output is not captured, so no pipe can fill up over the 600-second sleep and nothing has to
  // drain one.
  options.capture_stdout = options.capture_stderr = false;
  auto child = platform::spawn(options);
  // gtest's ASSERT macros only work in functions returning void, so EXPECT is used in this
  // value-returning helper.
  EXPECT_TRUE(child.ok()) << child.error();
  auto game = std::make_shared<GameProcess>();
  // The pid is copied out before child is moved in, so a test can still probe the process after
  // kill_running_game clears child.
  game->pid = (*child)->pid();
  game->child = std::move(*child);
  return game;
}

TEST(KillRunningGame, EndsOnlyTheGamesProcessGroupAndEmptiesTheSlot) {
  RunningGameSlot slot = make_running_game_slot();
  auto game = start_sleeper();
  auto bystander = start_sleeper();  // another Java program of the user, say
  slot->game = game;
  // The bystander comes from the same spawn call, so its survival shows the kill reaches the
  // game's process alone and not every process started this way.
  launch_pipeline::kill_running_game(slot);
  EXPECT_FALSE(slot->game);
  EXPECT_FALSE(game->child);
  EXPECT_FALSE(process_exists(game->pid));
  EXPECT_TRUE(process_exists(bystander->pid));
  // The bystander is killed and waited for here, so the test leaves neither a sleeping process nor
  // a zombie behind.
  bystander->child->kill();
  bystander->child->wait();

  launch_pipeline::kill_running_game(slot);  // nothing running: nothing happens
  EXPECT_FALSE(slot->game);
}

TEST(KillRunningGame, KillGameChannelReturnsAtOnceAndStopsTheGame) {
  // The event and window callbacks ignore everything; only the game slot matters to this test.
  commands::AppBackend backend{DiscordRpcHandle::start(), [](const std::string&, const Json&) {},
                                   [](WindowAction) {}, make_running_game_slot()};
  auto game = start_sleeper();
  backend.game->game = game;
  // handle_send returns before the kill completes, so the test polls for the result for up to 30
  // seconds.
  backend.handle_send("kill-game", nullptr);
  EXPECT_TRUE(testkit::wait_until([&] {
    // child is read under the game's own mutex, since the stopping thread clears it concurrently.
    std::lock_guard lock(game->mutex);
    return !game->child;
  }, std::chrono::seconds(30)));
  EXPECT_FALSE(process_exists(game->pid));
  // The slot is checked under the slot's mutex, which guards its game pointer.
  std::lock_guard lock(backend.game->mutex);
  EXPECT_FALSE(backend.game->game);
}

}  // namespace
