/*
 * Checks how a Java runtime is picked for a game version. The Java major comes from the version
 * id, raised by any major the version declares. That major then guides the choice among listed
 * installations. The end-to-end check looks first under the data root's java folder and then at
 * discovered runtimes. The CheckJava fixture clears JAVA_HOME and empties PATH, so only the
 * temporary home and the machine's own JDK can be found.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>

#include "game/java.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

// Traced cases: ids below 1.17 give 8, 1.17 through 1.20.4 give 17, and 1.20.5 on give 21. A first
// component of 26 gives 25, while 25.1 gives 8. Snapshot ids, loader ids, the empty string and
// components too large for 32 bits all fall back to 8. Surrounding blanks and trailing letters
// after the last number are tolerated.
TEST(RequiredJavaMajor, FromTheVersionId) {
  const std::pair<const char*, std::uint32_t> cases[] = {
      {"1.16.5", 8},      {"1.17", 17},          {"1.18.2", 17},   {"1.20.4", 17},  {"1.20.5", 21},
      {"1.20.10", 21},    {"1.21", 21},          {"1.21.4-Vanilla", 21}, {"26.1", 25}, {"26", 25},
      {"25.1", 8},        {"24w14a", 8},         {"", 8},          {"fabric-loader-0.16.10-1.21.4", 8},
      {"  1.19.2  ", 17}, {"1.20.5x", 21},       {"1.99999999999.1", 8}, {"4294967296.1", 8},
  };
  // Streaming the id makes a failing case name itself in the output.
  for (const auto& [id, major] : cases) EXPECT_EQ(java::required_java_major(id), major) << id;
}

// The result is the larger of the declared major and the id's major. 1.17.1 declaring 16 still
// needs 17, 1.16.5 declaring 17 needs 17, and a declared 0 leaves 1.18 at its own 17.
TEST(RequiredJavaMajor, TheHigherOfDeclarationAndIdWins) {
  const std::tuple<const char*, std::uint32_t, std::uint32_t> cases[] = {
      {"1.17.1", 16, 17}, {"1.17", 16, 17},   {"1.20.5", 21, 21}, {"1.18", 0, 17},
      {"24w14a", 21, 21}, {"1.16.5", 17, 17}, {"1.21.4", 17, 21}, {"fabric-loader-0.16.10-1.21.4", 21, 21},
  };
  for (const auto& [id, declared, major] : cases) {
    EXPECT_EQ(java::required_java_major(id, declared), major) << id << " declaring " << declared;
  }
}

// A known major also becomes the version text. An unknown one gets the placeholder version text,
// and the vendor is always OpenJDK.
java::JavaInstallation runtime(const char* path, std::optional<std::uint32_t> major) {
  return {path, major ? std::to_string(*major) : "Bilinmiyor", "OpenJDK", major};
}

// Traced with 21 and 17 listed: 17 matches exactly, and 18 and 8 take the smallest higher major
// (21 and 17). 22 has nothing higher and falls to 21. With no requirement and no Java 8 listed,
// /a/21 is taken.
TEST(SelectJava, ChoosesTheClosestRuntime) {
  const std::vector<java::JavaInstallation> javas = {runtime("/a/21", 21), runtime("/b/17", 17)};
  const std::pair<std::optional<std::uint32_t>, const char*> cases[] = {
      {17, "/b/17"}, {18, "/a/21"}, {22, "/a/21"}, {8, "/b/17"}, {std::nullopt, "/a/21"}};
  for (const auto& [required, chosen] : cases) {
    auto path = java::select_java(javas, required);
    ASSERT_TRUE(path.ok());
    EXPECT_EQ(*path, chosen) << required.value_or(0);
  }
}

// Above 17, the first-listed 21 wins over the second 21 and over the higher 25. With no
// requirement a Java 8 is preferred. A list holding only an unknown-major runtime still yields
// that runtime.
TEST(SelectJava, SmallestHigherMajorPrefersTheFirstInListOrderAndJava8WithoutRequirement) {
  const std::vector<java::JavaInstallation> javas = {runtime("/z/25", 25), runtime("/a/21", 21),
                                                     runtime("/b/21", 21), runtime("/c/8", 8), runtime("/d", {})};
  EXPECT_EQ(*java::select_java(javas, 17), "/a/21");
  EXPECT_EQ(*java::select_java(javas, std::nullopt), "/c/8");
  EXPECT_EQ(*java::select_java({runtime("/d", {})}, 17), "/d");
}

// The error text embeds the platform's executable name.
TEST(SelectJava, AnEmptyListFails) {
  auto path = java::select_java({}, 17);
  ASSERT_FALSE(path.ok());
  EXPECT_EQ(path.error(), "Sistemde uygun Java (" + std::string(java::executable_name()) + ") bulunamadı. Ayarlardan manuel Java yolu girin.");
}

// The script prints an openjdk version line on stderr, which is where probing reads it.
fs::path stub_java(const fs::path& folder, const std::string& version) {
  fs::path java = folder / "bin" / "java";
  fs::create_directories(java.parent_path());
  testkit::write_file(java, "#!/bin/sh\nprintf '%s\\n' 'openjdk version \"" + version + "\"' >&2\n");
  fs::permissions(java, fs::perms::owner_all);
  return java;
}

// Each test gets a temporary home, no JAVA_HOME and an empty PATH for its lifetime.
class CheckJava : public ::testing::Test {
 protected:
  testkit::ScopedHome home;
  testkit::ScopedEnv java_home{"JAVA_HOME", std::nullopt};
  testkit::ScopedEnv path{"PATH", ""};
};

// A runtime under java/java-21 in the data root is returned for 1.21.4 but not for 1.18, which
// needs 17.
TEST_F(CheckJava, AManagedRuntimeComesFirst) {
  auto managed = stub_java(home.data_root() / "java" / "java-21" / "jdk-21.0.2+13", "21.0.2");
  EXPECT_EQ(java::get_auto_java_path_for_version(home.data_root(), "1.21.4"), managed);
  EXPECT_FALSE(java::get_auto_java_path_for_version(home.data_root(), "1.18").has_value());
  auto check = java::check_java_for_version(home.data_root(), "1.21.4");
  EXPECT_EQ(check.required_major, 21u);
  EXPECT_EQ(check.path, managed);
  // A higher major of the version file picks another managed folder; a lower one does not.
  EXPECT_EQ(java::get_auto_java_path_for_version(home.data_root(), "1.21.4", 17), managed);
  // 24w14a alone needs 8, so only the declared 21 reaches the java-21 folder.
  EXPECT_EQ(java::get_auto_java_path_for_version(home.data_root(), "24w14a", 21), managed);
  // A declared 25 needs a java-25 folder, and none exists here.
  EXPECT_FALSE(java::get_auto_java_path_for_version(home.data_root(), "1.21.4", 25).has_value());
}

// Depends on a JDK 17 installed on the test machine.
TEST_F(CheckJava, OtherwiseADiscoveredRuntimeOfExactlyThatMajor) {
  // The machine's own JDK 17 under /usr/lib/jvm is discovered.
  auto check = java::check_java_for_version(home.data_root(), "1.18.2");
  EXPECT_EQ(check.required_major, 17u);
  ASSERT_TRUE(check.path.has_value());
  EXPECT_EQ(java::probe_java(*check.path).major, 17u);

  // 1.17 declares Java 16, which the machine lacks: its 17 serves.
  auto declared_16 = java::check_java_for_version(home.data_root(), "1.17.1", 16);
  EXPECT_EQ(declared_16.required_major, 17u);
  EXPECT_EQ(declared_16.path, check.path);

  // Nothing provides Java 8, so the path is empty while the required major is still reported.
  auto none = java::check_java_for_version(home.data_root(), "1.16.5");
  EXPECT_EQ(none.required_major, 8u);
  EXPECT_FALSE(none.path.has_value());
}

}  // namespace
