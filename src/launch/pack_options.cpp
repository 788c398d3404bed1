/*
 * Edits the game's options.txt and Sodium's JSON settings in a game folder by merging chosen keys
 * into whatever those files already hold. apply_preset_to patches both files for one folder.
 * apply_game_tweak applies a user-chosen preset to the data root and to each instance, and
 * ensure_zarno_perf_defaults applies the first-run set once per instance. A marker file in an
 * instance records that its settings were applied. Write failures are ignored throughout, and a
 * file is rewritten only when its bytes change.
 */
#include "launch/pack_options.h"

#include <array>
#include <system_error>
#include <vector>

#include "common/failure_text.h"
#include "common/files.h"
#include "common/json.h"
#include "common/text.h"
#include "core/config.h"
#include "core/debug_log.h"
#include "launch/pack_files.h"

namespace pack {
namespace {

constexpr std::array<OptionPair, 10> kGraphicsPreset = {{
    {"renderDistance", "12"},
    {"graphicsMode", "2"},
    {"particles", "0"},
    {"ao", "true"},
    {"enableVsync", "false"},
    {"vsync", "false"},
    {"maxFps", "260"},
    {"bobView", "true"},
    {"renderClouds", "\"true\""},
    {"clouds", "true"},
}};

constexpr std::array<OptionPair, 14> kFpsPreset = {{
    {"renderDistance", "6"},
    {"graphicsMode", "0"},
    {"particles", "2"},
    {"ao", "false"},
    {"enableVsync", "false"},
    {"vsync", "false"},
    {"maxFps", "260"},
    {"bobView", "false"},
    {"entityShadows", "false"},
    {"renderClouds", "\"false\""},
    {"clouds", "false"},
    {"chunkSectionFadeInTime", "0.0"},
    {"glDebugVerbosity", "0"},
    {"inactivityFpsLimit", "\"minimized\""},
}};

// Unlike the two presets, this set leaves render distance, graphics mode and particles as they
// are.
constexpr std::array<OptionPair, 6> kFirstRunDefaults = {{
    {"enableVsync", "false"},
    {"vsync", "false"},
    {"maxFps", "260"},
    {"chunkSectionFadeInTime", "0.0"},
    {"glDebugVerbosity", "0"},
    {"inactivityFpsLimit", "\"minimized\""},
}};

// Only the marker's presence is checked; its content just gives write_file_if_changed something to
// compare.
constexpr std::string_view kPerfMarker = ".zarno_perf_v1";
constexpr std::string_view kPerfMarkerContent = "v1";

// Splits on '\n' and strips one '\r' from each terminated line, so "a\r\nb\n" gives "a" and "b". A
// final newline adds no empty line, and empty input gives no lines.
std::vector<std::string> split_lines(std::string_view s) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < s.size()) {
    std::size_t end = s.find('\n', start);
    const bool terminated = end != std::string_view::npos;
    if (!terminated) end = s.size();
    std::string_view line = s.substr(start, end - start);
    if (terminated && line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    start = end + 1;
  }
  return lines;
}

// The key of a "key:value" line, or nullopt for blank, comment and other lines.
std::optional<std::string_view> option_key(std::string_view line) {
  // For example, "  maxFps : 120" yields "maxFps", while a line without a colon has no key.
  const std::string_view t = text::trim(line);
  if (t.empty() || t.starts_with('#')) return std::nullopt;
  const std::size_t colon = t.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  return text::trim(t.substr(0, colon));
}

// The object at key, inserted empty when missing; nullptr when the key holds something else.
Json* object_member(Json& parent, const char* key) {
  // When the key holds a non-object, the caller skips that whole section and leaves its value
  // unchanged.
  if (!parent.contains(key)) parent[key] = Json::object();
  Json& member = parent[key];
  return member.is_object() ? &member : nullptr;
}

fs::path sodium_file_of(const fs::path& folder) { return folder / "config" / "sodium-options.json"; }

void write_perf_marker(const fs::path& folder) {
  (void)write_file_if_changed(folder / kPerfMarker, kPerfMarkerContent);
}

// The preset's options and Sodium settings for one game folder.
void apply_preset_to(const fs::path& folder, std::span<const OptionPair> preset, bool fps_form) {
  patch_options_txt(folder / "options.txt", preset);
  patch_sodium_perf_config(sodium_file_of(folder), fps_form);
}

}  // namespace

// Every line with a matching key is rewritten, duplicates included, and loses its original
// spacing: with the pair maxFps/260, "maxFps: 120" becomes "maxFps:260". Keys that were not seen
// are appended in pair order, and the lines are joined without a final newline.
void patch_options_txt(const fs::path& options_file, std::span<const OptionPair> pairs) {
  std::vector<std::string> lines = split_lines(files::read_all(options_file).value_or(""));
  std::vector<bool> seen(pairs.size(), false);
  for (std::string& line : lines) {
    const std::optional<std::string_view> key = option_key(line);
    if (!key) continue;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      if (pairs[i].first == *key) {
        line = std::string(pairs[i].first) + ":" + std::string(pairs[i].second);
        seen[i] = true;
        break;
      }
    }
  }
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    if (!seen[i]) lines.push_back(std::string(pairs[i].first) + ":" + std::string(pairs[i].second));
  }
  std::string joined;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) joined += '\n';
    joined += lines[i];
  }
  (void)write_file_if_changed(options_file, joined);
}

void patch_sodium_perf_config(const fs::path& sodium_file, bool fps_form) {
  std::optional<Json> parsed = json_io::parse_lenient(files::read_all(sodium_file).value_or(""));
  // An unreadable, invalid or non-object file is replaced by one that holds only the keys set
  // below.
  Json root = parsed && parsed->is_object() ? std::move(*parsed) : Json::object();
  if (Json* performance = object_member(root, "performance")) {
    // A thread count that is already present is kept; only a missing one is set to 0.
    if (!performance->contains("chunk_builder_threads")) (*performance)["chunk_builder_threads"] = 0;
    (*performance)["chunk_build_defer_mode"] = "ALWAYS";
    for (const char* key : {"animate_only_visible_textures", "use_entity_culling", "use_fog_occlusion",
                            "use_block_face_culling", "use_no_error_g_l_context"}) {
      (*performance)[key] = true;
    }
  }
  if (Json* quality = object_member(root, "quality")) {
    (*quality)["hidden_fluid_culling"] = true;
    if (fps_form) {
      (*quality)["use_closest_point_entity_sort"] = false;
      (*quality)["improved_fluid_shaping"] = false;
    }
  }
  std::error_code ec;
  // An error here is ignored; if the folder is still missing, the write below fails and that
  // failure is ignored too.
  fs::create_directories(sodium_file.parent_path(), ec);
  (void)write_file_if_changed(sodium_file, json_io::pretty(root));
}

Result<std::string> apply_game_tweak(const fs::path& data_root, std::string_view mode) {
  // The mode is checked before anything on disk is touched.
  if (mode != "graphics" && mode != "fps") return fail("Geçersiz optimizasyon modu.");
  const bool fps = mode == "fps";
  const std::span<const OptionPair> preset = fps ? std::span<const OptionPair>(kFpsPreset) : kGraphicsPreset;
  std::error_code ec;
  fs::create_directories(data_root, ec);
  if (ec) return fail("Hata: " + failure_text::system_text(ec));
  apply_preset_to(data_root, preset, fps);
  // A missing instances folder sets ec, so only the data root is patched. An iteration error stops
  // at the current instance, and the confirmation is still returned.
  for (fs::directory_iterator it(data_root / "instances", ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code type_ec;
    if (!it->is_directory(type_ec)) continue;
    apply_preset_to(it->path(), preset, fps);
    // The marker makes any later ensure_zarno_perf_defaults call return at once for this instance,
    // so the chosen preset is not overwritten by first-run defaults.
    write_perf_marker(it->path());
  }
  return std::string(fps ? "FPS Boost modu uygulandı!" : "Görsel Şölen modu uygulandı!");
}

void ensure_zarno_perf_defaults(const fs::path& instance_dir) {
  std::error_code ec;
  // Any regular file at the marker path counts, whatever it holds. The Sodium settings are applied
  // in their non-fps form.
  if (fs::is_regular_file(instance_dir / kPerfMarker, ec)) return;
  apply_preset_to(instance_dir, kFirstRunDefaults, false);
  write_perf_marker(instance_dir);
  debug_log::info("[Perf] Applied Zarno 26.2 initial FPS optimizations to " +
                   text::to_valid_utf8(instance_dir.string()));
}

void update_game_window_options(const fs::path& folder, bool fullscreen, std::optional<WindowSize> resolution) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  // Sizes are written as plain decimal numbers, for example 1920 and 1080. Without a resolution,
  // existing override lines are left untouched.
  const std::string width = resolution ? std::to_string(resolution->width) : "";
  const std::string height = resolution ? std::to_string(resolution->height) : "";
  std::vector<OptionPair> pairs = {{"fullscreen", fullscreen ? "true" : "false"}};
  if (resolution) {
    pairs.emplace_back("overrideWidth", width);
    pairs.emplace_back("overrideHeight", height);
  }
  patch_options_txt(folder / "options.txt", pairs);
}

}  // namespace pack
