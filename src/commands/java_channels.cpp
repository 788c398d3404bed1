// Java runtimes and the game's option presets.
#include <algorithm>

#include "commands/channels.h"
#include "commands/java_browse.h"
#include "common/text.h"
#include "core/config.h"
#include "core/config_instances.h"
#include "game/java.h"
#include "launch/pack_options.h"

namespace commands {

namespace {

namespace fs = std::filesystem;

// Paths come from the file system in the platform's encoding. The text is forced to valid UTF-8 so
// the JSON answer can hold any path.
std::string path_text(const fs::path& path) { return text::to_valid_utf8(path.string()); }

// Compares whole components, not characters. For example, root/java/jdk-21/bin/java starts with
// root/java, but root/javafx/bin/java does not, although its text begins the same way. An empty
// prefix matches every path.
bool starts_with_components(const fs::path& path, const fs::path& prefix) {
  auto [prefix_end, path_end] = std::mismatch(prefix.begin(), prefix.end(), path.begin(), path.end());
  return prefix_end == prefix.end();
}

// "managed" is true only for runtimes under the game root's java folder, as opposed to ones found
// elsewhere on the machine.
Json handle_list_java_runtimes() {
  fs::path root = config::game_root_dir();
  fs::path managed = root / "java";
  Json runtimes = Json::array();
  for (const java::JavaInstallation& java : java::discover_javas(root)) {
    // A runtime whose major version is unknown is listed with majorVersion 0.
    runtimes.push_back({{"path", path_text(java.path)},
                        {"versionString", java.version},
                        {"vendor", java.vendor},
                        {"majorVersion", java.major.value_or(0)},
                        {"managed", starts_with_components(java.path, managed)}});
  }
  return Json{{"success", true}, {"runtimes", runtimes}};
}

// A found runtime answers with its path. Otherwise the answer carries only the major version this
// game version requires.
Json check_java(const std::string& game_version) {
  java::JavaCheck check = java::check_java_for_version(config::game_root_dir(), game_version);
  if (check.path) return Json{{"exists", true}, {"javaPath", path_text(*check.path)}};
  return Json{{"exists", false}, {"requiredVersion", check.required_major}};
}

// The installer's error text passes through unchanged under "error".
Json install_java(const std::string& game_version) {
  auto installed = java::install_java_for_version(config::game_root_dir(), game_version);
  if (!installed) return Json{{"success", false}, {"error", installed.error()}};
  return Json{{"success", true}, {"javaPath", path_text(*installed)}};
}

}  // namespace

Json detect_java_path(const AppBackend&, const InvokeArgs&) {
  return Json(java::detect_java_path_string(config::game_root_dir()));
}

Json list_java_runtimes(const AppBackend&, const InvokeArgs&) { return handle_list_java_runtimes(); }

// Without "mcVersion" the configured default game version is checked.
Json check_java_for_version(const AppBackend&, const InvokeArgs& args) {
  return check_java(args.text("mcVersion", config::kDefaultGameVersion));
}

Json install_java_for_version(const AppBackend&, const InvokeArgs& args) {
  return install_java(args.text("mcVersion", config::kDefaultGameVersion));
}

Json browse_java_exe(const AppBackend&, const InvokeArgs&) { return handle_browse_java_exe(); }

// The first argument names the tweak mode. "message" holds the result text on success and the
// error text on failure, with "success" telling them apart.
Json apply_game_tweak(const AppBackend&, const InvokeArgs& args) {
  const std::string mode = args.text_first();
  auto applied = pack::apply_game_tweak(config::game_root_dir(), mode);
  return Json{{"success", applied.ok()}, {"message", applied ? *applied : applied.error()}};
}

}  // namespace commands
