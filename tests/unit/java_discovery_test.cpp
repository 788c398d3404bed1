/*
 * Exercises probing and discovery of Java runtimes with small shell scripts named java that print
 * chosen text. This lets version parsing, vendor naming, timeouts, link deduplication and search
 * depth be checked without real JDKs; one test also probes the machine's JDK 17. probe_java runs
 * one executable and parses its output. discover_javas searches the data root, the home's .jdks,
 * the given system roots, JAVA_HOME and PATH, and returns a sorted list. detect_java_path_string
 * reports the first entry of that list.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/java.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A stand-in runtime: <folder>/bin/java printing the given lines on stderr and stdout.
fs::path stand_in_java(const fs::path& folder, const std::string& err, const std::string& out = "",
                       const std::string& tail = "") {
  fs::path java = folder / "bin" / "java";
  fs::create_directories(java.parent_path());
  // err and out are wrapped in single quotes, so they must not contain one themselves. tail runs
  // after both prints, which the hanging case uses.
  testkit::write_file(java, "#!/bin/sh\nprintf '%s' '" + err + "' >&2\nprintf '%s' '" + out + "'\n" + tail);
  // The owner needs execute permission, or probing cannot run the script.
  fs::permissions(java, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  return java;
}

// The folder name also feeds vendor detection. err and out are the script's stderr and stdout, and
// the last three fields are the expected probe results.
struct ProbeCase {
  const char* folder;
  const char* err;
  const char* out;
  std::optional<std::uint32_t> major;
  const char* version;
  const char* vendor;
};

// Version is the text inside the first pair of quotes, and major is its first component, except
// that 1.x uses the second (1.8.0_392 gives 8). Suffixes like -ea and a date after the quotes are
// ignored. Whitespace-only stderr falls through to stdout. No quotes or empty quotes give the
// placeholder version, and a lone 1 gives a version but no major.
TEST(ProbeJava, ReadsVersionMajorAndVendor) {
  // Vendor comes from the printed build text first, so a folder named after one vendor with
  // another's build line takes the build line's vendor. Otherwise it comes from the folder name,
  // matched ignoring case, with OpenJDK as the default. A .morvadi/java/java-N path gets the
  // launcher's own label.
  const ProbeCase cases[] = {
      {"plain", "openjdk version \"1.8.0_392\"\nOpenJDK Runtime Environment\n", "", 8, "1.8.0_392", "OpenJDK"},
      {"dated", "openjdk version \"21.0.2\" 2024-01-16 LTS\r\n", "", 21, "21.0.2", "OpenJDK"},
      {"early", "openjdk version \"25-ea\"\n", "", 25, "25-ea", "OpenJDK"},
      {"on-stdout", "  \n\t", "java version \"17.0.8\"\nJava(TM) SE Runtime Environment\n", 17, "17.0.8", "Oracle Java"},
      {"no-quotes", "openjdk version 17\n", "", std::nullopt, "Bilinmiyor", "OpenJDK"},
      {"only-one", "openjdk version \"1\"\n", "", std::nullopt, "1", "OpenJDK"},
      {"empty-quotes", "openjdk version \"\"\n", "", std::nullopt, "Bilinmiyor", "OpenJDK"},
      {"silent", "", "", std::nullopt, "Bilinmiyor", "OpenJDK"},
      {".morvadi/java/java-21/jdk-21.0.2+13", "openjdk version \"21.0.2\"\nTemurin-21.0.2+13\n", "", 21,
       "21.0.2", "Zarno Dahili"},
      {"temurin", "openjdk version \"17\"\nOpenJDK Runtime Environment Temurin-17+35\n", "", 17, "17",
       "Eclipse Temurin"},
      {"My-ADOPTIUM-jdk", "openjdk version \"17\"\n", "", 17, "17", "Eclipse Temurin"},
      {"corretto-17", "openjdk version \"17\"\nZulu17.44+15-CA\n", "", 17, "17", "Azul Zulu"},
      {"amazon", "openjdk version \"17\"\nCorretto-17.0.9.8.1\n", "", 17, "17", "Amazon Corretto"},
      {"ms", "openjdk version \"17\"\nMicrosoft-8035246\n", "", 17, "17", "Microsoft OpenJDK"},
      {"lib", "openjdk version \"17\"\nBellSoft Liberica\n", "", 17, "17", "BellSoft Liberica"},
      {"bellsoft-jdk", "openjdk version \"17\"\n", "", 17, "17", "BellSoft Liberica"},
      {"oracle-jdk", "openjdk version \"17\"\n", "", 17, "17", "Oracle Java"},
  };
  testkit::TempDir dir;
  for (const ProbeCase& c : cases) {
    SCOPED_TRACE(c.folder);
    auto java = java::probe_java(stand_in_java(dir / c.folder, c.err, c.out));
    EXPECT_EQ(java.major, c.major);
    EXPECT_EQ(java.version, c.version);
    EXPECT_EQ(java.vendor, c.vendor);
    EXPECT_EQ(java.path, dir / c.folder / "bin" / "java");
  }
}

// A path that does not exist still yields an entry, with its vendor taken from the path.
TEST(ProbeJava, ARuntimeThatCannotRunOrHangsIsListedWithoutVersion) {
  testkit::TempDir dir;
  auto missing = java::probe_java(dir / "zulu" / "bin" / "java");
  EXPECT_FALSE(missing.major.has_value());
  EXPECT_EQ(missing.version, "Bilinmiyor");
  EXPECT_EQ(missing.vendor, "Azul Zulu");

  // The script sleeps after printing. Probing gives up at the 300 ms limit and ignores what it
  // printed.
  auto hanging =
      java::probe_java(stand_in_java(dir / "hangs", "openjdk version \"17\"\n", "", "exec /bin/sleep 30\n"), 300ms);
  EXPECT_FALSE(hanging.major.has_value());
  EXPECT_EQ(hanging.version, "Bilinmiyor");
}

// Requires a JDK at this exact path, and the assertion fails the test when it is absent.
TEST(ProbeJava, RealJdk17EvenWithToolOptionsSet) {
  fs::path jdk = "/usr/lib/jvm/java-17-openjdk-amd64/bin/java";
  ASSERT_TRUE(fs::exists(jdk));
  // Otherwise the runtime's first line would be "Picked up JAVA_TOOL_OPTIONS: ...".
  testkit::ScopedEnv options("JAVA_TOOL_OPTIONS", "-Xmx64m");
  auto java = java::probe_java(jdk);
  EXPECT_EQ(java.major, 17u);
  // rfind at position 0 is a starts-with check.
  EXPECT_EQ(java.version.rfind("17.", 0), 0u) << java.version;
  EXPECT_EQ(java.vendor, "OpenJDK");
}

// A home, data root and system root of our own; JAVA_HOME unset and PATH empty unless a test sets them.
class Discovery : public ::testing::Test {
 protected:
  testkit::ScopedHome home;
  testkit::TempDir system;
  testkit::ScopedEnv java_home{"JAVA_HOME", std::nullopt};
  testkit::ScopedEnv path{"PATH", ""};

  // Only the data root and the one temporary system root are passed as roots, besides any
  // JAVA_HOME and PATH a test sets.
  std::vector<java::JavaInstallation> discover() { return java::discover_javas(home.data_root(), {system.path()}); }
};

// Keeps only the paths, so a whole ordering can be compared in one assertion.
std::vector<fs::path> java_paths_of(const std::vector<java::JavaInstallation>& javas) {
  std::vector<fs::path> paths;
  for (const auto& j : javas) paths.push_back(j.path);
  return paths;
}

// Sorting is by major descending, then path ascending, with unknown majors last. The two 17s sit
// in different trees, so their expected order is computed with min and max. This also shows the
// data root's runtime folder and the home's .jdks being searched.
TEST_F(Discovery, SortsByMajorThenPathWithUnknownLast) {
  // Unparseable output leaves the major unknown.
  auto unknown = stand_in_java(system / "a-broken", "garbage\n");
  auto b17 = stand_in_java(system / "b" / "jdk-17", "openjdk version \"17.0.1\"\n");
  auto a17 = stand_in_java(home.data_root() / "runtime" / "x" / "jdk17", "openjdk version \"17.0.2\"\n");
  auto j21 = stand_in_java(home.home() / ".jdks" / "temurin-21", "openjdk version \"21.0.2\"\n");
  auto javas = discover();
  ASSERT_EQ(javas.size(), 4u);
  std::vector<fs::path> first_17s = {std::min(a17, b17), std::max(a17, b17)};
  EXPECT_EQ(java_paths_of(javas), (std::vector<fs::path>{j21, first_17s[0], first_17s[1], unknown}));
}

// The vendor label comes from the java/java-N location, not from the printed build line.
TEST_F(Discovery, ManagedRuntimesAreFoundUnderTheDataRoot) {
  auto managed = stand_in_java(home.data_root() / "java" / "java-21" / "jdk-21.0.2+13",
                               "openjdk version \"21.0.2\"\nTemurin\n");
  auto javas = discover();
  ASSERT_EQ(javas.size(), 1u);
  EXPECT_EQ(javas[0].path, managed);
  EXPECT_EQ(javas[0].vendor, "Zarno Dahili");
}

// One JDK is reached several ways: as a system-root folder, through a directory link, through
// JAVA_HOME, and through PATH. The PATH holds a relative entry, an empty entry and a trailing
// slash. All of these collapse to one entry at the canonical path.
TEST_F(Discovery, OneRuntimeReachedSeveralWaysIsProbedOnce) {
  auto jdk = stand_in_java(system / "jdk-17", "openjdk version \"17\"\n");
  fs::create_directory_symlink(system / "jdk-17", system / "default-java");
  testkit::ScopedEnv jh("JAVA_HOME", (system / "jdk-17").string());
  testkit::ScopedEnv p("PATH", "relative/bin::" + (system / "default-java" / "bin").string() + ":" +
                                   (system / "jdk-17" / "bin").string() + "/");
  auto javas = discover();
  ASSERT_EQ(javas.size(), 1u);
  EXPECT_EQ(javas[0].path, fs::canonical(jdk));
}

TEST_F(Discovery, ARuntimeBehindTheAlternativesIsRecordedUnderItsRealPath) {
  // As /usr/bin/java -> /etc/alternatives/java -> the default JDK, with the JDK outside the searched roots.
  auto real = stand_in_java(home.home() / "opt" / "jdk-21", "openjdk version \"21.0.2\"\n");
  fs::create_directories(system / "alternatives");
  fs::create_directories(home.home() / "usr-bin");
  // Two links chain from the PATH entry to the JDK, as the alternatives scheme does.
  fs::create_symlink(real, system / "alternatives" / "java");
  fs::create_symlink(system / "alternatives" / "java", home.home() / "usr-bin" / "java");
  testkit::ScopedEnv p("PATH", (home.home() / "usr-bin").string());
  auto javas = discover();
  ASSERT_EQ(javas.size(), 1u);
  // The entry is recorded at the resolved target, not at the PATH entry.
  EXPECT_EQ(javas[0].path, fs::canonical(real));
  EXPECT_EQ(javas[0].major, 21u);
}

// outer's own bin/java stops the search from entering outer/nested. a/b/c is found, while a/b/c2/d
// lies one level deeper than the search goes.
TEST_F(Discovery, SearchStopsAtAFoldersOwnRuntimeAndAtTheDepthLimit) {
  auto outer = stand_in_java(system / "outer", "openjdk version \"17\"\n");
  stand_in_java(system / "outer" / "nested", "openjdk version \"21\"\n");
  auto deep = stand_in_java(system / "a" / "b" / "c", "openjdk version \"11\"\n");
  stand_in_java(system / "a" / "b" / "c2" / "d", "openjdk version \"8\"\n");
  EXPECT_EQ(java_paths_of(discover()), (std::vector<fs::path>{outer, deep}));
}

// With nothing found the answer is plain java. Otherwise it is the first of the sorted list, here
// the 21 rather than the 8.
TEST_F(Discovery, DetectedPathIsTheFirstRuntimeOrPlainJava) {
  EXPECT_EQ(java::detect_java_path_string(home.data_root(), {system.path()}), "java");
  stand_in_java(system / "old", "openjdk version \"1.8.0_392\"\n");
  auto newest = stand_in_java(system / "new", "openjdk version \"21\"\n");
  EXPECT_EQ(java::detect_java_path_string(home.data_root(), {system.path()}), newest.string());
}

// A folder that does not exist gives nothing. The lib/loop link points back to its parent, making
// a cycle the walk must not follow forever. Once jdk-21/bin/java exists, it is returned.
TEST(FindJavaExeRecursive, FindsTheFirstJavaAndSurvivesLinkLoops) {
  testkit::TempDir dir;
  EXPECT_FALSE(java::find_java_exe_recursive(dir / "missing").has_value());
  fs::create_directories(dir / "rt" / "jdk-21" / "lib");
  fs::create_directory_symlink("..", dir / "rt" / "jdk-21" / "lib" / "loop");
  EXPECT_FALSE(java::find_java_exe_recursive(dir / "rt").has_value());
  auto java = stand_in_java(dir / "rt" / "jdk-21", "");
  EXPECT_EQ(java::find_java_exe_recursive(dir / "rt"), java);
}

}  // namespace
