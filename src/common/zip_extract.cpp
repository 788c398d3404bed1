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

// Refuses, before anything is written, what the extraction could never do safely.
Status check_archive(const Archive& archive, const ExtractLimits& limits) {
  if (archive.entry_count() > limits.max_entries) return fail("Arşivde çok fazla dosya var.");
  std::uint64_t declared = 0;
  std::uint64_t packed = 0;
  for (std::size_t i = 0; i < archive.entry_count(); ++i) {
    auto entry = archive.entry(i);
    if (!entry) return entry.take_error();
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
  if (!archive) return archive.take_error();
  if (Status checked = check_archive(*archive, limits); !checked) return checked;

  std::uint64_t written = 0;  // the declared sizes may lie; the real bytes count
  for (std::size_t i = 0; i < archive->entry_count(); ++i) {
    auto entry = archive->entry(i);
    if (!entry) return entry.take_error();
    auto output = target_path(target, entry->name);
    if (!output) continue;  // absolute, drive, "..": skipped
    if (entry->is_dir) {
      fs::create_directories(*output, ec);
      continue;
    }
    fs::create_directories(output->parent_path(), ec);
    remove_link(*output);
    std::ofstream out(*output, std::ios::binary | std::ios::trunc);
    if (!out) return fail(failure_text::errno_text(errno));
    bool over_limit = false;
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
      return static_cast<bool>(out);
    });
    if (over_limit) return fail(size_limit_text());
    if (!copied) return copied;
    out.close();
    if (!out) return fail(failure_text::errno_text(errno));
  }
  return ok_status();
}

Status copy_dir_recursive(const fs::path& source, const fs::path& target) {
  std::error_code ec;
  fs::create_directories(target, ec);
  if (ec) return fail(failure_text::system_text(ec));
  fs::directory_iterator it(source, ec);
  if (ec) return fail(failure_text::system_text(ec));
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return fail(failure_text::system_text(ec));
    const fs::directory_entry& entry = *it;
    const fs::path destination = target / entry.path().filename();
    fs::file_status status = entry.symlink_status(ec);
    if (ec) return fail(failure_text::system_text(ec));
    if (fs::is_symlink(status)) continue;
    if (fs::is_directory(status)) {
      if (Status copied = copy_dir_recursive(entry.path(), destination); !copied) return copied;
      continue;
    }
    remove_link(destination);
    fs::copy_file(entry.path(), destination, fs::copy_options::overwrite_existing, ec);
    if (ec) return fail(failure_text::system_text(ec));
  }
  if (ec) return fail(failure_text::system_text(ec));
  return ok_status();
}

}  // namespace zipfile
