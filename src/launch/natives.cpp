// Native libraries: extracted from their jars into the version's natives folder, guarded by a stamp.
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <system_error>

#include "common/failure_text.h"
#include "common/files.h"
#include "common/zip.h"
#include "game/version.h"
#include "launch/game_process.h"
#include "platform/atomic_write.h"

namespace game_process {

namespace {

// Kept inside the natives folder itself; dir_has_extracted_natives ignores it, so a folder holding
// only the stamp counts as empty.
constexpr const char* kStampName = ".natives_stamp";

// Reads errno, so it must run right after the failing stream or file call, before anything else
// can change errno.
std::string last_system_error() { return std::generic_category().message(errno); }

// The pointers refer into resolved.libraries and stay valid only while resolved is alive and
// unchanged.
std::vector<const version::ResolvedLibrary*> native_libraries(const version::ResolvedVersion& resolved) {
  std::vector<const version::ResolvedLibrary*> out;
  for (const auto& library : resolved.libraries) {
    if (library.is_native) out.push_back(&library);
  }
  return out;
}

std::string crc_hex(std::uint32_t crc) {
  char text[9];
  // Eight lowercase hex digits with zero padding, so 0x1a gives "0000001a".
  std::snprintf(text, sizeof text, "%08x", crc);
  return text;
}

// One line per natives jar (its path and size) and one per file inside it with its CRC-32, so a jar
// replaced by another of the same size still counts as changed. Missing jars give the size 0.
std::string compose_stamp(const std::vector<const version::ResolvedLibrary*>& natives,
                          const fs::path& libraries_dir) {
  std::vector<std::string> lines;
  for (const auto* library : natives) {
    fs::path jar = libraries_dir / library->path;
    std::error_code ec;
    auto size = fs::file_size(jar, ec);
    lines.push_back(library->path + ":" + std::to_string(ec ? 0 : size));
    auto archive = zipfile::Archive::open_file(jar);
    // A jar that cannot be opened as a zip adds only its size line.
    if (!archive) continue;
    for (std::size_t i = 0; i < archive->entry_count(); ++i) {
      auto entry = archive->entry(i);
      if (entry && !entry->is_dir) lines.push_back(library->path + "!" + entry->name + ":" + crc_hex(entry->crc));
    }
  }
  // Sorting makes the stamp independent of library and entry order, so reordering the version's
  // libraries does not force a new extraction.
  std::sort(lines.begin(), lines.end());
  std::string stamp;
  for (const auto& line : lines) {
    if (!stamp.empty()) stamp += '\n';
    stamp += line;
  }
  return stamp;
}

// Same size and same CRC-32: the file already holds the entry.
bool holds_entry(const fs::path& target, const zipfile::Entry& entry) {
  std::error_code ec;
  // A missing file, a different size or any filesystem error means the entry must be written; only
  // when all three pass is the whole file read and its CRC compared.
  if (!fs::is_regular_file(target, ec) || fs::file_size(target, ec) != entry.size || ec) return false;
  std::ifstream in(target, std::ios::binary);
  uLong crc = crc32(0L, Z_NULL, 0);
  char buffer[65536];
  // After a short final read, read() fails but gcount() still holds the bytes read, so the tail is
  // still checksummed before the loop ends.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer), static_cast<uInt>(in.gcount()));
  }
  return !in.bad() && crc == entry.crc;
}

bool excluded(const std::string& name, const std::vector<std::string>& excludes) {
  // Prefix match against the library's extract exclusions, so a prefix naming a folder skips every
  // entry under it.
  return std::any_of(excludes.begin(), excludes.end(),
                     [&](const std::string& prefix) { return name.starts_with(prefix); });
}

Status extract_entry(const zipfile::Archive& archive, std::size_t index, const zipfile::Entry& entry,
                     const fs::path& target) {
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  if (ec) return fail("Native alt klasörü hatası: " + failure_text::system_text(ec));
  // A target that already matches by size and CRC is left alone, so repeated extraction does not
  // rewrite unchanged files.
  if (holds_entry(target, entry)) return ok_status();
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  if (!out) return fail("Native dosya yazılamadı (" + target.string() + "): " + last_system_error());
  Status copied = archive.read(index, [&](const char* data, std::size_t size) {
    out.write(data, static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
  });
  // Closing flushes the buffered data, so a failed flush still shows in the stream state checked
  // after the archive result.
  out.close();
  if (!copied) return fail("Native dosya çıkarılamadı (" + target.string() + "): " + copied.error());
  if (!out) return fail("Native dosya çıkarılamadı (" + target.string() + "): " + last_system_error());
  return ok_status();
}

Status extract_jar(const version::ResolvedLibrary& library, const fs::path& jar, const fs::path& natives_dir) {
  // Opening the jar with a stream first yields an errno-based message for an unreadable jar,
  // before the zip reader gives its own error.
  if (!std::ifstream(jar, std::ios::binary)) {
    return fail("Native JAR açılamadı (" + jar.string() + "): " + last_system_error());
  }
  auto archive = zipfile::Archive::open_file(jar);
  if (!archive) return fail("Native ZIP okunamadı (" + jar.string() + "): " + archive.error());
  for (std::size_t i = 0; i < archive->entry_count(); ++i) {
    auto entry = archive->entry(i);
    if (!entry) return fail("Native ZIP girişi okunamadı: " + entry.error());
    // Directory entries are skipped because extract_entry creates each file's parent folders
    // itself.
    if (entry->is_dir || excluded(entry->name, library.extract_exclude)) continue;
    auto target = zipfile::target_path(natives_dir, entry->name);
    if (!target) continue;  // absolute or climbing out: never written
    if (Status done = extract_entry(*archive, i, *entry, *target); !done) return done;
  }
  return ok_status();
}

Status extract_natives(const std::vector<const version::ResolvedLibrary*>& natives, const fs::path& libraries_dir,
                       const fs::path& natives_dir, const GameEventSender& sender) {
  // Missing jars only send a warning line to the game output and are skipped; the first extraction
  // failure stops the whole run.
  for (const auto* library : natives) {
    fs::path jar = libraries_dir / library->path;
    std::error_code ec;
    if (!fs::is_regular_file(jar, ec)) {
      sender.send(GameEvent::Line("[Launcher] Uyarı: Native JAR bulunamadı: " + jar.string()));
      continue;
    }
    if (Status done = extract_jar(*library, jar, natives_dir); !done) return done;
  }
  return ok_status();
}

}  // namespace

// Returns true as soon as any non-directory other than the stamp is found at any depth. An
// iteration error ends the scan with false, and unreadable subfolders are skipped.
bool dir_has_extracted_natives(const fs::path& folder) {
  std::error_code ec;
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code type_ec;
    if (it->is_directory(type_ec) || type_ec) continue;
    if (it->path().filename() != kStampName) return true;
  }
  return false;
}

Status ensure_natives(const version::ResolvedVersion& resolved, const fs::path& libraries_dir,
                      const fs::path& natives_dir, const GameEventSender& sender) {
  auto natives = native_libraries(resolved);
  std::error_code ec;
  // The folder is created even for versions without natives; for those, a creation error is
  // ignored.
  fs::create_directories(natives_dir, ec);
  if (natives.empty()) return ok_status();
  if (ec) return fail("Natives klasörü oluşturulamadı (" + natives_dir.string() + "): " + failure_text::system_text(ec));
  std::string stamp = compose_stamp(natives, libraries_dir);
  fs::path stamp_file = natives_dir / kStampName;
  auto previous = files::read_all(stamp_file);
  // Extraction runs again only when the stored stamp differs or the folder holds no extracted
  // file.
  if (previous && *previous == stamp && dir_has_extracted_natives(natives_dir)) return ok_status();
  if (Status done = extract_natives(natives, libraries_dir, natives_dir, sender); !done) return done;
  (void)files::write_atomic(stamp_file, stamp);  // without it the next launch only checks again
  return ok_status();
}

}  // namespace game_process
