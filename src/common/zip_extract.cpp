#include "common/zip_extract.h"

#include <cerrno>
#include <fstream>
#include <system_error>

#include "common/failure_text.h"
#include "common/text.h"
#include "common/zip.h"

namespace zipfile {

namespace {

std::string size_limit_text() { return "Arşivin açılmış boyutu izin verilen sınırı aşıyor."; }

// Whether unpacking packed bytes into size bytes stays within the expansion the limits allow.
bool within_ratio(std::uint64_t size, std::uint64_t packed, const ExtractLimits& limits) {
  if (size <= limits.ratio_free_bytes) return true;
  return packed >= size / limits.max_ratio + (size % limits.max_ratio != 0);
}

std::string ratio_limit_text() { return "Arşiv olağan dışı sıkıştırılmış (sıkıştırma bombası olabilir)"; }

// The user reads the Turkish text; the zip library's own words ("CRC error", "Not a zip archive") go to
// the debug log beside it, with the archive and the entry they concern.
std::string archive_failure_text(const std::string& library_text, const fs::path& zip_file,
                                 std::string_view entry_name = {}) {
  std::string where = zip_file.string();
  if (!entry_name.empty()) where = std::string(entry_name) + " in " + where;
  return failure_text::describe(failure_text::Reason::damaged_archive, library_text + " (" + where + ")");
}

std::string entry_failure_text(std::string_view entry_name, const std::string& reason) {
  return "Arşivdeki dosya çıkarılamadı (" + text::to_valid_utf8(entry_name) + "): " + reason;
}

// Refuses, before anything is written, what the extraction could never do safely.
Status check_archive(const Archive& archive, const fs::path& zip_file, const ExtractLimits& limits) {
  if (archive.entry_count() > limits.max_entries) return fail("Arşivde çok fazla dosya var.");
  std::uint64_t declared = 0;
  std::uint64_t packed = 0;
  for (std::size_t i = 0; i < archive.entry_count(); ++i) {
    auto entry = archive.entry(i);
    if (!entry) return fail("Arşiv okunamadı: " + archive_failure_text(entry.error(), zip_file));
    if (entry->is_symlink) return fail("Arşiv sembolik bağlantı içeriyor: " + text::to_valid_utf8(entry->name));
    if (entry->size > limits.max_total_bytes - declared) return fail(size_limit_text());
    if (!within_ratio(entry->size, entry->compressed_size, limits)) {
      return fail(ratio_limit_text() + ": " + text::to_valid_utf8(entry->name));
    }
    declared += entry->size;
    packed += entry->compressed_size;
  }
  if (!within_ratio(declared, packed, limits)) return fail(ratio_limit_text() + ".");
  return ok_status();
}

// A link left where a file goes would carry the write elsewhere; the file replaces the link instead.
void remove_link(const fs::path& path) {
  std::error_code ec;
  if (fs::is_symlink(fs::symlink_status(path, ec))) fs::remove(path, ec);
}

}  // namespace

Status extract_zip_to_dir(const fs::path& zip_file, const fs::path& target, const ExtractLimits& limits) {
  std::error_code ec;
  fs::create_directories(target, ec);
  if (ec) return fail(failure_text::system_text(ec));
  auto archive = Archive::open_file(zip_file);
  if (!archive) return fail("Arşiv açılamadı: " + archive_failure_text(archive.error(), zip_file));
  if (Status checked = check_archive(*archive, zip_file, limits); !checked) return checked;

  std::uint64_t written = 0;  // the declared sizes may lie; the real bytes count
  for (std::size_t i = 0; i < archive->entry_count(); ++i) {
    auto entry = archive->entry(i);
    if (!entry) return fail("Arşiv okunamadı: " + archive_failure_text(entry.error(), zip_file));
    auto output = target_path(target, entry->name);
    if (!output) continue;  // absolute, drive, "..": skipped
    if (entry->is_dir) {
      fs::create_directories(*output, ec);
      continue;
    }
    fs::create_directories(output->parent_path(), ec);
    remove_link(*output);
    std::ofstream out(*output, std::ios::binary | std::ios::trunc);
    // Also where the archive's own entries clash ("a.jar" and "a.jar/b.txt") or a name is too long.
    if (!out) return fail(entry_failure_text(entry->name, failure_text::errno_text(errno)));
    bool over_limit = false;
    bool write_failed = false;
    std::uint64_t entry_written = 0;
    Status copied = archive->read(i, [&](const char* data, std::size_t size) {
      // The checks above trusted the declared sizes: more than an entry declared is refused.
      if (size > limits.max_total_bytes - written || size > entry->size - entry_written) {
        over_limit = true;
        return false;
      }
      written += size;
      entry_written += size;
      out.write(data, static_cast<std::streamsize>(size));
      write_failed = !out;
      return !write_failed;
    });
    if (over_limit) return fail(size_limit_text());
    if (!copied && write_failed) return copied;
    if (!copied) {
      return fail(entry_failure_text(entry->name, archive_failure_text(copied.error(), zip_file, entry->name)));
    }
    out.close();
    if (!out) return fail(entry_failure_text(entry->name, failure_text::errno_text(errno)));
  }
  return ok_status();
}

}  // namespace zipfile
