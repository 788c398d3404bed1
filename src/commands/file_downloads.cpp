#include "commands/file_downloads.h"

#include <system_error>

#include "commands/instance_mods.h"
#include "commands/modrinth_mods.h"
#include "common/failure_text.h"
#include "common/files.h"
#include "common/text.h"
#include "core/config.h"
#include "platform/file_system.h"
#include "services/http_url.h"
#include "services/zarno_api_http.h"

namespace ipc_handlers {

namespace {

Json download_failure(const std::string& text) { return Json{{"success", false}, {"error", text}}; }

std::string_view folder_for_type(std::string_view type) {
  if (type == "resourcepack") return "resourcepacks";
  if (type == "shader") return "shaderpacks";
  if (type == "modpack" || type == "mrpack") return "temp";
  return "mods";
}

Result<std::string> fetch_body(const std::string& url) {
  auto client = zarno_api::http_client(120);
  if (!client) return client.take_error();
  auto response = client->get(url);
  if (!response) return response.take_error();
  if (!response->success()) return fail("İndirme başarısız: HTTP " + response->status_text());
  return std::move(response->body);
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

// What a downloaded modpack becomes; the answer's path on success.
Result<fs::path> unpack(const fs::path& file, std::string_view type, const fs::path& data_root) {
  if (type == "modpack") {
    if (Status extracted = extract_zip_to_dir(file, data_root / "mods"); !extracted) return extracted.take_error();
    return data_root / "mods";
  }
  if (Status installed = install_modrinth_pack(file, data_root); !installed) return installed.take_error();
  return data_root;
}

}  // namespace

Json handle_download_file(const std::string& url, const std::string& filename, const std::string& type) {
  auto name = safe_filename_only(filename);
  if (!name) return download_failure("Geçersiz dosya adı");
  if (Status address = check_address(url, type); !address) return download_failure(address.error());
  const fs::path data_root = config::game_root_dir();
  fs::path folder = data_root / folder_for_type(type);
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return download_failure(failure_text::system_text(ec));
  const bool is_pack = type == "modpack" || type == "mrpack";
  if (is_pack) {
    // A folder of its own per request: two packs at once never share a file.
    auto own = platform::make_private_dir(folder, "download-");
    if (!own) return download_failure(own.error());
    folder = *own;
  }
  auto finish = [&](Json answer) {
    if (is_pack) fs::remove_all(folder, ec);
    return answer;
  };
  auto file = files::safe_join(folder, *name);
  if (!file) return finish(download_failure("Geçersiz dosya adı"));
  auto body = fetch_body(url);
  if (!body) return finish(download_failure(body.error()));
  if (Status written = files::write_atomic(*file, *body); !written) return finish(download_failure(written.error()));
  if (!is_pack) return Json{{"success", true}, {"path", text::to_valid_utf8(file->string())}};
  auto unpacked = unpack(*file, type, data_root);
  if (!unpacked) return finish(download_failure(unpacked.error()));
  return finish(Json{{"success", true}, {"path", text::to_valid_utf8(unpacked->string())}});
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
  if (!ec) fs::rename(part, *target, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(part, ignored);
    return failure(failure_text::system_text(ec));
  }
  return Json{{"success", true}, {"type", kind}, {"filename", name}};
}

}  // namespace ipc_handlers
