// Single steps of the launch pipeline (Java for the launch, client jar repair, finding OptiFine) and
// stopping the running game.
#include <mutex>
#include <system_error>

#include "common/text.h"
#include "common/zip.h"
#include "core/config.h"
#include "core/debug_log.h"
#include "game/java.h"
#include "launch/game_process.h"
#include "launch/launch_pipeline.h"

namespace launch_pipeline {

namespace {

// Guards the test override of the Java search roots, which tests may replace while a launch reads
// it.
std::mutex& java_roots_mutex() {
  static std::mutex mutex;
  return mutex;
}

std::optional<std::vector<fs::path>>& java_roots_override() {
  static std::optional<std::vector<fs::path>> roots;
  return roots;
}

// Returns a copy taken under the lock. The caller then works on its own list even if the override
// changes later.
std::vector<fs::path> java_system_roots() {
  std::lock_guard lock(java_roots_mutex());
  return java_roots_override().value_or(java::system_java_roots());
}

// Formats a major for the log; for example, 17 gives "Some(17)" and nullopt gives "None".
std::string major_text(std::optional<std::uint32_t> major) {
  return major ? "Some(" + std::to_string(*major) + ")" : "None";
}

bool is_file(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

// For example, ("1.20.1", ".jar") gives versions/1.20.1/1.20.1.jar under data_root.
fs::path version_file(const fs::path& data_root, const std::string& id, const char* extension) {
  return data_root / "versions" / id / (id + extension);
}

// The request's own Java, when it names a file whose major meets the requirement.
std::optional<fs::path> usable_custom_java(const std::string& java_path, std::optional<std::uint32_t> required) {
  const std::string trimmed(text::trim(java_path));
  if (trimmed.empty() || !is_file(trimmed)) return std::nullopt;
  const java::JavaInstallation probed = java::probe_java(trimmed);
  if (!required || (probed.major && *probed.major >= *required)) return fs::path(trimmed);
  debug_log::info("[Java] Ignoring incompatible custom Java (" + major_text(probed.major) + ") for requirement " +
                   major_text(required) + ".");
  return std::nullopt;
}

}  // namespace

void set_java_system_roots_for_tests(std::optional<std::vector<fs::path>> roots) {
  std::lock_guard lock(java_roots_mutex());
  java_roots_override() = std::move(roots);
}

Result<fs::path> resolve_launch_java(const fs::path& data_root, const std::string& game_version,
                                     const std::string& java_path, std::optional<std::uint32_t> required_major) {
  // The order is the request's own Java, then one already checked for the version, then a fresh
  // install, then the best of every discovered runtime. The last result is returned as is,
  // including its error.
  if (auto custom = usable_custom_java(java_path, required_major)) return *custom;
  if (auto checked = java::check_java_for_version(data_root, game_version, required_major).path) return *checked;
  if (auto installed = java::install_java_for_version(data_root, game_version, required_major)) return *installed;
  return java::select_java(java::discover_javas(data_root, java_system_roots()), required_major);
}

void validate_and_fix_jar(const fs::path& data_root, const std::string& version_id) {
  const fs::path jar = version_file(data_root, version_id, ".jar");
  // A missing jar is left alone, because the download step fetches it anyway. Only an existing
  // file that is not a readable zip is deleted.
  if (!is_file(jar) || zipfile::is_zip_file(jar)) return;
  debug_log::info("[Repair] Deleting corrupt JAR: " + text::to_valid_utf8(jar.string()));
  std::error_code ignored;
  fs::remove(jar, ignored);
}

// The exact name OptiFine_<version> wins. Otherwise the versions folder is scanned for a name that
// starts with the game version, contains "optifine" in any case and has its JSON file. The first
// match follows directory order, and an iteration error ends the scan with nullopt.
std::optional<std::string> find_optifine_version_id(const fs::path& data_root, const std::string& game_version) {
  const std::string named = "OptiFine_" + game_version;
  if (is_file(version_file(data_root, named, ".json"))) return named;
  std::error_code ec;
  for (fs::directory_iterator it(data_root / "versions", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = text::to_valid_utf8(it->path().filename().string());
    if (!name.starts_with(game_version) || text::to_lower_ascii(name).find("optifine") == std::string::npos) continue;
    if (is_file(version_file(data_root, name, ".json"))) return name;
  }
  return std::nullopt;
}

// The game is moved out of the slot under the lock and killed outside it. finish_game then finds
// the slot empty or holding a newer game, and leaves it unchanged.
void kill_running_game(const RunningGameSlot& game) {
  std::shared_ptr<GameProcess> running;
  {
    std::lock_guard lock(game->mutex);
    running = std::move(game->game);
    game->game.reset();
  }
  // Only the game's own process group is ended; other Java programs of the user are left alone.
  if (running) game_process::kill_game(*running);
}

}  // namespace launch_pipeline
