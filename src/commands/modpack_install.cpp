// Modrinth modpacks (.mrpack): the index's files for the client fetched and verified, then the overrides
// and the client's overrides, all kept to the folders a pack may change.
#include <array>
#include <system_error>
#include <vector>

#include "commands/file_downloads.h"
#include "commands/modrinth_mods.h"
#include "commands/pack_placement.h"
#include "common/digest.h"
#include "common/failure_text.h"
#include "common/files.h"
#include "common/network_config.h"
#include "common/text.h"
#include "common/zip_extract.h"
#include "platform/atomic_write.h"
#include "services/zarno_api_http.h"

namespace commands {

namespace {

constexpr std::array<std::string_view, 5> kPackPlaces = {"mods", "resourcepacks", "shaderpacks", "config",
                                                         "options.txt"};

// Applied in this order, the client's own over the shared ones.
constexpr std::array<std::string_view, 2> kOverrideFolders = {"overrides", "client-overrides"};

struct PackFile {
  std::string path;               // relative to the data root, checked
  std::vector<std::string> urls;  // Modrinth addresses, tried in order
  digest::Algorithm algorithm;
  std::string expected_hex;
};

bool is_pack_place(std::string_view first_component) {
  for (std::string_view place : kPackPlaces) {
    if (first_component == place) return true;
  }
  return false;
}

// A relative path that safe_join accepts and whose first component is one of the pack's places;
// options.txt only as itself, the folders only with something inside them.
bool is_allowed_pack_path(const std::string& path) {
  if (!files::safe_join(fs::path("/"), path)) return false;
  std::vector<std::string> parts = text::split(path, '/');
  if (!is_pack_place(parts.front())) return false;
  bool has_more = false;
  for (std::size_t i = 1; i < parts.size(); ++i) has_more = has_more || !parts[i].empty();
  return parts.front() == "options.txt" ? !has_more : has_more;
}

// A folder a pack may bring: one of its places (options.txt being a file), or below one.
bool is_allowed_pack_folder(const std::string& path) {
  if (!files::safe_join(fs::path("/"), path)) return false;
  std::string first = text::split(path, '/').front();
  return is_pack_place(first) && first != "options.txt";
}

std::optional<std::pair<digest::Algorithm, std::string>> published_hash(const Json& entry) {
  auto hashes = entry.find("hashes");
  if (hashes == entry.end() || !hashes->is_object()) return std::nullopt;
  auto hash_of = [&](const char* key, std::size_t length) -> std::optional<std::string> {
    auto found = hashes->find(key);
    if (found == hashes->end() || !found->is_string()) return std::nullopt;
    std::string hex = found->get<std::string>();
    if (!text::is_hex_of_length(hex, length)) return std::nullopt;
    return hex;
  };
  if (auto sha512 = hash_of("sha512", 128)) return std::make_pair(digest::Algorithm::Sha512, *sha512);
  if (auto sha1 = hash_of("sha1", 40)) return std::make_pair(digest::Algorithm::Sha1, *sha1);
  return std::nullopt;
}

// A file the pack marks as not wanted on the client (a server-only mod) is not installed there.
bool unsupported_on_client(const Json& entry) {
  auto env = entry.find("env");
  return env != entry.end() && env->is_object() && json_io::member_or(*env, "client", nullptr) == "unsupported";
}

// The index's files, each checked; an element without a path or an address is passed over.
Result<std::vector<PackFile>> read_index(const fs::path& index_file) {
  std::error_code ec;
  if (!fs::exists(index_file, ec)) return std::vector<PackFile>{};
  auto content = files::read_all(index_file);
  if (!content) return fail("Modpaket dizini okunamadı: " + content.error());
  auto index = json_io::parse_lenient(*content);
  if (!index) return fail("Modpaket dizini (modrinth.index.json) geçerli JSON değil.");
  std::vector<PackFile> planned;
  if (!index->is_object() || !index->contains("files")) return planned;
  const Json& entries = (*index)["files"];
  if (!entries.is_array()) return fail("Modpaket dizininde \"files\" bir liste değil.");
  for (const Json& entry : entries) {
    if (!entry.is_object() || unsupported_on_client(entry)) continue;
    auto path = entry.find("path");
    auto downloads = entry.find("downloads");
    if (path == entry.end() || !path->is_string() || downloads == entry.end() || !downloads->is_array()) continue;
    PackFile file{path->get<std::string>(), {}, digest::Algorithm::Sha512, ""};
    std::string foreign;
    for (const Json& address : *downloads) {
      if (!address.is_string()) continue;
      if (is_allowed_modrinth_url(address.get<std::string>())) file.urls.push_back(address.get<std::string>());
      else if (foreign.empty()) foreign = address.get<std::string>();
    }
    if (file.urls.empty() && foreign.empty()) continue;
    if (!is_allowed_pack_path(file.path)) {
      return fail("Modpaket izin verilmeyen bir yere dosya koymak istiyor: " + text::to_valid_utf8(file.path));
    }
    if (file.urls.empty()) {
      return fail("Modpaket dosyası Modrinth dışından indirilmek isteniyor: " + text::to_valid_utf8(foreign));
    }
    auto hash = published_hash(entry);
    if (!hash) return fail("Modpaket dosyasının özeti (sha512/sha1) eksik: " + file.path);
    file.algorithm = hash->first;
    file.expected_hex = hash->second;
    planned.push_back(std::move(file));
  }
  return planned;
}

// Adds an overrides folder's files and folders, each kept to the places a pack may change.
Status add_overrides(std::vector<PackEntry>& plan, const fs::path& overrides) {
  std::error_code ec;
  if (!fs::is_directory(overrides, ec)) return ok_status();
  const std::size_t first = plan.size();
  if (Status listed = add_folder_tree(plan, overrides, ""); !listed) return listed;
  // The files first, so that a refusal names the file rather than the folder that holds it.
  for (bool files : {true, false}) {
    for (std::size_t i = first; i < plan.size(); ++i) {
      const PackEntry& entry = plan[i];
      if (entry.source.has_value() != files) continue;
      if (files ? !is_allowed_pack_path(entry.path) : !is_allowed_pack_folder(entry.path)) {
        return fail("Modpaket izin verilmeyen bir yeri değiştirmek istiyor: " + text::to_valid_utf8(entry.path));
      }
    }
  }
  return ok_status();
}

// The file from the first of its addresses that serves it whole and matching the published digest;
// else the failure at the last address.
Result<std::string> fetch_verified(const http::Client& client, const PackFile& file) {
  Error last{file.path};
  for (const std::string& url : file.urls) {
    auto response = client.get(std::string(text::trim(url)));
    if (!response) {
      last = fail(file.path + ": " + response.error());
    } else if (!response->success()) {
      last = fail(file.path + ": HTTP " + response->status_text());
    } else if (!digest::hex_equal(digest::hex(file.algorithm, response->body), file.expected_hex)) {
      last = fail("Modpaket dosyası doğrulanamadı (özet uyuşmuyor): " + file.path);
    } else {
      return std::move(response->body);
    }
  }
  return last;
}

// Fetches every file into the staging folder; nothing reaches the data root yet.
Status fetch_files(const std::vector<PackFile>& planned, const fs::path& staging) {
  if (planned.empty()) return ok_status();
  auto client = zarno_api::http_client(60);
  if (!client) return client.take_error();
  for (std::size_t i = 0; i < planned.size(); ++i) {
    auto body = fetch_verified(*client, planned[i]);
    if (!body) return body.take_error();
    if (Status written = files::write_atomic(staging / std::to_string(i), *body); !written) return written;
  }
  return ok_status();
}

// Plans the index's files (each fetched into the staging folder under its number), then the overrides
// and the client's overrides over them, every path kept to the pack's places before anything is fetched;
// the whole plan is checked against the data root and moved into place only once every file arrived.
Status install_from(const fs::path& pack_file, const fs::path& work, const fs::path& data_root) {
  const fs::path unpacked = work / "pack";
  const fs::path staging = work / "files";
  if (Status extracted = zipfile::extract_zip_to_dir(pack_file, unpacked); !extracted) return extracted;
  auto planned = read_index(unpacked / "modrinth.index.json");
  if (!planned) return planned.take_error();
  std::vector<PackEntry> plan;
  for (std::size_t i = 0; i < planned->size(); ++i) plan.push_back({(*planned)[i].path, staging / std::to_string(i)});
  for (std::string_view folder : kOverrideFolders) {
    if (Status added = add_overrides(plan, unpacked / folder); !added) return added;
  }
  std::error_code ec;
  fs::create_directories(staging, ec);
  if (ec) return fail(failure_text::system_text(ec));
  if (Status fetched = fetch_files(*planned, staging); !fetched) return fetched;
  return place_pack(plan, data_root);
}

}  // namespace

Status install_modrinth_pack(const fs::path& pack_file, const fs::path& data_root) {
  // Each install works in a folder of its own, so two at once never see each other's files.
  const fs::path scratch = data_root / "temp_mrpack";
  auto work = enter_scratch(scratch, "pack-");
  if (!work) return work.take_error();
  Status installed = install_from(pack_file, *work, data_root);
  leave_scratch(*work, scratch);
  return installed;
}

}  // namespace commands
