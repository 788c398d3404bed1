// The screenshot gallery and the player's skin file, both under the data root.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "common/json.h"

namespace commands {

// Every ".png" (any letter case) directly in the data root's screenshots folder and in each instance's,
// as {"filename", "path", "url", "time"} (milliseconds, 0 when unknown), newest first; equal times keep
// the order found (data root first, then instances in listing order).
Json handle_get_screenshots(const std::filesystem::path& game_root);

// Deletes the gallery entry at this path; the path must name a file directly inside one of the
// screenshot folders. {"success": true}, or {"success": false, "message"}.
Json handle_delete_screenshot(const std::filesystem::path& game_root, const std::string& entry_path);

inline constexpr std::uintmax_t kMaxSkinBytes = 1024 * 1024;

// Copies a 64x64 or 64x32 PNG of at most kMaxSkinBytes to "skin.png" in the data root:
// {"success": true, "url"}, or {"success": false, "message"}.
Json handle_update_skin(const std::filesystem::path& game_root, const std::string& source_path);

}  // namespace commands
