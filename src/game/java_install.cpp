/*
 * Installs a managed Java runtime when none is found for a game version. It asks the Adoptium API
 * for the newest linux/x64 archive of the required major, streams that archive to a temporary file
 * while hashing it, unpacks it into a staging folder and renames the folder to java-<major>.
 * install_java_for_version runs these steps in that order under a per-major mutex, because the
 * temporary names (temp_java_<major>) depend only on the major. Every step reports failure as a
 * Result or Status error. Once the download has started, the temporary archive and the staging
 * folder are removed whatever the outcome.
 */
#include <cerrno>
#include <fstream>
#include <map>
#include <mutex>
#include <system_error>

#include "common/digest.h"
#include "common/failure_text.h"
#include "common/network_config.h"
#include "common/tar.h"
#include "common/text.h"
#include "game/java.h"
#include "platform/file_system.h"
#include "services/http.h"
#include "services/http_url.h"

namespace java {

namespace {

// The download address and the lowercased checksum text taken from one asset entry.
struct Archive {
  std::string link;
  std::string sha256;
};

// One installation per major at a time: a second caller waits and then finds the runtime in place.
std::mutex& install_mutex(std::uint32_t major) {
  // guard covers only the map lookup or insert. Each mutex lives in a std::map node, whose address
  // stays stable as other majors are added and nothing is ever erased, so the returned reference
  // stays valid after guard is released.
  static std::mutex guard;
  static std::map<std::uint32_t, std::mutex> per_major;
  std::lock_guard lock(guard);
  return per_major[major];
}

// Error text for a response that arrived but did not report success, with the response's status
// text appended.
std::string http_failure(const http::Response& response) {
  return "Adoptium Java indirme hatası: HTTP " + response.status_text();
}

// Gives null when object is not a JSON object or lacks key, so callers can chain lookups through
// optional members without exceptions.
const Json* member(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// Follows binary.package.link and binary.package.checksum. A missing step or a non-string value at
// either end gives nullopt, and the caller then skips the asset.
std::optional<Archive> archive_of(const Json& asset) {
  const Json* binary = member(asset, "binary");
  const Json* package = binary ? member(*binary, "package") : nullptr;
  const Json* link = package ? member(*package, "link") : nullptr;
  const Json* checksum = package ? member(*package, "checksum") : nullptr;
  if (!link || !checksum || !link->is_string() || !checksum->is_string()) return std::nullopt;
  return Archive{link->get<std::string>(), text::to_lower_ascii(checksum->get<std::string>())};
}

// The newest generally available Temurin build of that major for linux/x64 and its published SHA-256.
Result<Archive> latest_archive(const http::Client& client, std::uint32_t major, std::string_view image_type) {
  // For major 17 the caller passes "jdk", giving
  // <base>/v3/assets/latest/17/hotspot?architecture=x64&image_type=jdk&os=linux&vendor=eclipse.
  std::string url = std::string(network_config::adoptium_api_base()) + "/v3/assets/latest/" +
                    std::to_string(major) + "/hotspot?architecture=x64&image_type=" +
                    std::string(image_type) + "&os=linux&vendor=eclipse";
  auto response = client.get(url);
  if (!response) return fail("Adoptium Java indirilemedi: " + response.error());
  if (!response->success()) return fail(http_failure(*response));
  auto assets = response->json();
  // A body that is not a JSON array, or an array with no usable asset, ends in the not-found
  // failure below and not in a parse error. The first asset that passes both checks is returned
  // and later ones are ignored.
  if (assets && assets->is_array()) {
    for (const Json& asset : *assets) {
      auto archive = archive_of(asset);
      if (!archive) continue;
      auto parsed = http::parse_url(archive->link);
      // Without a digest the download could not be checked; without https its address could be swapped.
      if (parsed && parsed->scheme == "https" && text::is_hex_of_length(archive->sha256, 64)) return *archive;
    }
  }
  return fail("Adoptium Java bilgisi okunamadı: Java " + std::to_string(major) + " için arşiv bulunamadı");
}

// Streams the archive to file (never whole in memory) and checks it against the published digest.
Status download_checked(const http::Client& client, const Archive& archive, const fs::path& file) {
  // trunc overwrites a file left by an earlier interrupted attempt.
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) {
    return fail("Geçici Java dosyası oluşturulamadı: " + failure_text::errno_text(errno));
  }
  digest::Hasher hasher(digest::Algorithm::Sha256);
  bool write_failed = false;
  http::Request request = http::Request::get(archive.link);
  // The head callback returns false for a response that did not succeed. The chunk callback hashes
  // each chunk, then writes it, and returns false once a write has failed.
  request.sink = http::BodySink{
      [](const http::Response& head) { return head.success(); },
      [&](std::string_view chunk) {
        hasher.update(chunk);
        write_failed = !out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        return !write_failed;
      }};
  auto response = client.send(request);
  // Closing flushes buffered bytes, so a failed final flush shows in out's state in the check
  // below.
  out.close();
  // A write failure is reported ahead of any error from send. The response && !out case catches a
  // failure that only appeared when close flushed the stream.
  if (write_failed || (response && !out)) return fail("Java indirme yazma hatası: dosyaya yazılamadı");
  if (!response) return fail("Adoptium Java indirilemedi: " + response.error());
  if (!response->success()) return fail(http_failure(*response));
  // The digest is compared only after the whole body has been written. On a mismatch the file
  // stays on disk and the caller removes it.
  if (!digest::hex_equal(hasher.finish_hex(), archive.sha256)) {
    return fail("Adoptium Java arşivinin SHA-256 özeti yayımlanan özetle uyuşmuyor");
  }
  return ok_status();
}

// Unpacks beside the target and renames it into place, so java-<major> only ever holds a whole runtime.
Status unpack_into_place(const fs::path& archive, const fs::path& staging, const fs::path& target) {
  std::error_code ec;
  // Clears a staging folder left by an earlier attempt. Errors are kept in ec and ignored.
  fs::remove_all(staging, ec);
  if (Status unpacked = tar::extract_tar_gz(archive, staging, platform::file_creation_mask()); !unpacked) return unpacked;
  // The executable is looked for before target is touched, so an archive without one leaves an
  // existing target as it was.
  if (!find_java_exe_recursive(staging)) return fail("Java kuruldu ama " + std::string(executable_name()) + " bulunamadı");
  fs::remove_all(target, ec);  // a leftover without a runtime in it
  // rename resets ec, so only a rename failure is reported; the result of remove_all is not
  // checked on its own.
  fs::rename(staging, target, ec);
  if (ec) return fail("Hedef Java klasörü hatası: " + failure_text::system_text(ec));
  return ok_status();
}

}  // namespace

Result<fs::path> install_java_for_version(const fs::path& data_root, std::string_view version_id,
                                          std::optional<std::uint32_t> declared_major) {
  // Fast path without the lock when a usable runtime is already present.
  if (auto existing = get_auto_java_path_for_version(data_root, version_id, declared_major)) return *existing;
  const std::uint32_t major = required_java_major(version_id, declared_major);
  const fs::path java_dir = managed_java_dir(data_root);
  std::error_code ec;
  // The folder must exist before the temporary archive file is created in it.
  fs::create_directories(java_dir, ec);
  if (ec) return fail("Java klasörü oluşturulamadı: " + failure_text::system_text(ec));

  std::lock_guard lock(install_mutex(major));
  // Checked again after waiting, since another caller may have finished installing this major
  // while this one waited for the lock.
  if (auto finished = get_auto_java_path_for_version(data_root, version_id, declared_major)) return *finished;

  http::ClientSettings settings;
  settings.user_agent = network_config::user_agent();
  settings.connect_timeout = std::chrono::seconds(20);
  settings.total_timeout = std::chrono::seconds(300);
  auto client = http::build_client(settings);
  if (!client) return fail("HTTP istemcisi kurulamadı: " + client.error());
  // Major 8 asks for a "jre" image and every other major for a "jdk".
  auto archive = latest_archive(*client, major, major == 8 ? "jre" : "jdk");
  if (!archive) return archive.take_error();

  const std::string name = "temp_java_" + std::to_string(major);
  const fs::path archive_file = java_dir / (name + ".tar.gz");
  const fs::path staging = java_dir / name;
  Status installed = download_checked(*client, *archive, archive_file);
  // Unpacking runs only if the download and digest check succeeded.
  if (installed) installed = unpack_into_place(archive_file, staging, java_dir / ("java-" + std::to_string(major)));
  // Whatever happened, no half download or half unpacked folder stays behind.
  fs::remove(archive_file, ec);
  fs::remove_all(staging, ec);
  if (!installed) return installed.take_error();
  // The same lookup as at the start picks the path, so the result is what later calls will also
  // find. If the lookup fails, the error names the missing executable.
  if (auto path = get_auto_java_path_for_version(data_root, version_id, declared_major)) return *path;
  return fail("Java kuruldu ama " + std::string(executable_name()) + " bulunamadı");
}

}  // namespace java
