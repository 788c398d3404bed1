/*
 * Maps a game version id to the Java major it needs and picks a runtime for it.
 * required_java_major combines an estimate from the id with the major the version file declares;
 * get_auto_java_path_for_version looks in the managed java-<major> folder, check_java_for_version
 * falls back to discover_javas for an exact major, and select_java chooses from an already
 * discovered list.
 */
#include <algorithm>
#include <charconv>
#include <system_error>

#include "common/text.h"
#include "game/java.h"

namespace java {

namespace {

// The leading ASCII digits of a piece as a number; none, or too large, gives nothing.
std::optional<std::uint32_t> leading_number(const std::vector<std::string>& pieces, std::size_t index) {
  // For example "20" gives 20, "4rc1" gives 4 and "pre" nothing; from_chars reports values past
  // uint32 as out of range.
  if (index >= pieces.size()) return std::nullopt;
  const std::string& piece = pieces[index];
  std::size_t digits = 0;
  while (digits < piece.size() && piece[digits] >= '0' && piece[digits] <= '9') ++digits;
  if (digits == 0) return std::nullopt;
  std::uint32_t value = 0;
  auto [end, ec] = std::from_chars(piece.data(), piece.data() + digits, value);
  if (ec != std::errc()) return std::nullopt;
  return value;
}

// Traces: "1.20.5" gives minor 20, patch 5, so 21; "1.20.4" gives 17; "1.18" gives 17; "1.16.5"
// gives 8; "26.1" gives 25; "1.21-pre1" is cut at '-' to "1.21", so 21.
std::uint32_t major_from_id(std::string_view version_id) {
  std::string_view id = text::trim(version_id);
  // find returns npos when there is no '-', and substr then keeps the whole id.
  id = id.substr(0, id.find('-'));
  auto pieces = text::split(id, '.');
  auto first = leading_number(pieces, 0);
  if (first && *first >= 26) return 25;
  auto minor = leading_number(pieces, 1).value_or(0);
  auto patch = leading_number(pieces, 2);
  if (minor > 20) return 21;
  if (minor == 20) return patch && *patch >= 5 ? 21 : 17;
  if (minor >= 17) return 17;
  return 8;
}

}  // namespace

std::uint32_t required_java_major(std::string_view version_id, std::optional<std::uint32_t> declared_major) {
  // Some files declare less than the game runs on (1.17 declares 16, which no longer ships): the
  // higher of the two never asks for a runtime too old for the game.
  std::uint32_t by_name = major_from_id(version_id);
  // For example "1.17" declaring 16 gives 17, while "1.20.1" declaring 21 gives 21.
  if (declared_major && *declared_major > by_name) return *declared_major;
  return by_name;
}

std::optional<fs::path> get_auto_java_path_for_version(const fs::path& data_root, std::string_view version_id,
                                                       std::optional<std::uint32_t> declared_major) {
  std::uint32_t major = required_java_major(version_id, declared_major);
  // For example major 21 looks in <data root>/java/java-21.
  fs::path folder = managed_java_dir(data_root) / ("java-" + std::to_string(major));
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return std::nullopt;
  return find_java_exe_recursive(folder);
}

JavaCheck check_java_for_version(const fs::path& data_root, std::string_view version_id,
                                 std::optional<std::uint32_t> declared_major) {
  JavaCheck check;
  check.required_major = required_java_major(version_id, declared_major);
  check.path = get_auto_java_path_for_version(data_root, version_id, declared_major);
  if (check.path) return check;
  // Reached only when no managed runtime exists; runtimes without a major never equal the required
  // one, and this probes every candidate found.
  for (const JavaInstallation& java : discover_javas(data_root)) {
    if (java.major == check.required_major) {
      check.path = java.path;
      break;
    }
  }
  return check;
}

Result<fs::path> select_java(const std::vector<JavaInstallation>& javas, std::optional<std::uint32_t> required_major) {
  if (javas.empty()) return fail("Sistemde uygun Java (" + std::string(executable_name()) + ") bulunamadı. Ayarlardan manuel Java yolu girin.");
  auto of_major = [&](std::uint32_t major) {
    return std::find_if(javas.begin(), javas.end(), [&](const JavaInstallation& j) { return j.major == major; });
  };
  if (!required_major) {
    // Without a requirement Java 8 is preferred.
    auto java8 = of_major(8);
    return java8 != javas.end() ? java8->path : javas.front().path;
  }
  auto exact = of_major(*required_major);
  if (exact != javas.end()) return exact->path;
  const JavaInstallation* closest_newer = nullptr;
  for (const JavaInstallation& java : javas) {
    // The smallest major above the required one: required 17 with 21 and 25 present picks 21;
    // runtimes without a major are skipped.
    if (java.major && *java.major > *required_major && (!closest_newer || *java.major < *closest_newer->major)) {
      closest_newer = &java;
    }
  }
  // For a list from discover_javas the front is the highest major.
  return closest_newer ? closest_newer->path : javas.front().path;
}

}  // namespace java
