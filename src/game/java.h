// Java runtimes: finding and probing them, choosing one for a game version, installing managed ones.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace java {

namespace fs = std::filesystem;

struct JavaInstallation {
  fs::path path;        // the java executable; links resolved when it was discovered
  std::string version;  // as the runtime reports it, else the major in decimal, else "Bilinmiyor"
  std::string vendor;   // one of the vendor texts of the probe
  std::optional<std::uint32_t> major;
};

// Ordered by path, component by component.
using JavaCandidates = std::set<fs::path>;

// A runtime that hangs on "-version" is given up on after this long.
inline constexpr std::chrono::milliseconds kProbeTimeout{10'000};

// Runs "<path> -version" and reads version, major and vendor from its output. Never fails: a runtime
// that cannot be started (or hangs) has no major, the version "Bilinmiyor" and a vendor by path alone.
JavaInstallation probe_java(const fs::path& path, std::chrono::milliseconds timeout = kProbeTimeout);

// Adds bin/java of the folder, else of its subfolders up to depth levels down; a folder with its own
// bin/java is not searched further.
void collect_java_exes(const fs::path& folder, int depth, JavaCandidates& candidates);

// System folders searched besides the data root, the home folder and the environment.
std::vector<fs::path> system_java_roots();

// Every runtime found, each probed once under its real path (one reached through links is listed once),
// sorted by major descending (none counting as 0), then by path.
std::vector<JavaInstallation> discover_javas(const fs::path& data_root,
                                             const std::vector<fs::path>& system_roots = system_java_roots());

// The file name of the Java runtime's program on this system ("java").
std::string_view executable_name();

// The first file named java below the folder, depth first; symbolic links to folders are not entered.
std::optional<fs::path> find_java_exe_recursive(const fs::path& folder);

// The path of the first discovered runtime, or "java" (left to the system search path).
std::string detect_java_path_string(const fs::path& data_root,
                                    const std::vector<fs::path>& system_roots = system_java_roots());

// The Java major version a game version needs: judged from the id (8, 17, 21 or 25), or the one its
// version file declares when that is higher.
std::uint32_t required_java_major(std::string_view version_id,
                                  std::optional<std::uint32_t> declared_major = std::nullopt);

// <data root>/java and its java-<major> folders hold the runtimes the launcher installed.
fs::path managed_java_dir(const fs::path& data_root);
std::optional<fs::path> get_auto_java_path_for_version(const fs::path& data_root, std::string_view version_id,
                                                       std::optional<std::uint32_t> declared_major = std::nullopt);

struct JavaCheck {
  std::uint32_t required_major = 0;
  std::optional<fs::path> path;  // empty when no runtime of exactly that major exists
};

// A managed runtime for the version, else the first discovered one of exactly the required major.
JavaCheck check_java_for_version(const fs::path& data_root, std::string_view version_id,
                                 std::optional<std::uint32_t> declared_major = std::nullopt);

// Installs the newest Eclipse Temurin build of the required major (linux/x64, JRE for 8, else JDK) into
// <data root>/java/java-<major> unless one is there, checked against the vendor's published SHA-256.
// Blocks for the whole download; one installation per major runs at a time.
Result<fs::path> install_java_for_version(const fs::path& data_root, std::string_view version_id,
                                          std::optional<std::uint32_t> declared_major = std::nullopt);

// The closest runtime of the list: exactly the required major, else the smallest higher one, else the
// first; without a requirement Java 8, else the first. Fails only on an empty list.
Result<fs::path> select_java(const std::vector<JavaInstallation>& javas, std::optional<std::uint32_t> required_major);

}  // namespace java
