#include "commands/file_downloads.h"

#include <system_error>

#include "commands/instance_mods.h"
#include "commands/modrinth_mods.h"
#include "commands/pack_placement.h"
#include "common/failure_text.h"
#include "common/files.h"
#include "common/text.h"
#include "common/zip_extract.h"
#include "core/config.h"
#include "game/download.h"
#include "platform/file_system.h"
#include "services/http_url.h"
#include "services/zarno_api_http.h"

namespace commands {

namespace {

Json download_failure(const std::string& text) { return Json{{"success", false}, {"error", text}}; }

// Where a plain download ends up; packs are unpacked instead.
std::string_view folder_for_type(std::string_view type) {
  if (type == "resourcepack") return "resourcepacks";
  if (type == "shader") return "shaderpacks";
  return "mods";
}

// Streams a 2xx answer into file (never whole in memory); nothing is left there on failure.
Status fetch_to(const std::string& url, const fs::path& file) {
  auto client = zarno_api::http_client(120);
  if (!client) return client.take_error();
  return download::download_single(*client, {url, file, file.filename().string(), std::nullopt}, false);
}

// Mods, packs and Modrinth modpacks come from the Modrinth store; only a plain zip modpack may come
// from another http(s) address.
Status check_address(const std::string& url, std::string_view type) {
  if (!http::parse_url(url)) return fail("Geçersiz indirme adresi (yalnızca http ve https).");
  if (type != "modpack" && !is_allowed_modrinth_url(url)) {
    return fail("Bu dosya yalnızca Modrinth'ten https ile indirilebilir.");
  }
  return ok_status();
}

// A plain zip modpack is unpacked into a staging folder beside the download and reaches "mods" only
// when every entry came out whole and within the limits, all of it or none.
Status install_zip_modpack(const fs::path& file, const fs::path& data_root) {
  const fs::path work = file.parent_path();  // the download's own folder
  auto staging = platform::make_private_dir(work, "staging-");
  if (!staging) return staging.take_error();
  if (Status extracted = zipfile::extract_zip_to_dir(file, *staging); !extracted) return extracted;
  std::vector<PackEntry> plan = {{"mods", std::nullopt}};
  if (Status listed = add_folder_tree(plan, *staging, "mods"); !listed) return listed;
  return place_pack(plan, data_root);
}

// Puts the downloaded file where its type belongs; the answer's path on success.
Result<fs::path> put_in_place(const fs::path& file, std::string_view type, const fs::path& data_root) {
  if (type == "modpack") {
    if (Status installed = install_zip_modpack(file, data_root); !installed) return installed.take_error();
    return data_root / "mods";
  }
  if (type == "mrpack") {
    if (Status installed = install_modrinth_pack(file, data_root); !installed) return installed.take_error();
    return data_root;
  }
  const fs::path target = data_root / folder_for_type(type) / file.filename();
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  if (ec) return fail(failure_text::system_text(ec));
  if (Status placed = place_file(file, target); !placed) return placed.take_error();
  return target;
}

}  // namespace

Json handle_download_file(const std::string& url, const std::string& filename, const std::string& type) {
  auto name = safe_filename_only(filename);
  if (!name) return download_failure("Geçersiz dosya adı");
  if (Status address = check_address(url, type); !address) return download_failure(address.error());
  const fs::path data_root = config::game_root_dir();
  const fs::path scratch = data_root / "temp";
  // Every download lands in a folder of its own first: two at once never share a file, and nothing
  // half downloaded or half unpacked is ever seen in the data root's folders.
  auto own = enter_scratch(scratch, "download-");
  if (!own) return download_failure(own.error());
  auto answer = [&]() -> Json {
    auto file = files::safe_join(*own, *name);
    if (!file) return download_failure("Geçersiz dosya adı");
    if (Status fetched = fetch_to(url, *file); !fetched) return download_failure(fetched.error());
    auto placed = put_in_place(*file, type, data_root);
    if (!placed) return download_failure(placed.error());
    return Json{{"success", true}, {"path", text::to_valid_utf8(placed->string())}};
  }();
  leave_scratch(*own, scratch);
  return answer;
}

Json handle_install_custom_file(const std::string& path) {
  auto failure = [](const std::string& text) { return Json{{"success", false}, {"message", text}}; };
  const fs::path source(path);
  std::error_code ec;
  if (path.empty() || !fs::is_regular_file(source, ec)) return failure("Dosya bulunamadı");
  const std::string name = source.filename().string();
  if (name.empty() || !text::is_valid_utf8(name)) return failure("Geçersiz dosya");
  const std::string lower = text::to_lower_ascii(name);
  std::string_view folder, kind;
  if (lower.ends_with(".jar")) {
    folder = "mods";
    kind = "Mod";
  } else if (lower.ends_with(".zip")) {
    folder = "resourcepacks";
    kind = "Resource Pack";
  } else {
    return failure("Desteklenmeyen dosya türü (.jar veya .zip seçin)");
  }
  auto target = files::safe_join(config::game_root_dir() / folder, name);
  if (!target) return failure("Geçersiz dosya");
  fs::create_directories(target->parent_path(), ec);
  // Copied beside the target and renamed over it, so a link in its place is replaced, never followed.
  const fs::path part = target->parent_path() / ("." + name + ".part");
  fs::remove(part, ec);
  fs::copy_file(source, part, ec);
  Status placed = ec ? Status(fail(failure_text::system_text(ec))) : place_file(part, *target);
  if (!placed) {
    fs::remove(part, ec);
    return failure(placed.error());
  }
  return Json{{"success", true}, {"type", kind}, {"filename", name}};
}

}  // namespace commands
