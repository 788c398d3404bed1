/*
 * Lists the PNG screenshots of the data root's screenshots folder and of each instance's, newest
 * first, with a local URL for each. It deletes a screenshot only when its absolute path lies
 * directly in one of those same folders, removing it beneath the game root without following
 * links. It also replaces the player's skin with a PNG that passes a size check, a header check
 * and a full decode, written atomically. The listing and the delete check share
 * screenshot_folders, so they agree on which folders count.
 */
#include "commands/screenshots.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <vector>

#include "common/failure_text.h"
#include "common/files.h"
#include "common/image.h"
#include "common/text.h"
#include "core/assets.h"
#include "platform/atomic_write.h"
#include "platform/file_system.h"

namespace commands {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kInvalidScreenshotName = "Geçersiz dosya adı";
constexpr std::string_view kNotFound = "Dosya bulunamadı";
constexpr std::string_view kSkinNotFound = "Skin dosyası bulunamadı";

// The data root's folder (whether or not it exists), then each instance's that is a folder.
std::vector<fs::path> screenshot_folders(const fs::path& game_root) {
  // The root folder is listed even when missing; iterating it later simply fails and adds nothing.
  std::vector<fs::path> folders{game_root / "screenshots"};
  std::error_code ec;
  // A missing instances folder or a read error ends the loop, leaving only the folders found so
  // far.
  for (fs::directory_iterator it(game_root / "instances", ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code type_ec;
    if (fs::is_directory(it->path() / "screenshots", type_ec)) folders.push_back(it->path() / "screenshots");
  }
  return folders;
}

std::uint64_t millis_since_epoch(const fs::directory_entry& entry) {
  std::error_code ec;
  auto written = entry.last_write_time(ec);
  // An unreadable time gives 0, which sorts that shot last.
  if (ec) return 0;
  auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::file_clock::to_sys(written).time_since_epoch())
          .count();
  // Times before the epoch are clamped to 0 so they fit the unsigned result.
  return millis > 0 ? static_cast<std::uint64_t>(millis) : 0;
}

Json file_failure(std::string_view message) { return Json{{"success", false}, {"message", message}}; }

// True when path lies directly in one of the folders the gallery lists, spelled as the listing spells them.
bool in_screenshot_folder(const fs::path& game_root, const fs::path& path) {
  // Compares the spelling only, after normalising, so ".../screenshots/./a.png" matches; links are
  // not resolved.
  const fs::path parent = path.parent_path().lexically_normal();
  return std::ranges::any_of(screenshot_folders(game_root),
                             [&](const fs::path& folder) { return folder.lexically_normal() == parent; });
}

}  // namespace

Json handle_get_screenshots(const fs::path& game_root) {
  struct Shot {
    std::uint64_t time;
    Json entry;
  };
  std::vector<Shot> shots;
  for (const fs::path& folder : screenshot_folders(game_root)) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code type_ec;
      if (!it->is_regular_file(type_ec)) continue;
      std::string name = it->path().filename().string();
      // The extension check ignores case, so "Shot.PNG" is listed.
      if (!text::to_lower_ascii(name).ends_with(".png")) continue;
      std::uint64_t time = millis_since_epoch(*it);
      shots.push_back({time, Json{{"filename", text::to_valid_utf8(name)},
                                  {"path", text::to_valid_utf8(it->path().string())},
                                  {"url", assets::local_file_url(it->path())},
                                  {"time", time}}});
    }
  }
  // The sort is stable and newest first; shots with equal times keep folder order, root folder
  // first.
  std::ranges::stable_sort(shots, std::greater<>{}, &Shot::time);
  Json list = Json::array();
  for (Shot& shot : shots) list.push_back(std::move(shot.entry));
  return list;
}

Json handle_delete_screenshot(const fs::path& game_root, const std::string& entry_path) {
  fs::path path(entry_path);
  // Refuses relative paths, paths ending in a separator, and "." or "..".
  if (!path.is_absolute() || !path.has_filename() || path.filename() == "." || path.filename() == "..") {
    return file_failure(kInvalidScreenshotName);
  }
  if (!in_screenshot_folder(game_root, path)) return file_failure(kInvalidScreenshotName);
  // A screenshots folder (or an instance) linked elsewhere is not followed.
  auto removal = platform::remove_file_beneath(
      game_root, path.lexically_normal().lexically_relative(game_root.lexically_normal()));
  // A failure of the removal itself passes its own text to the page.
  if (!removal) return file_failure(removal.error());
  switch (*removal) {
    case platform::Removal::removed:
      return Json{{"success", true}};
    case platform::Removal::missing:
      return file_failure(kNotFound);
    case platform::Removal::refused:
      break;
  }
  // A refused removal, for example through a link, is answered as an invalid name.
  return file_failure(kInvalidScreenshotName);
}

Json handle_update_skin(const fs::path& game_root, const std::string& source_path) {
  std::error_code ec;
  // is_regular_file follows a link, so a link to a regular file is accepted here.
  if (source_path.empty() || !fs::is_regular_file(source_path, ec)) return file_failure(kSkinNotFound);
  // On error file_size returns the largest value, which is above the limit as well, so an
  // unreadable size is also answered as too big.
  if (fs::file_size(source_path, ec) > kMaxSkinBytes || ec)
    return file_failure("Skin dosyası çok büyük (en fazla 1 MB).");
  auto bytes = files::read_all(source_path);
  if (!bytes) return file_failure(bytes.error());
  // Only the header is read first, so wrong dimensions are refused without decoding; 64x64 and
  // 64x32 pass, but 128x128 does not.
  auto size = image::png_size(*bytes);
  if (!size) return file_failure("Skin dosyası PNG değil.");
  if (size->width != 64 || (size->height != 64 && size->height != 32)) {
    return file_failure("Skin 64x64 veya 64x32 piksel olmalı.");
  }
  // A full decode catches files whose header is valid but whose image data is not.
  if (!image::decode_png(*bytes)) return file_failure("Skin dosyası PNG değil.");
  fs::path skin = game_root / "skin.png";
  // The whole skin.png is replaced in one step, so a failed write leaves the old skin in place.
  Status written = files::write_atomic(skin, *bytes);
  if (!written) return file_failure(written.error());
  return Json{{"success", true}, {"url", assets::local_file_url(skin)}};
}

}  // namespace commands
