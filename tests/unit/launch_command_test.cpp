/*
 * Tests the pieces that build a game's launch command: memory flags, splitting of user JVM text,
 * one-pass placeholder substitution, and quick-play arguments by game version. It also runs the
 * full prepare_game_command over a temporary data root, including native extraction and its stamp
 * file. The LaunchCommand fixture builds files and a resolved version per test. command() runs
 * prepare_game_command for Linux x64 and returns argv without its first element. Warnings sent
 * through the game event channel are read back with drain().
 */
#include <gtest/gtest.h>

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
using Args = std::vector<std::string>;

// Traced: 100 is raised to 256 for both flags, and 300 keeps Xms equal to Xmx. 1024 and 2048 halve
// Xmx for Xms. 4095 caps Xms at 1024, and 4096 or more caps it at 2048.
TEST(LaunchMemory, FlagsFollowTheRequestedMemory) {
  struct Case {
    std::uint32_t mb, xmx, xms;
  };
  for (Case c : {Case{100, 256, 256}, Case{300, 300, 300}, Case{1024, 1024, 512}, Case{2048, 2048, 1024},
                 Case{4095, 4095, 1024}, Case{4096, 4096, 2048}, Case{16384, 16384, 2048}}) {
    EXPECT_EQ(game_process::memory_flags(c.mb), std::make_pair(c.xmx, c.xms)) << c.mb;
  }
}

// Double quotes group blanks and are dropped. An empty quoted pair alone yields no token, but
// attached it leaves -Dx=. Repeated spaces, tabs and the escaped UTF-8 sequence all separate
// tokens.
TEST(LaunchJvmText, SplitsAtBlanksOutsideQuotes) {
  EXPECT_EQ(game_process::split_jvm_text("-Da=1 \"-Dpath=C:\\My Folder\" -Dx=\"\""),
            (Args{"-Da=1", "-Dpath=C:\\My Folder", "-Dx="}));
  EXPECT_EQ(game_process::split_jvm_text("-Da  -Db\t-Dc\xE2\x80\x83-Dd"), (Args{"-Da", "-Db", "-Dc", "-Dd"}));
  EXPECT_EQ(game_process::split_jvm_text("   "), Args{});
  EXPECT_EQ(game_process::split_jvm_text("\"\""), Args{});
}

// One left-to-right pass: a replacement is never scanned again, so the ${classpath} it brings
// stays literal. Unknown and unterminated placeholders stay as written, and ${x${a}} replaces only
// the inner complete one.
TEST(LaunchPlaceholders, OnePassLeftToRight) {
  game_process::PlaceholderMap map = {{"${auth_player_name}", "${classpath}"}, {"${classpath}", "secret.jar"}, {"${a}", "A"}};
  EXPECT_EQ(game_process::substitute_vars("--name=${auth_player_name}", map), "--name=${classpath}");
  EXPECT_EQ(game_process::substitute_vars("${a}${a}x${unknown}${a", map), "AAx${unknown}${a");
  EXPECT_EQ(game_process::substitute_vars("${x${a}}", map), "${xA}");
  EXPECT_EQ(game_process::substitute_vars("", map), "");
}

struct QuickPlayCase {
  const char* server;
  const char* version;
  Args expected;
};

// The recognised names, in any case and with blanks trimmed, map to the configured host. Targets
// with inner blanks, shell characters, a leading dash, or empty text give no arguments. 1.20.1,
// later releases, pre-releases and 2.0 use --quickPlayMultiplayer with the target as given. Older
// ids and loader ids use --server and --port, splitting off a numeric port or else keeping the
// whole text with 25565.
TEST(LaunchQuickPlay, TargetsAndForms) {
  const std::string host = ZARNO_CFG_GAME_HOST;
  std::vector<QuickPlayCase> cases = {
      {"Zarno", "1.20.1", {"--quickPlayMultiplayer", host}},
      {" ZARNO NETWORK ", "1.8.9", {"--server", host, "--port", "25565"}},
      {"morvadi", "1.21.4", {"--quickPlayMultiplayer", host}},
      {"  -evil  ", "1.20.1", {}},
      {"mc .local", "1.20.1", {}},
      {"mc.local;rm", "1.20.1", {}},
      {"", "1.20.1", {}},
      {"mc.local:25570", "1.20.1", {"--quickPlayMultiplayer", "mc.local:25570"}},
      {"mc.local:25570", "1.21.4-pre1", {"--quickPlayMultiplayer", "mc.local:25570"}},
      {"mc.local:25570", "2.0", {"--quickPlayMultiplayer", "mc.local:25570"}},
      {"mc.local:25570", "1.19.4", {"--server", "mc.local", "--port", "25570"}},
      {"mc.local:25570", "1.8.9", {"--server", "mc.local", "--port", "25570"}},
      {"mc.local:25570", "fabric-loader-0.16.10-1.21.4", {"--server", "mc.local", "--port", "25570"}},
      {"mc.local:", "1.8.9", {"--server", "mc.local:", "--port", "25565"}},
      {":25570", "1.8.9", {"--server", ":25570", "--port", "25565"}},
      {"mc.local:abc", "1.8.9", {"--server", "mc.local:abc", "--port", "25565"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(game_process::quick_play_arguments(c.server, c.version), c.expected) << c.server << " " << c.version;
  }
  // 128 characters is the longest accepted target, and 129 yields nothing.
  EXPECT_TRUE(game_process::quick_play_arguments(std::string(129, 'a'), "1.20.1").empty());
  EXPECT_EQ(game_process::quick_play_arguments(std::string(128, 'a'), "1.20.1").size(), 2u);
}

// A data root with a client jar, a few libraries and a natives jar, and a resolved version over them.
class LaunchCommand : public ::testing::Test {
 protected:
  // The library list holds a duplicate a/a.jar and a missing/m.jar that is never written. The
  // expected classpath has a, b, then the client jar, so duplicates appear once and absent jars
  // are left out. The blank access token is expected to become 0.
  LaunchCommand() {
    root_ = dir_ / "root";
    testkit::write_file(root_ / "versions" / "1.20.1" / "1.20.1.jar", "client");
    testkit::write_file(root_ / "libraries" / "a" / "a.jar", "a");
    testkit::write_file(root_ / "libraries" / "b" / "b.jar", "b");
    resolved_.id = "1.20.1";
    resolved_.jar = "1.20.1";
    resolved_.main_class = "net.minecraft.client.main.Main";
    resolved_.assets = "5";
    resolved_.libraries = {library("a/a.jar"), library("missing/m.jar"), library("b/b.jar"), library("a/a.jar")};
    options_.game_root = root_;
    options_.game_dir = root_ / "instances" / "one";
    options_.java_path = "/opt/java/bin/java";
    options_.username = "Steve";
    options_.access_token = "  ";
    options_.extra_jvm_args = "-Dextra=1";
    options_.memory_mb = 2048;
  }

  // The name wraps the path between fixed parts. Native libraries go through extraction into the
  // natives folder.
  static version::ResolvedLibrary library(std::string path, bool native = false) {
    version::ResolvedLibrary lib;
    lib.name = "g:" + path + ":1";
    lib.path = std::move(path);
    lib.is_native = native;
    return lib;
  }

  // On error this fails the current test and returns an empty list. The first argv element is the
  // Java path, so only the arguments are compared.
  Args command() {
    auto result = game_process::prepare_game_command(resolved_, options_, sender_, platform::linux_x64());
    EXPECT_TRUE(result.ok()) << result.error();
    if (!result.ok()) return {};
    EXPECT_EQ(result->working_dir, options_.game_dir);
    return Args(result->argv.begin() + 1, result->argv.end());
  }

  // Classpath order with the Linux separator: libraries in list order, then the client jar.
  std::string class_path() const {
    return (root_ / "libraries/a/a.jar").string() + ":" + (root_ / "libraries/b/b.jar").string() + ":" +
           (root_ / "versions/1.20.1/1.20.1.jar").string();
  }

  std::string natives_dir() const { return (root_ / "versions/1.20.1/natives").string(); }

  // A zero wait reads only events already queued, so it never blocks.
  std::vector<std::string> drain() {
    std::vector<std::string> lines;
    while (auto event = receiver_.receive_for(std::chrono::milliseconds(0))) lines.push_back(event->line);
    return lines;
  }

  testkit::TempDir dir_;
  fs::path root_;
  version::ResolvedVersion resolved_;
  game_process::LaunchOptions options_;
  // sender_ and receiver_ refer into channel_, so channel_ must be declared before them to be
  // constructed first.
  std::pair<game_process::GameEventSender, game_process::GameEventReceiver> channel_ = game_process::make_game_channel();
  game_process::GameEventSender& sender_ = channel_.first;
  game_process::GameEventReceiver& receiver_ = channel_.second;
};

// Without version JVM arguments, the fallback order is memory flags, user text, library path, then
// -cp and the classpath. The username yields an offline UUID and the blank token becomes 0. The
// empty argument is dropped, the unset resolution placeholder stays, and the separator placeholder
// becomes ':'.
TEST_F(LaunchCommand, OldVersionGetsFallbackJvmArguments) {
  resolved_.game_args = {"--username", "${auth_player_name}", "--uuid", "${auth_uuid}", "--accessToken",
                         "${auth_access_token}", "${resolution_width}", "", "--sep=${classpath_separator}"};
  resolved_.jvm_args = {"ignored"};  // has_jvm_args false: never used
  EXPECT_EQ(command(), (Args{"-Xmx2048M", "-Xms1024M", "-Dextra=1", "-Djava.library.path=" + natives_dir(), "-cp",
                             class_path(), "net.minecraft.client.main.Main", "--username", "Steve", "--uuid",
                             config::offline_uuid("Steve"), "--accessToken", "0", "${resolution_width}", "--sep=:"}));
  // Both folders are created while preparing the command.
  EXPECT_TRUE(fs::is_directory(options_.game_dir));
  EXPECT_TRUE(fs::is_directory(natives_dir()));
}

// Version JVM arguments are substituted. The agent, debugger and OutOfMemoryError hook options are
// dropped with one warning each, three lines in all. Unknown placeholders pass through, and the
// logging argument is left out while its file is absent.
TEST_F(LaunchCommand, VersionJvmArgumentsAreSubstitutedAndFiltered) {
  resolved_.has_jvm_args = true;
  resolved_.jvm_args = {"-Djava.library.path=${natives_directory}", "-javaagent:/tmp/evil.jar",
                        "-XX:OnOutOfMemoryError=sh", "-agentlib:jdwp", "-cp", "${classpath}", "${nothing_here}"};
  resolved_.logging = version::LoggingClient{"-Dlog4j.configurationFile=${path}", version::LoggingFile{"client.xml", {}, {}}};
  resolved_.game_args = {"--width", "${resolution_width}", "--height", "${resolution_height}", "--fullscreen"};
  options_.resolution = std::make_pair(854u, 480u);
  options_.fullscreen = true;
  options_.quick_play_server = "mc.local:25570";
  options_.extra_jvm_args = "";
  options_.memory_mb = 4096;

  Args without_logging_file = command();
  EXPECT_EQ(without_logging_file,
            (Args{"-Xmx4096M", "-Xms2048M", "-Djava.library.path=" + natives_dir(), "-cp", class_path(),
                  "${nothing_here}", "net.minecraft.client.main.Main", "--width", "854", "--height", "480",
                  "--fullscreen", "--quickPlayMultiplayer", "mc.local:25570"}));
  std::vector<std::string> lines = drain();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "[Launcher] Uyarı: Sürüm dosyasındaki JVM argümanı kullanılmadı: -javaagent:/tmp/evil.jar");

  fs::path log_config = root_ / "assets" / "log_configs" / "client.xml";
  testkit::write_file(log_config, "<xml/>");
  // Once the log config exists under assets/log_configs, its argument follows the two memory
  // flags.
  Args with_logging = command();
  EXPECT_EQ(with_logging[2], "-Dlog4j.configurationFile=" + log_config.string());
}

// quick_play_arguments alone gives the old form for loader ids, yet the full command picks the new
// form here for the 1.20.1 game.
TEST_F(LaunchCommand, LoaderProfileChoosesQuickPlayByGameVersion) {
  resolved_.id = "fabric-loader-0.16.10-1.20.1";
  options_.quick_play_server = "Zarno";
  Args args = command();
  ASSERT_GE(args.size(), 2u);
  EXPECT_EQ(Args(args.end() - 2, args.end()), (Args{"--quickPlayMultiplayer", ZARNO_CFG_GAME_HOST}));
  // When the version's game arguments already end with a quick-play target, the configured one
  // does not follow it.
  resolved_.game_args = {"--quickPlayMultiplayer", "given"};
  args = command();
  EXPECT_EQ(Args(args.end() - 2, args.end()), (Args{"--quickPlayMultiplayer", "given"}));
}

TEST_F(LaunchCommand, MissingClientJarFails) {
  resolved_.jar = "absent";
  auto result = game_process::prepare_game_command(resolved_, options_, sender_, platform::linux_x64());
  ASSERT_FALSE(result.ok());
  // The error names the expected jar path versions/<jar>/<jar>.jar.
  EXPECT_EQ(result.error(), "Client JAR bulunamadı: " + (root_ / "versions/absent/absent.jar").string());
}

TEST_F(LaunchCommand, NativesAreExtractedOnceAndAgainWhenAJarChanges) {
  fs::path jar = root_ / "libraries" / "n" / "natives.jar";
  // The zip holds a directory entry, an excluded manifest and two real entries. It also holds
  // three names that leave the folder or contain a backslash; only the two real entries land.
  testkit::write_zip(jar, {{"META-INF/", ""},
                           {"META-INF/MANIFEST.MF", "manifest"},
                           {"liblwjgl.so", "native-one"},
                           {"sub/dir/libglfw.so", "glfw"},
                           {"../escape.so", "evil"},
                           {"/abs.so", "evil"},
                           {"back\\slash.so", "evil"}});
  version::ResolvedLibrary natives = library("n/natives.jar", true);
  natives.extract_exclude = {"META-INF/"};
  resolved_.libraries.push_back(natives);
  resolved_.libraries.push_back(library("n/absent-natives.jar", true));
  fs::path dir = natives_dir();

  command();
  EXPECT_EQ(testkit::read_file(dir / "liblwjgl.so"), "native-one");
  EXPECT_EQ(testkit::read_file(dir / "sub/dir/libglfw.so"), "glfw");
  EXPECT_FALSE(fs::exists(dir / "META-INF"));
  EXPECT_FALSE(fs::exists(root_ / "versions/1.20.1/escape.so"));
  EXPECT_FALSE(fs::exists(dir / "back\\slash.so"));
  // An absent natives jar gives a warning, not an error.
  EXPECT_EQ(drain(), std::vector<std::string>{"[Launcher] Uyarı: Native JAR bulunamadı: " +
                                              (root_ / "libraries/n/absent-natives.jar").string()});
  // The stamp lists an absent jar with 0 and each extracted entry as jar!entry:..., and ends
  // without a line feed.
  std::string stamp = testkit::read_file(dir / ".natives_stamp");
  EXPECT_NE(stamp.find("n/absent-natives.jar:0"), std::string::npos);
  EXPECT_NE(stamp.find("n/natives.jar!liblwjgl.so:"), std::string::npos);
  EXPECT_NE(stamp.back(), '\n');

  // Unchanged stamp and a filled folder: nothing is extracted again, not even a damaged file.
  testkit::write_file(dir / "liblwjgl.so", "damaged!!!");
  command();
  EXPECT_EQ(testkit::read_file(dir / "liblwjgl.so"), "damaged!!!");

  // A jar of the same size with other content: its entries' CRCs change the stamp.
  testkit::write_zip(jar, {{"META-INF/", ""},
                           {"META-INF/MANIFEST.MF", "manifest"},
                           {"liblwjgl.so", "native-two"},
                           {"sub/dir/libglfw.so", "glfw"},
                           {"../escape.so", "evil"},
                           {"/abs.so", "evil"},
                           {"back\\slash.so", "evil"}});
  command();
  EXPECT_EQ(testkit::read_file(dir / "liblwjgl.so"), "native-two");

  // A stamp with a final line feed never matches: checked again and rewritten without it.
  testkit::write_file(dir / ".natives_stamp", stamp + "\n");
  command();
  EXPECT_NE(testkit::read_file(dir / ".natives_stamp").back(), '\n');
}

// A natives jar that is not a zip aborts preparation with an error that starts with its path.
TEST_F(LaunchCommand, BrokenNativesJarFailsTheLaunch) {
  testkit::write_file(root_ / "libraries" / "n" / "broken.jar", "not a zip at all");
  resolved_.libraries.push_back(library("n/broken.jar", true));
  auto result = game_process::prepare_game_command(resolved_, options_, sender_, platform::linux_x64());
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().rfind("Native ZIP okunamadı (" + (root_ / "libraries/n/broken.jar").string() + "): ", 0),
            0u)
      << result.error();
}

// Empty folders and the stamp alone do not count, and a folder that does not exist counts as
// empty. One nested file is enough.
TEST(LaunchNativesFolder, OnlyFilesOtherThanTheStampCount) {
  testkit::TempDir dir;
  fs::create_directories(dir / "a" / "b");
  EXPECT_FALSE(game_process::dir_has_extracted_natives(dir.path()));
  testkit::write_file(dir / ".natives_stamp", "x");
  EXPECT_FALSE(game_process::dir_has_extracted_natives(dir.path()));
  EXPECT_FALSE(game_process::dir_has_extracted_natives(dir / "missing"));
  testkit::write_file(dir / "a" / "b" / "lib.so", "x");
  EXPECT_TRUE(game_process::dir_has_extracted_natives(dir.path()));
}

}  // namespace
