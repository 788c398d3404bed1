/*
 * Builds the Java command line for a resolved game version and starts the process.
 * prepare_game_command creates the instance folder, ensures the natives and builds the class path.
 * It then assembles argv in a fixed order: the Java path, the memory flags, the user's JVM text,
 * the logging option, the version's JVM arguments (or a default library path and class path), the
 * main class, the game arguments, and finally the window and quick-play options. Version arguments
 * get their placeholders from one map through substitute_vars. launch_minecraft sends a start
 * summary through the sender, spawns the process and passes its pipes and handle to
 * start_game_watch.
 */
#include "launch/game_process.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <system_error>

#include "common/failure_text.h"
#include "common/network_config.h"
#include "common/text.h"
#include "core/config.h"
#include "game/version.h"
#include "platform/process.h"

namespace game_process {

namespace {

// JVM options that would let a downloaded version file run code of its choosing.
constexpr std::string_view kRefusedJvmPrefixes[] = {"-javaagent", "-agentlib", "-agentpath", "-XX:OnError",
                                                    "-XX:OnOutOfMemoryError"};
// Upper bound in bytes on a quick-play target after alias expansion; a longer target yields no
// quick-play arguments.
constexpr std::size_t kMaxQuickPlayTarget = 128;

// Paths are turned into valid UTF-8 text before they go into argv or messages.
std::string path_text(const fs::path& path) { return text::to_valid_utf8(path.string()); }

// This is a case-sensitive prefix match, so "-javaagent:x.jar" and "-agentlib:jdwp=..." are both
// refused.
bool refused_jvm_argument(std::string_view argument) {
  return std::any_of(std::begin(kRefusedJvmPrefixes), std::end(kRefusedJvmPrefixes),
                     [&](std::string_view prefix) { return argument.starts_with(prefix); });
}

bool contains(const std::vector<std::string>& args, std::string_view value) {
  return std::find(args.begin(), args.end(), value) != args.end();
}

// Native entries are skipped. Duplicates are removed by exact text, keeping the first position,
// and the client jar always comes last. Example with ':' and libraries a.jar, b.jar:
// "<root>/libraries/a.jar:<root>/libraries/b.jar:<root>/versions/X/X.jar". Only a missing client
// jar makes this fail.
Result<std::string> build_class_path(const version::ResolvedVersion& resolved, const fs::path& game_root,
                                     char separator) {
  std::vector<std::string> entries;
  std::set<std::string> seen;
  std::error_code ec;
  for (const auto& library : resolved.libraries) {
    if (library.is_native) continue;
    fs::path jar = game_root / "libraries" / library.path;
    // ec absorbs filesystem errors, so an unreadable path is treated like a missing one.
    if (!fs::is_regular_file(jar, ec)) continue;  // a missing library is left out
    std::string entry = path_text(jar);
    if (seen.insert(entry).second) entries.push_back(std::move(entry));
  }
  fs::path client = game_root / "versions" / resolved.jar / (resolved.jar + ".jar");
  if (!fs::is_regular_file(client, ec)) return fail("Client JAR bulunamadı: " + path_text(client));
  entries.push_back(path_text(client));
  std::string joined;
  for (const auto& entry : entries) {
    if (!joined.empty()) joined += separator;
    joined += entry;
  }
  return joined;
}

PlaceholderMap placeholder_map(const version::ResolvedVersion& resolved, const LaunchOptions& options,
                               const fs::path& natives_dir, const std::string& class_path,
                               const platform::Target& target) {
  std::string assets = path_text(options.game_root / "assets");
  // Keys include the "${...}" braces so that substitute_vars can look up the whole token. A blank
  // access token becomes "0", as the client id and xuid do, and the uuid is derived from the
  // username.
  PlaceholderMap map = {
      {"${auth_player_name}", options.username},
      {"${version_name}", resolved.id},
      {"${game_directory}", path_text(options.game_dir)},
      {"${assets_root}", assets},
      {"${game_assets}", assets},
      {"${assets_index_name}", resolved.assets},
      {"${auth_uuid}", config::offline_uuid(options.username)},
      {"${auth_access_token}", text::is_blank(options.access_token) ? "0" : options.access_token},
      {"${clientid}", "0"},
      {"${auth_xuid}", "0"},
      {"${user_properties}", "{}"},
      {"${user_type}", "legacy"},
      {"${version_type}", resolved.version_type},
      {"${natives_directory}", path_text(natives_dir)},
      {"${launcher_name}", kLauncherName},
      {"${launcher_version}", kLauncherVersion},
      {"${classpath}", class_path},
      {"${classpath_separator}", std::string(1, target.class_path_separator)},
      {"${library_directory}", path_text(options.game_root / "libraries")},
  };
  // Without a resolution these keys are absent, so any "${resolution_width}" in a version argument
  // stays literal.
  if (options.resolution) {
    map["${resolution_width}"] = std::to_string(options.resolution->first);
    map["${resolution_height}"] = std::to_string(options.resolution->second);
  }
  return map;
}

// Adds a version-file argument unless it is empty or could load foreign code into the game.
void add_version_jvm_argument(std::vector<std::string>& args, std::string argument, const GameEventSender& sender) {
  // An argument that substitution has made empty is dropped.
  if (argument.empty()) return;
  if (refused_jvm_argument(argument)) {
    // The refusal goes out as a console line so the user sees which argument was skipped.
    sender.send(GameEvent::Line("[Launcher] Uyarı: Sürüm dosyasındaki JVM argümanı kullanılmadı: " + argument));
    return;
  }
  args.push_back(std::move(argument));
}

void add_logging_argument(std::vector<std::string>& args, const version::ResolvedVersion& resolved,
                          const fs::path& game_root, const GameEventSender& sender) {
  // Adds the argument only when the logging section, its argument template and its file entry all
  // exist and the config file is on disk; otherwise it returns silently.
  if (!resolved.logging || !resolved.logging->argument || !resolved.logging->file) return;
  fs::path config_file = game_root / "assets" / "log_configs" / resolved.logging->file->id;
  std::error_code ec;
  if (!fs::is_regular_file(config_file, ec)) return;
  // The template's ${path} becomes the config file's path, and the result passes the same refusal
  // check as other version arguments.
  add_version_jvm_argument(args, substitute_vars(*resolved.logging->argument, {{"${path}", path_text(config_file)}}),
                           sender);
}

// Accepts one leading '+' and requires that every remaining character is a digit: "20" gives 20,
// "+3" gives 3, and "20a" or "" give nullopt.
std::optional<std::uint32_t> read_u32(std::string_view s) {
  if (s.starts_with('+')) s.remove_prefix(1);
  std::uint32_t value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

// 1.20 and later (and any 2.x) take --quickPlayMultiplayer; older games only know --server/--port.
bool uses_modern_quick_play(std::string_view game_version) {
  // Cutting at the first '_' or '-' turns "1.20.1-pre2" into "1.20.1". An unreadable major counts
  // as 1, so "24w14a" gets major 1 and, having no dot, false. "1.19.4" gives false, "1.20.1" true
  // and "2.0" true.
  std::string_view cut = text::trim(game_version.substr(0, game_version.find_first_of("_-")));
  std::size_t dot = cut.find('.');
  std::uint32_t major = read_u32(cut.substr(0, dot)).value_or(1);
  if (major >= 2) return true;
  if (major != 1 || dot == std::string_view::npos) return false;
  std::string_view rest = cut.substr(dot + 1);
  auto minor = read_u32(rest.substr(0, rest.find('.')));
  return minor && *minor >= 20;
}

// Allows only ASCII letters, digits, '-', '.', ':' and '_', so spaces and bracketed addresses are
// refused. An empty string passes here and is rejected by the caller.
bool is_plain_address(std::string_view target) {
  return std::all_of(target.begin(), target.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == ':' || c == '_';
  });
}

// The last colon splits off a port only if it is not the first character and all-digit text
// follows. "host:25570" gives server "host" and port "25570", while "host", "host:" and ":25565"
// are passed whole with port 25565.
std::vector<std::string> legacy_quick_play(const std::string& target) {
  std::size_t colon = target.rfind(':');
  bool has_port = colon != std::string::npos && colon != 0 && colon + 1 < target.size() &&
                  std::all_of(target.begin() + static_cast<long>(colon) + 1, target.end(),
                              [](char c) { return c >= '0' && c <= '9'; });
  if (!has_port) return {"--server", target, "--port", "25565"};
  return {"--server", target.substr(0, colon), "--port", target.substr(colon + 1)};
}

void add_window_and_server(std::vector<std::string>& args, const version::ResolvedVersion& resolved,
                           const LaunchOptions& options) {
  // This runs after the game arguments, so it adds nothing when a version template already
  // produced --width or --fullscreen.
  if (options.resolution && !contains(args, "--width")) {
    args.insert(args.end(), {"--width", std::to_string(options.resolution->first), "--height",
                             std::to_string(options.resolution->second)});
  }
  if (options.fullscreen && !contains(args, "--fullscreen")) args.push_back("--fullscreen");
  if (!options.quick_play_server) return;
  // The game version decides the form: a loader profile's id says nothing about it.
  std::vector<std::string> quick_play = quick_play_arguments(*options.quick_play_server, resolved.jar);
  // front() is "--quickPlayMultiplayer" or "--server"; if the version's arguments already contain
  // it, no quick-play arguments are added.
  if (!quick_play.empty() && !contains(args, quick_play.front())) {
    args.insert(args.end(), quick_play.begin(), quick_play.end());
  }
}

}  // namespace

// An unknown name or a "${" without a closing brace copies one character and rescans from the
// next. With map {"${a}"→"x"}, "p${a}q${b}" becomes "pxq${b}".
std::string substitute_vars(std::string_view argument, const PlaceholderMap& map) {
  std::string out;
  std::size_t i = 0;
  while (i < argument.size()) {
    if (argument.compare(i, 2, "${") == 0) {
      std::size_t close = argument.find('}', i + 2);
      if (close != std::string_view::npos) {
        auto found = map.find(std::string(argument.substr(i, close - i + 1)));
        if (found != map.end()) {
          out += found->second;
          i = close + 1;
          continue;
        }
      }
    }
    out += argument[i++];
  }
  return out;
}

// A quote toggles grouping, so an unclosed quote makes the rest one token, and "" adds nothing
// because finish skips empty tokens. Example: -Dx="a b" -Xss1M gives ["-Dx=a b", "-Xss1M"].
std::vector<std::string> split_jvm_text(std::string_view text) {
  std::vector<std::string> out;
  std::string current;
  bool quoted = false;
  auto finish = [&] {
    if (!current.empty()) out.push_back(std::move(current));
    current.clear();
  };
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '"') {
      quoted = !quoted;
      ++i;
      continue;
    }
    // Inside quotes a blank is kept as an ordinary character.
    std::size_t space = quoted ? 0 : text::space_length_at(text, i);
    if (space > 0) {
      finish();
      i += space;
      continue;
    }
    current += text[i++];
  }
  finish();
  return out;
}

// Xmx is at least 256, and Xms steps down with the request. 8192 gives (8192, 2048), 3000 gives
// (3000, 1024), 1024 gives (1024, 512), and 0 gives (256, 256).
std::pair<std::uint32_t, std::uint32_t> memory_flags(std::uint32_t memory_mb) {
  std::uint32_t xmx = std::max<std::uint32_t>(memory_mb, 256);
  std::uint32_t xms = memory_mb >= 4096 ? 2048 : memory_mb >= 2048 ? 1024 : std::min<std::uint32_t>(xmx, 512);
  return {xmx, xms};
}

std::vector<std::string> quick_play_arguments(std::string_view server, std::string_view game_version) {
  std::string_view trimmed = text::trim(server);
  std::string lower = text::to_lower_ascii(trimmed);
  // The alias names are matched case-insensitively after trimming. They are replaced by
  // network_config::game_host(), which skips the leading-dash check.
  bool alias = lower == "zarno" || lower == "morvadi" || lower == "zarno network";
  std::string target = alias ? std::string(network_config::game_host()) : std::string(trimmed);
  if (target.empty() || target.size() > kMaxQuickPlayTarget || !is_plain_address(target)) return {};
  if (!alias && target.front() == '-') return {};  // would read as an option of the game
  if (uses_modern_quick_play(game_version)) return {"--quickPlayMultiplayer", target};
  return legacy_quick_play(target);
}

Result<GameCommand> prepare_game_command(const version::ResolvedVersion& resolved, const LaunchOptions& options,
                                         const GameEventSender& sender, const platform::Target& target) {
  std::error_code ec;
  // A folder that already exists is not an error for create_directories.
  fs::create_directories(options.game_dir, ec);
  if (ec) return fail("Oyun dizini oluşturulamadı: " + failure_text::system_text(ec));
  fs::path natives_dir = options.game_root / "versions" / resolved.id / "natives";
  if (Status natives = ensure_natives(resolved, options.game_root / "libraries", natives_dir, sender); !natives) {
    return natives.take_error();
  }
  auto class_path = build_class_path(resolved, options.game_root, target.class_path_separator);
  if (!class_path) return class_path.take_error();
  PlaceholderMap map = placeholder_map(resolved, options, natives_dir, *class_path, target);

  GameCommand command;
  command.working_dir = options.game_dir;
  auto [xmx, xms] = memory_flags(options.memory_mb);
  command.xmx_mb = xmx;
  std::vector<std::string>& args = command.argv;
  args = {path_text(options.java_path), "-Xmx" + std::to_string(xmx) + "M", "-Xms" + std::to_string(xms) + "M"};
  // Unlike version arguments, these tokens are not checked against the refused prefixes.
  for (std::string& arg : split_jvm_text(options.extra_jvm_args)) args.push_back(std::move(arg));
  add_logging_argument(args, resolved, options.game_root, sender);
  // Version files without a JVM argument section get the natives path and the class path supplied
  // directly.
  if (!resolved.has_jvm_args) {
    args.insert(args.end(), {"-Djava.library.path=" + path_text(natives_dir), "-cp", *class_path});
  } else {
    for (const auto& arg : resolved.jvm_args) add_version_jvm_argument(args, substitute_vars(arg, map), sender);
  }
  args.push_back(resolved.main_class);
  // Game arguments that substitution leaves empty, such as an empty username, are left out.
  for (const auto& arg : resolved.game_args) {
    std::string value = substitute_vars(arg, map);
    if (!value.empty()) args.push_back(std::move(value));
  }
  add_window_and_server(args, resolved, options);
  return command;
}

Result<GameHandle> launch_minecraft(const version::ResolvedVersion& resolved, LaunchOptions options,
                                    GameEventSender sender, const platform::Target& target) {
  // Failures while building the command return before any start line is sent.
  auto command = prepare_game_command(resolved, options, sender, target);
  if (!command) return command.take_error();
  std::string java = path_text(options.java_path);
  sender.send(GameEvent::Line("[Launcher] Başlatılıyor: " + resolved.id + " (Java: " + java + ")"));
  sender.send(GameEvent::Line("[Launcher] MainClass: " + resolved.main_class + " | Kullanıcı: " + options.username +
                              " | RAM: " + std::to_string(command->xmx_mb) + " MB"));
  platform::SpawnOptions spawn;
  spawn.argv = std::move(command->argv);
  spawn.working_dir = command->working_dir;
  auto child = platform::spawn(spawn);
  if (!child) return fail("Java başlatılamadı (" + java + "): " + child.error());
  auto handle = std::make_shared<GameProcess>();
  // The pid and both pipes are taken before the child moves into the shared handle, so the readers
  // own their pipes apart from the handle's lock.
  handle->pid = (*child)->pid();
  auto out = (*child)->take_stdout();
  auto err = (*child)->take_stderr();
  handle->child = std::move(child.value());
  // The watcher threads now hold the sending ends, so the receiver sees nullopt only after all of
  // them have finished.
  start_game_watch(handle, std::move(out), std::move(err), std::move(sender));
  return handle;
}

}  // namespace game_process
