// Picking a Java runtime by hand, with the chooser replaced.
#include <gtest/gtest.h>

#include "commands/java_browse.h"
#include "game/java.h"

namespace {

// The handler takes a chooser function, and choosing(p) builds one that always returns p.
TEST(BrowseJavaExe, AnswersByTheChosenFile) {
  auto choosing = [](std::optional<std::filesystem::path> path) { return [path] { return path; }; };
  // No chosen file counts as a cancel: success false with canceled true.
  EXPECT_EQ(commands::handle_browse_java_exe(choosing(std::nullopt)), (Json{{"success", false}, {"canceled", true}}));
  // A link file ending in .lnk, a different JDK tool and a folder path each fail the name check.
  for (const char* refused : {"/opt/jdk/bin/java.exe.lnk", "/opt/jdk/bin/javac", "/opt/jdk/bin/"}) {
    Json answer = commands::handle_browse_java_exe(choosing(std::filesystem::path(refused)));
    EXPECT_EQ(answer["error"], "Lütfen geçerli bir " + std::string(java::executable_name()) + " dosyası seçin.") << refused;
    EXPECT_EQ(answer["success"], false);
  }

  // A runtime that cannot start is still described as the probe sees it.
  Json missing = commands::handle_browse_java_exe(choosing(std::filesystem::path("/nowhere/JAVAW.EXE")));
  // The upper-case name passes the name check here. Because the file cannot be run, the probe
  // gives major version 0 and the runtime is not managed.
  EXPECT_EQ(missing["success"], true);
  EXPECT_EQ(missing["runtime"]["path"], "/nowhere/JAVAW.EXE");
  EXPECT_EQ(missing["runtime"]["majorVersion"], 0);
  EXPECT_EQ(missing["runtime"]["managed"], false);

  // Needs a real JDK 17 at this path; canonical resolves symlinks and throws if the file is
  // missing.
  std::filesystem::path real = std::filesystem::canonical("/usr/lib/jvm/java-17-openjdk-amd64/bin/java");
  Json java = commands::handle_browse_java_exe(choosing(real));
  EXPECT_EQ(java["runtime"]["majorVersion"], 17);
  EXPECT_FALSE(java["runtime"]["versionString"].get<std::string>().empty());
}
}  // namespace
