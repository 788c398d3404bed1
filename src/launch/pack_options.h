// The game's own settings: option presets, first-run performance defaults and window options.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "common/result.h"

namespace pack {

namespace fs = std::filesystem;

// One options.txt line, key:value, values written exactly as given.
using OptionPair = std::pair<std::string_view, std::string_view>;

struct WindowSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Sets each key (exact case) on every line that has it and appends the missing ones, keeping
// every other line; an unreadable file counts as empty; failures are ignored.
void patch_options_txt(const fs::path& options_file, std::span<const OptionPair> pairs);

// Sodium's performance settings (and, in the fps form, two cheaper quality settings);
// every other key is kept; failures are ignored.
void patch_sodium_perf_config(const fs::path& sodium_file, bool fps_form);

// Mode "graphics" or "fps", applied to the data root and every instance.
// Returns the page's confirmation or "Geçersiz optimizasyon modu." / "Hata: <reason>".
Result<std::string> apply_game_tweak(const fs::path& data_root, std::string_view mode);

// Once per instance (until its ".zarno_perf_v1" marker is deleted): the edition's performance defaults.
void ensure_zarno_perf_defaults(const fs::path& instance_dir);

// Full screen and, when given, the window size, written before every launch.
void update_game_window_options(const fs::path& folder, bool fullscreen, std::optional<WindowSize> resolution);

}  // namespace pack
