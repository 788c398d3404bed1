// Launches the stand-in game on the real JDK and watches it through the game event channel.
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/config.h"
#include "game/version.h"
#include "launch/game_process.h"
#include "network_config_values.h"
#include "support/test_support.h"
#include "support/zip_builder.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// A generous wait for the JVM to start. collect also stops when no event arrives within this time.
constexpr auto kEventWait = std::chrono::seconds(60);

// Uses the java under JAVA_HOME when it exists, and otherwise the bare name "java".
fs::path java_executable() {
  if (const char* home = std::getenv("JAVA_HOME")) {
    fs::path java = fs::path(home) / "bin" / "java";
    if (fs::exists(java)) return java;
  }
  return "java";
}

// Holds the lines received in order, plus whether an Exit event came and the code it carried.
struct GameRun {
  Lines lines;
  bool exited = false;
  std::optional<std::int32_t> exit_code;

  // The stand-in's report lines that begin with tag, without it.
  Lines tagged(const std::string& tag) const {
    Lines out;
    for (const auto& line : lines) {
      // rfind with position 0 is a starts-with test on "tag ".
      if (line.rfind(tag + " ", 0) == 0) out.push_back(line.substr(tag.size() + 1));
    }
    return out;
  }
  bool has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
};

class StandinGame : public ::testing::Test {
 protected:
  StandinGame() {
    root_ = dir_ / "root";
    // The --demo argument applies only with the is_demo_user feature, and the expected arguments
    // leave it out.
    write_version("1.20.1", R"({
      "type": "release", "mainClass": "standin.Game", "assetIndex": {"id": "5", "url": "https://x.example/5.json"},
      "downloads": {"client": {"url": "https://x.example/client.jar"}},
      "libraries": [
        {"name": "com.example:alpha:1.0"}, {"name": "com.example:beta:2.0"},
        {"name": "org.lwjgl:lwjgl-platform:2.9.4", "natives": {"linux": "natives-linux", "windows": "natives-windows"},
         "extract": {"exclude": ["META-INF/"]}}],
      "arguments": {
        "game": ["--username", "${auth_player_name}", "--version", "${version_name}", "--gameDir", "${game_directory}",
                 "--assetIndex", "${assets_index_name}", "--uuid", "${auth_uuid}", "--accessToken",
                 "${auth_access_token}", "--versionType", "${version_type}",
                 {"rules": [{"action": "allow", "features": {"is_demo_user": true}}], "value": "--demo"}],
        "jvm": ["-Djava.library.path=${natives_directory}", "-Dlauncher=${launcher_name}/${launcher_version}",
                "-cp", "${classpath}"]}})");
    // The loader profile inherits the plain version, replaces alpha 1.0 with 1.5, and adds its own
    // library and arguments.
    write_version("fabric-loader-0.16.10-1.20.1", R"({
      "inheritsFrom": "1.20.1", "mainClass": "standin.Game",
      "libraries": [{"name": "net.fabricmc:fabric-loader:0.16.10", "url": "https://maven.fabricmc.net/"},
                    {"name": "com.example:alpha:1.5"}],
      "arguments": {"game": ["--fabric"], "jvm": ["-Dfabric=1"]}})");
    fs::create_directories(root_ / "versions" / "1.20.1");
    fs::copy_file(ZARNO_STANDIN_GAME_JAR, root_ / "versions" / "1.20.1" / "1.20.1.jar");
    for (const char* jar : {"com/example/alpha/1.0/alpha-1.0.jar", "com/example/alpha/1.5/alpha-1.5.jar",
                            "com/example/beta/2.0/beta-2.0.jar",
                            "net/fabricmc/fabric-loader/0.16.10/fabric-loader-0.16.10.jar"}) {
      // Each library is a small zip holding a marker entry.
      testkit::write_zip(library(jar), {{"marker.txt", jar}});
    }
    // The META-INF entry is dropped by the version's exclude rule, so only the .so reaches the
    // natives folder.
    testkit::write_zip(library("org/lwjgl/lwjgl-platform/2.9.4/lwjgl-platform-2.9.4-natives-linux.jar"),
                       {{"META-INF/MANIFEST.MF", "m"}, {"liblwjgl.so", "elf"}});
    options_.game_root = root_;
    options_.game_dir = root_ / "instances" / "test";
    options_.java_path = java_executable();
    options_.username = "Steve";
    options_.memory_mb = 1024;
  }

  void write_version(const std::string& id, const std::string& json) {
    testkit::write_file(root_ / "versions" / id / (id + ".json"), json);
  }

  fs::path library(const std::string& path) const { return root_ / "libraries" / path; }

  // Resolves the version and launches it with a fresh event channel. On either failure the error
  // is recorded and nullptr returned.
  game_process::GameHandle start(const std::string& id, const std::string& jvm_text = "") {
    auto resolved = version::resolve_version(root_, id, platform::linux_x64());
    EXPECT_TRUE(resolved.ok()) << resolved.error();
    if (!resolved.ok()) return nullptr;
    options_.extra_jvm_args = jvm_text;
    auto [sender, receiver] = game_process::make_game_channel();
    // Held in an optional so each start replaces the previous receiver.
    receiver_.emplace(std::move(receiver));
    auto handle = game_process::launch_minecraft(*resolved, options_, std::move(sender), platform::linux_x64());
    EXPECT_TRUE(handle.ok()) << handle.error();
    return handle.ok() ? *handle : nullptr;
  }

  // Reads events until Exit, or until the line `until` when given.
  GameRun collect(GameRun run = {}, const std::string& until = "") {
    // The loop ends at an Exit event, at the line `until`, or when no event arrives within
    // kEventWait.
    while (auto event = receiver_->receive_for(kEventWait)) {
      if (event->kind == game_process::GameEvent::Kind::Exit) {
        run.exited = true;
        run.exit_code = event->exit_code;
        break;
      }
      run.lines.push_back(event->line);
      if (!until.empty() && event->line == until) break;
    }
    return run;
  }

  // After the exit, the handle is checked under its mutex, because the poller clears it from
  // another thread.
  GameRun run(const std::string& id, const std::string& jvm_text = "") {
    auto handle = start(id, jvm_text);
    if (!handle) return {};
    GameRun result = collect();
    EXPECT_TRUE(result.exited);
    std::lock_guard lock(handle->mutex);
    EXPECT_EQ(handle->child, nullptr);  // the poller empties the handle at the exit
    return result;
  }

  std::string client_jar() const { return (root_ / "versions/1.20.1/1.20.1.jar").string(); }

  // The expected game arguments, in the order of the version file: the offline uuid for the name,
  // access token "0", version type release.
  Lines game_arguments(const std::string& version_name) const {
    return {"--username", "Steve", "--version", version_name, "--gameDir", options_.game_dir.string(),
            "--assetIndex", "5", "--uuid", config::offline_uuid("Steve"), "--accessToken", "0",
            "--versionType", "release"};
  }

  testkit::TempDir dir_;
  fs::path root_;
  game_process::LaunchOptions options_;
  std::optional<game_process::GameEventReceiver> receiver_;
};

TEST_F(StandinGame, PlainVersionGetsExactArgumentsAndClassPath) {
  options_.quick_play_server = "Zarno";
  // The extra JVM text is split like a shell line: the quoted part stays one argument with its
  // space.
  GameRun game = run("1.20.1", "-Dstandin.exit=0 \"-Dspaced=a b\"");
  ASSERT_GE(game.lines.size(), 2u);
  EXPECT_EQ(game.lines[0], "[Launcher] Başlatılıyor: 1.20.1 (Java: " + options_.java_path.string() + ")");
  EXPECT_EQ(game.lines[1], "[Launcher] MainClass: standin.Game | Kullanıcı: Steve | RAM: 1024 MB");
  Lines args = game_arguments("1.20.1");
  // The server named "Zarno" is replaced by the configured game host.
  args.insert(args.end(), {"--quickPlayMultiplayer", ZARNO_CFG_GAME_HOST});
  EXPECT_EQ(game.tagged("ARG"), args);
  std::string natives = (root_ / "versions/1.20.1/natives").string();
  // Memory settings come first, then the extra arguments, then the version's JVM arguments with
  // placeholders filled.
  EXPECT_EQ(game.tagged("JVMARG"), (Lines{"-Xmx1024M", "-Xms512M", "-Dstandin.exit=0", "-Dspaced=a b",
                                          "-Djava.library.path=" + natives, "-Dlauncher=Zarno Launcher/2.7.3"}));
  // Libraries in file order, then the client jar, joined by ':'. The natives jar is not on the
  // class path.
  EXPECT_EQ(game.tagged("CLASSPATH"),
            Lines{library("com/example/alpha/1.0/alpha-1.0.jar").string() + ":" +
                  library("com/example/beta/2.0/beta-2.0.jar").string() + ":" + client_jar()});
  EXPECT_EQ(game.tagged("CWD"), Lines{options_.game_dir.string()});
  // The natives folder holds a stamp file plus the extracted .so, with the META-INF entry left
  // out.
  EXPECT_EQ(game.tagged("NATIVE-FILE"), (Lines{".natives_stamp", "liblwjgl.so"}));
  EXPECT_EQ(game.exit_code, 0);
  EXPECT_NE(testkit::read_file(options_.game_dir / "logs" / "latest.log").find("stand-in started"),
            std::string::npos);
}

TEST_F(StandinGame, LoaderProfileOverPlainVersion) {
  options_.quick_play_server = "mc.local:25570";
  GameRun game = run("fabric-loader-0.16.10-1.20.1");
  Lines args = game_arguments("fabric-loader-0.16.10-1.20.1");
  // The loader's game version (1.20.1) takes the modern quick-play form.
  args.insert(args.end(), {"--fabric", "--quickPlayMultiplayer", "mc.local:25570"});
  EXPECT_EQ(game.tagged("ARG"), args);
  // The loader library comes first, alpha 1.5 replaces 1.0, then the inherited beta, then the
  // parent's client jar.
  EXPECT_EQ(game.tagged("CLASSPATH"),
            Lines{library("net/fabricmc/fabric-loader/0.16.10/fabric-loader-0.16.10.jar").string() + ":" +
                  library("com/example/alpha/1.5/alpha-1.5.jar").string() + ":" +
                  library("com/example/beta/2.0/beta-2.0.jar").string() + ":" + client_jar()});
  Lines jvm = game.tagged("JVMARG");
  ASSERT_FALSE(jvm.empty());
  EXPECT_EQ(jvm.back(), "-Dfabric=1");
  // Natives are unpacked under the loader profile's own version folder.
  EXPECT_EQ(game.tagged("NATIVES"),
            Lines{(root_ / "versions/fabric-loader-0.16.10-1.20.1/natives").string()});
}

TEST_F(StandinGame, ExitCodeAndEveryLastLineArriveBeforeTheExit) {
  // Exit code 7, a 3000-line burst, CRLF line endings and invalid UTF-8, all in one run.
  GameRun game = run("1.20.1", "-Dstandin.exit=7 -Dstandin.burst=3000 -Dstandin.crlf=true -Dstandin.badUtf8=true");
  EXPECT_EQ(game.exit_code, 7);
  EXPECT_TRUE(game.has("crlf line"));
  // Lines from stderr carry the [ERR] prefix and lose their carriage return.
  EXPECT_TRUE(game.has("[ERR] crlf error"));
  EXPECT_TRUE(game.has("bad \xEF\xBF\xBD\xEF\xBF\xBD"));
  EXPECT_TRUE(game.has("after bad"));  // a bad line does not end the reader
  // None of the 3000 burst lines is lost before the Exit event.
  EXPECT_EQ(game.tagged("burst").size(), 3000u);
  EXPECT_TRUE(game.has("LAST LINE"));
  EXPECT_TRUE(game.has("[ERR] last error line"));
}

TEST_F(StandinGame, CrashReportsItsStackTraceAndCode) {
  GameRun game = run("1.20.1", "-Dstandin.crash=true");
  // An uncaught exception gives code 1, with its trace arriving as stderr lines.
  EXPECT_EQ(game.exit_code, 1);
  EXPECT_TRUE(game.has("[ERR] Exception in thread \"main\" java.lang.IllegalStateException: stand-in crash"));
}

TEST_F(StandinGame, DeathBySignalHasNoCode) {
  auto handle = start("1.20.1", "-Dstandin.sleep=600000");
  ASSERT_TRUE(handle);
  GameRun game = collect({}, "SLEEPING");
  ASSERT_FALSE(game.exited);
  ::kill(handle->pid, SIGKILL);
  game = collect(game);
  EXPECT_TRUE(game.exited);
  // A death by signal carries no exit code.
  EXPECT_FALSE(game.exit_code.has_value());
}

TEST_F(StandinGame, KillEndsTheProcessGroupWithoutZombies) {
  auto handle = start("1.20.1", "-Dstandin.sleep=600000 -Dstandin.child=true");
  ASSERT_TRUE(handle);
  GameRun game = collect({}, "SLEEPING");
  ASSERT_FALSE(game.exited);
  Lines child = game.tagged("CHILD");
  ASSERT_EQ(child.size(), 1u);
  int game_pid = handle->pid;
  int child_pid = std::stoi(child[0]);

  game_process::kill_game(*handle);
  game = collect(game);
  EXPECT_TRUE(game.exited);
  EXPECT_FALSE(game.exit_code.has_value());
  // kill with signal 0 failing with ESRCH shows the game was reaped.
  EXPECT_EQ(::kill(game_pid, 0), -1);  // reaped, not a zombie
  EXPECT_EQ(errno, ESRCH);
  // The game's own child was in its group: it is gone too (or waits, dead, for its new parent to reap it).
  auto child_alive = [&] {
    // The state field follows the last ')' and a space, since the command name itself may contain
    // ')'.
    std::string stat = testkit::read_file("/proc/" + std::to_string(child_pid) + "/stat");
    std::size_t close = stat.rfind(')');
    // An empty or unreadable stat has no ')', so it counts as gone. A zombie, state Z, counts as
    // gone too.
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
  };
  // wait_until keeps checking, since the child may outlive the group kill for a moment.
  EXPECT_TRUE(testkit::wait_until([&] { return !child_alive(); }));
}

TEST_F(StandinGame, MissingJavaFailsTheStart) {
  // A path inside a folder that does not exist.
  options_.java_path = dir_ / "no-java" / "java";
  auto resolved = version::resolve_version(root_, "1.20.1", platform::linux_x64());
  ASSERT_TRUE(resolved.ok());
  auto [sender, receiver] = game_process::make_game_channel();
  auto handle = game_process::launch_minecraft(*resolved, options_, std::move(sender), platform::linux_x64());
  ASSERT_FALSE(handle.ok());
  // rfind at position 0 checks that the error starts with the message naming the java path.
  EXPECT_EQ(handle.error().rfind("Java başlatılamadı (" + options_.java_path.string() + "): ", 0), 0u)
      << handle.error();
}

}  // namespace
