/*
 * Lists, installs, deletes and toggles the resource packs and shader packs of an instance,
 * choosing the subfolder from the page's asset type. Every type that resolves to "mods" hands
 * install, delete and toggle to the mod commands, so their checks for the protected pack apply.
 * Listing handles mods here as well. Installing a pack accepts only allowed Modrinth HTTPS URLs,
 * requires a .zip name, downloads the archive and places it in the folder.
 */
#include "commands/instance_assets.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "commands/instance_mods.h"
#include "commands/modrinth_mods.h"
#include "common/failure_text.h"
#include "common/text.h"
#include "core/config.h"
#include "core/debug_log.h"

namespace commands {

namespace {

namespace fs = std::filesystem;

// Time limit in seconds for one pack download.
constexpr std::uint64_t kPackTimeoutSecs = 120;
constexpr std::string_view kMods = "mods";

fs::path asset_dir(const std::string& instance_id, std::string_view folder) {
  return config::instance_dir(instance_id) / folder;
}

std::string_view asset_suffix(std::string_view folder) { return folder == kMods ? ".jar" : ".zip"; }

// One trailing ".disabled" is removed before the suffix check. For example, "Pack.ZIP.disabled"
// becomes "pack.zip" and is listed for ".zip", while "x.jar" is not listed in a pack folder.
bool is_listed_asset(const std::string& name, std::string_view suffix) {
  std::string lower = text::to_lower_ascii(name);
  if (lower.ends_with(".disabled")) lower.resize(lower.size() - std::string_view(".disabled").size());
  return lower.size() >= 4 && lower.ends_with(suffix);
}

}  // namespace

std::string resolve_asset_folder(std::string_view asset_type) {
  // Any type not matched below, "mod" included, falls through to "mods".
  const std::string type = text::to_lower_ascii(text::trim(asset_type));
  if (type == "pack" || type == "resourcepack" || type == "resourcepacks") return "resourcepacks";
  if (type == "shader" || type == "shaders" || type == "shaderpack" || type == "shaderpacks") return "shaderpacks";
  return std::string(kMods);
}

Json handle_get_instance_assets(const std::string& instance_id, const std::string& asset_type) {
  const std::string folder = resolve_asset_folder(asset_type);
  const std::string_view suffix = asset_suffix(folder);
  std::vector<std::string> names;
  // folder_entries returns nothing for a missing or unreadable folder, so the answer is then [].
  for (const fs::directory_entry& entry : folder_entries(asset_dir(instance_id, folder))) {
    std::error_code ec;
    // Entries that are not regular files are skipped, and so are those whose type cannot be read.
    // Unlike handle_get_installed_mods, the mods listing here also needs ".jar" before an optional
    // ".disabled".
    if (!entry.is_regular_file(ec)) continue;
    std::string name = entry_name(entry.path());
    if (is_listed_asset(name, suffix)) names.push_back(std::move(name));
  }
  // Each comparison lowercases copies of both names. The stable sort keeps names that differ only
  // in letter case in directory order.
  std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return text::to_lower_ascii(a) < text::to_lower_ascii(b);
  });
  return names;
}

Json handle_install_instance_asset(const std::string& instance_id, const std::string& asset_type,
                                   const std::string& url_text, const std::string& filename) {
  const std::string folder_name = resolve_asset_folder(asset_type);
  // Mods take the mod command's whole install path, including its own URL and name checks.
  if (folder_name == kMods) return handle_install_instance_mod(instance_id, url_text, filename);
  const std::string url(text::trim(url_text));
  // The URL is trimmed before the allow check, so surrounding spaces from the page do not cause a
  // refusal.
  if (!is_allowed_modrinth_url(url)) {
    return failure_answer("Güvenlik nedeniyle yalnızca Modrinth (HTTPS) indirmelerine izin verilir.");
  }
  // The page's name is cut to its last path component; a name with "..", a NUL or no usable
  // component is refused.
  std::optional<std::string> name = safe_filename_only(filename);
  if (!name) return failure_answer("Geçersiz dosya adı.");
  if (!ends_with_ci(*name, ".zip")) return failure_answer("Shader ve kaynak paketleri .zip formatında olmalıdır.");
  const fs::path folder = asset_dir(instance_id, folder_name);
  std::error_code ec;
  // The folder is created before the download, so a folder that cannot be made fails fast and no
  // bytes are fetched.
  fs::create_directories(folder, ec);
  if (ec) return failure_answer(failure_text::system_text(ec));
  // The third argument is this command's own failure text, used when the downloaded body is not a
  // valid .zip.
  Result<std::string> body =
      download_modrinth_archive(url, kPackTimeoutSecs, "İndirilen dosya geçerli bir .zip paketi değil.");
  if (!body) return failure_answer(body.error());
  if (Status placed = place_downloaded_file(folder, *name, *body); !placed) return failure_answer(placed.error());
  debug_log::info("[Assets] Installed Modrinth " + folder_name + " '" + *name + "' to instance '" + instance_id +
                   "'.");
  return Json{{"success", true},
              {"folder", folder_name},
              {"filename", *name},
              {"path", text::to_valid_utf8((folder / *name).string())}};
}

Json handle_delete_instance_asset(const std::string& instance_id, const std::string& asset_type,
                                  const std::string& filename) {
  const std::string folder = resolve_asset_folder(asset_type);
  if (folder == kMods) return handle_delete_mod(instance_id, filename);
  // Packs have no protected-pack check; only the mod path refuses changes to it.
  return delete_file_in(asset_dir(instance_id, folder), filename);
}

Json handle_toggle_instance_asset(const std::string& instance_id, const std::string& asset_type,
                                  const std::string& filename, bool enable) {
  const std::string folder_name = resolve_asset_folder(asset_type);
  if (folder_name == kMods) return handle_toggle_mod_state(instance_id, filename, enable);
  // The not-found text is passed in because the mod command uses a different one.
  return toggle_file_in(asset_dir(instance_id, folder_name), filename, enable, "Dosya bulunamadı");
}

}  // namespace commands
