/*
 * Installs single Modrinth jars into an instance's mods folder, checks the installed jars for
 * newer versions, and applies the chosen updates. Every download must pass
 * is_allowed_modrinth_url, then download_modrinth_archive, which keeps only a ZIP body.
 * place_downloaded_file then writes the body to a hidden part file and renames it onto the target.
 * The update check hashes each jar with SHA-1, posts all digests in one request to Modrinth's
 * version_files/update endpoint, and maps each answered digest back to its file name. Applying
 * updates reuses install_mod with the published SHA-1, and removes the old jar only once the new
 * one is placed.
 */
#include "commands/modrinth_mods.h"

#include <algorithm>
#include <map>
#include <optional>
#include <system_error>

#include "commands/instance_mods.h"
#include "common/digest.h"
#include "common/failure_text.h"
#include "common/network_config.h"
#include "common/text.h"
#include "common/zip.h"
#include "core/config.h"
#include "core/config_instances.h"
#include "core/debug_log.h"
#include "platform/file_system.h"
#include "services/zarno_api_http.h"

namespace commands {

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kJarTimeoutSecs = 90;
constexpr std::uint64_t kLookupTimeoutSecs = 25;
constexpr std::size_t kSmallestZip = 22;  // an end-of-central-directory record alone
constexpr std::string_view kLookupUserAgentVersion = "2.7.0";
constexpr std::string_view kDigestMismatch = "SHA-1 bütünlük doğrulaması başarısız";

// Failures still carry an empty "updates" list, giving the same shape as a successful answer.
Json check_failure(std::string_view error) {
  return Json{{"success", false}, {"error", error}, {"updates", Json::array()}};
}

// A non-object, a missing key and a non-string value all give an empty string, so callers treat
// them alike.
std::string text_of(const Json& object, std::string_view key) {
  if (!object.is_object()) return "";
  auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : "";
}

// The size and "PK" tests are cheap rejections before the full ZIP check; 22 bytes is the smallest
// archive that can exist.
bool is_zip_body(std::string_view body) {
  return body.size() >= kSmallestZip && body.starts_with("PK") && zipfile::is_zip_buffer(body);
}

// Surrounding spaces and ASCII case are ignored, so " Forge " becomes "forge". Any other name,
// including an empty one, is looked up as fabric.
std::string lookup_loader(const std::string& loader) {
  std::string name = text::to_lower_ascii(text::trim(loader));
  return name == "neoforge" || name == "forge" || name == "quilt" ? name : "fabric";
}

// Builds the lookup's User-Agent from the fixed version text and the web origin, in the form
// name/version (origin).
std::string lookup_user_agent() {
  return "ZarnoLauncher/" + std::string(kLookupUserAgentVersion) + " (" + std::string(network_config::web_origin()) +
         ")";
}

// The mods folder's enabled jars by digest, and every digest in listing order (repeats kept).
struct InstalledJars {
  // Jars with identical content share one digest; the later one in listing order keeps the name.
  std::map<std::string, std::string> name_by_digest;
  // Repeats stay here, so checkedCount counts jars rather than distinct contents.
  std::vector<std::string> digests;
};

InstalledJars digest_installed_jars(const fs::path& mods) {
  InstalledJars jars;
  for (const fs::directory_entry& entry : folder_entries(mods)) {
    std::error_code ec;
    // Folders and other non-regular entries are skipped. ".jar" is matched ignoring case, so
    // "Mod.JAR" counts while "mod.jar.disabled" does not.
    if (!entry.is_regular_file(ec)) continue;
    std::string name = entry_name(entry.path());
    if (!ends_with_ci(name, ".jar")) continue;
    Result<std::string> digest = sha1_file_hex(entry.path());
    // A jar whose digest cannot be computed is quietly left out of the check.
    if (!digest) continue;
    jars.name_by_digest[*digest] = name;
    jars.digests.push_back(*digest);
  }
  return jars;
}

// Returns null when the version has no non-empty "files" array. Otherwise it returns the file
// flagged primary, or the first file when none is.
const Json* chosen_file(const Json& version) {
  if (!version.is_object() || !version.contains("files") || !version["files"].is_array()) return nullptr;
  const Json& files = version["files"];
  if (files.empty()) return nullptr;
  auto primary = std::find_if(files.begin(), files.end(), [](const Json& file) {
    // Only a JSON boolean true marks the primary file; a string "true" does not.
    return file.is_object() && file.value("primary", Json()).is_boolean() && file["primary"].get<bool>();
  });
  return primary != files.end() ? &*primary : &files.front();
}

// Gives 0 when the size is missing, negative, fractional or not a number.
std::uint64_t file_size(const Json& file) {
  if (!file.is_object() || !file.contains("size")) return 0;
  const Json& size = file["size"];
  if (size.is_number_unsigned()) return size.get<std::uint64_t>();
  if (size.is_number_integer() && size.get<std::int64_t>() >= 0) return size.get<std::uint64_t>();
  return 0;
}

// One ModUpdateEntry, or nothing when the lookup's version cannot replace the installed jar.
std::optional<Json> update_entry(const std::string& digest, const std::string& current, const Json& version) {
  const Json* file = chosen_file(version);
  if (file == nullptr || !file->is_object() || !file->contains("filename") || !(*file)["filename"].is_string()) {
    return std::nullopt;
  }
  // Stays empty when the file has no sha1 text. Such an entry is later installed without an
  // integrity check.
  std::string new_sha1 = file->contains("hashes") ? text_of((*file)["hashes"], "sha1") : "";
  std::string url = text_of(*file, "url");
  std::string name = (*file)["filename"].get<std::string>();
  // An entry with no address, no name or an address outside Modrinth's bases is dropped rather
  // than offered.
  if (url.empty() || name.empty() || !is_allowed_modrinth_url(url)) return std::nullopt;
  // A new file with the installed jar's own SHA-1 (ASCII case ignored) is the same jar, so it is
  // not an update.
  if (!new_sha1.empty() && text::iequals_ascii(new_sha1, digest)) return std::nullopt;
  return Json{{"currentFilename", current},
              {"currentHash", digest},
              {"projectId", text_of(version, "project_id")},
              {"versionId", text_of(version, "id")},
              {"versionName", text_of(version, "name")},
              {"versionNumber", text_of(version, "version_number")},
              {"newFilename", name},
              {"downloadUrl", url},
              {"newSha1", new_sha1},
              {"fileSize", file_size(*file)}};
}

// Compares lower-cased names, so "alpha.jar" sorts before "Beta.jar".
bool lower_name_before(const Json& a, const Json& b) {
  return text::to_lower_ascii(a["currentFilename"].get<std::string>()) <
         text::to_lower_ascii(b["currentFilename"].get<std::string>());
}

// The install of one jar; a non-empty expected digest is checked before anything on disk changes.
Json install_mod(const std::string& instance_id, const std::string& url_text, const std::string& filename,
                 std::string_view expected_sha1) {
  // Protection is checked before any address, name or folder work.
  if (config::is_protected_instance_folder(instance_id)) {
    return failure_answer("Zarno Pack korumalı sürümdür; harici mod kurulamaz.");
  }
  const std::string url(text::trim(url_text));
  if (!is_allowed_modrinth_url(url)) {
    return failure_answer("Güvenlik nedeniyle yalnızca Modrinth (HTTPS) mod indirmelerine izin verilir.");
  }
  // The placed file uses the cleaned name returned here, not the raw filename. An empty optional
  // ends the install.
  std::optional<std::string> name = safe_filename_only(filename);
  if (!name) return failure_answer("Geçersiz mod dosya adı.");
  if (!ends_with_ci(*name, ".jar")) return failure_answer("Yalnızca .jar mod dosyaları kurulabilir.");
  const fs::path mods = instance_mods_dir(instance_id);
  std::error_code ec;
  // The mods folder is created if missing; a failure answers with the system's error text.
  fs::create_directories(mods, ec);
  if (ec) return failure_answer(failure_text::system_text(ec));
  Result<std::string> body =
      download_modrinth_archive(url, kJarTimeoutSecs, "İndirilen dosya geçerli bir .jar arşivi değil.");
  if (!body) return failure_answer(body.error());
  // Runs before place_downloaded_file, so a body whose digest differs never reaches the folder.
  // The comparison ignores ASCII case, and an empty expected digest skips it.
  if (!expected_sha1.empty() && !text::iequals_ascii(digest::sha1_hex(*body), expected_sha1)) {
    return failure_answer(kDigestMismatch);
  }
  if (Status placed = place_downloaded_file(mods, *name, *body); !placed) return failure_answer(placed.error());
  debug_log::info("[Mods] Installed Modrinth JAR '" + *name + "' to instance '" + instance_id + "'.");
  return Json{{"success", true}, {"filename", *name}, {"path", text::to_valid_utf8((mods / *name).string())}};
}

// An update under another name leaves the old jar behind; it goes once the new one is in place.
void remove_replaced_jar(const fs::path& mods, const std::string& current, const std::string& new_name) {
  // Nothing is removed when the old name fails the name check or equals the new name, since the
  // new jar already took that name.
  std::optional<std::string> old_name = safe_filename_only(current);
  if (!old_name || *old_name == new_name) return;
  std::error_code ec;
  const fs::path old_path = mods / *old_name;
  // An old jar that is already gone, or is not a regular file, is left alone.
  if (!fs::is_regular_file(old_path, ec)) return;
  // A file system that ignores letter case may see both names as one file.
  if (fs::equivalent(old_path, mods / new_name, ec)) return;
  // A failed removal is ignored; the update still counts as applied.
  fs::remove(old_path, ec);
}

}  // namespace

// After trimming, the URL must start with one of the three bases followed directly by "/". Base +
// "/data/x.jar" passes. The bare base fails, and so does a host whose text merely begins with the
// base.
bool is_allowed_modrinth_url(std::string_view url) {
  std::string_view trimmed = text::trim(url);
  for (std::string_view base : {network_config::modrinth_cdn_base(), network_config::modrinth_api_base(),
                                network_config::modrinth_web_base()}) {
    if (trimmed.starts_with(base) && trimmed.substr(base.size()).starts_with("/")) return true;
  }
  return false;
}

Result<std::string> sha1_file_hex(const fs::path& path) { return digest::file_hex(digest::Algorithm::Sha1, path); }

// not_archive_text lets each caller choose the message shown when the body is not a ZIP.
Result<std::string> download_modrinth_archive(const std::string& url, std::uint64_t timeout_secs,
                                              std::string_view not_archive_text) {
  Result<http::Client> client = zarno_api::http_client(timeout_secs);
  if (!client) return client.take_error();
  Result<http::Response> response = client->get(url);
  if (!response) return response.take_error();
  // Statuses outside success answer with the numeric code, e.g. "HTTP 404".
  if (!response->success()) return fail("İndirme başarısız (HTTP " + std::to_string(response->status) + ")");
  if (!is_zip_body(response->body)) return fail(std::string(not_archive_text));
  return std::move(response->body);
}

Status place_downloaded_file(const fs::path& folder, const std::string& name, std::string_view body) {
  const fs::path target = folder / name;
  // The part file is hidden and sits in the same folder, e.g. ".sodium.jar.part", so the rename
  // stays within one directory.
  const fs::path part = folder / ("." + name + ".part");
  std::error_code ec;
  Status written = platform::write_file_synced(part, body, false);
  if (!written) {
    fs::remove(part, ec);
    return written;
  }
  // The rename replaces any existing file of the target name, so a reinstall overwrites the old
  // jar in one step.
  fs::rename(part, target, ec);
  if (ec) {
    // The reason is saved first, because the cleanup call below reuses ec and would overwrite it.
    std::string reason = failure_text::system_text(ec);
    fs::remove(part, ec);
    return fail(reason);
  }
  // A "name.disabled" copy is removed so the same mod is not present in both states. An error here
  // is ignored.
  fs::remove(folder / (name + ".disabled"), ec);
  return ok_status();
}

Json handle_install_instance_mod(const std::string& instance_id, const std::string& url, const std::string& filename) {
  // Plain installs pass no expected digest, so no SHA-1 check is made.
  return install_mod(instance_id, url, filename, "");
}

Json handle_check_mod_updates(const std::string& instance_id, const std::string& game_version,
                              const std::string& loader) {
  if (config::is_protected_instance_folder(instance_id)) {
    return Json{{"success", true},
                {"protected", true},
                {"message", "Zarno Pack modları otomatik yönetilir."},
                {"checkedCount", 0},
                {"updates", Json::array()}};
  }
  InstalledJars jars = digest_installed_jars(instance_mods_dir(instance_id));
  // An empty or missing mods folder answers without any network request.
  if (jars.digests.empty()) return Json{{"success", true}, {"checkedCount", 0}, {"updates", Json::array()}};

  const std::string version(text::trim(game_version));
  Json request_body{{"algorithm", "sha1"},
                    {"game_versions", version.empty() ? Json::array() : Json::array({version})},
                    {"hashes", jars.digests},
                    {"loaders", Json::array({lookup_loader(loader)})}};
  Result<http::Client> client = zarno_api::http_client(kLookupTimeoutSecs);
  if (!client) return check_failure(client.error());
  const std::string lookup_url = std::string(network_config::modrinth_api_base()) + "/v2/version_files/update";
  Result<http::Response> response =
      client->send(http::Request::post_json(lookup_url, request_body).with_header("User-Agent", lookup_user_agent()));
  if (!response) return check_failure(response.error());
  if (!response->success()) return check_failure("Modrinth API hatası (HTTP " + std::to_string(response->status) + ")");
  Result<Json> answer = response->json();
  if (!answer) return check_failure(answer.error());

  std::vector<Json> updates;
  if (answer->is_object()) {
    // Keys in the answer are digests; any digest not found among the installed jars is ignored.
    for (const auto& [digest, version_object] : answer->items()) {
      auto installed = jars.name_by_digest.find(digest);
      if (installed == jars.name_by_digest.end()) continue;
      if (auto entry = update_entry(digest, installed->second, version_object)) updates.push_back(std::move(*entry));
    }
  }
  // stable_sort keeps Modrinth's order for names that are equal after lower-casing.
  std::stable_sort(updates.begin(), updates.end(), lower_name_before);
  // checkedCount counts every hashed jar, repeats included, not just the ones with updates.
  return Json{{"success", true}, {"checkedCount", jars.digests.size()}, {"updates", updates}};
}

Json handle_apply_mod_updates(const std::string& instance_id, const std::vector<Json>& updates) {
  if (config::is_protected_instance_folder(instance_id)) {
    return failure_answer("Zarno Pack korumalı sürümdür; harici güncelleme uygulanamaz.");
  }
  const fs::path mods = instance_mods_dir(instance_id);
  std::error_code ec;
  fs::create_directories(mods, ec);
  if (ec) return failure_answer(failure_text::system_text(ec));

  Json failed = Json::array();
  int updated = 0;
  for (const Json& update : updates) {
    const std::string current = text_of(update, "currentFilename");
    const std::string new_name_text = text_of(update, "newFilename");
    const std::string url = text_of(update, "downloadUrl");
    // Each failure is reported under the installed file's name, not the new one.
    auto fail_entry = [&](std::string_view error) { failed.push_back({{"error", error}, {"filename", current}}); };

    std::optional<std::string> new_name = safe_filename_only(new_name_text);
    if (!new_name) {
      fail_entry("Geçersiz yeni dosya adı");
      continue;
    }
    // Checked here as well, so a bad entry gets this specific message before any download starts.
    if (!ends_with_ci(*new_name, ".jar") || !is_allowed_modrinth_url(url)) {
      fail_entry("Geçersiz Modrinth indirme adresi");
      continue;
    }
    // The raw new name is passed on because install_mod cleans it again and also repeats the
    // protection and address checks.
    Json installed = install_mod(instance_id, url, new_name_text, text_of(update, "newSha1"));
    // Only a JSON true under "success" counts; a missing or non-boolean value is a failure.
    if (installed.value("success", Json()) != Json(true)) {
      const Json error = installed.value("error", Json());
      fail_entry(error.is_string() ? error.get<std::string>() : "İndirme hatası");
      continue;
    }
    // Removal comes only after a successful install, so a failed download leaves the old jar in
    // use.
    remove_replaced_jar(mods, current, *new_name);
    ++updated;
  }
  // "success" is true only when nothing failed. An empty update list answers success with
  // updatedCount 0.
  return Json{{"success", failed.empty()}, {"updatedCount", updated}, {"failed", failed}};
}

}  // namespace commands
