/*
 * Wraps libzip for read-only access to ZIP archives opened from a file or from bytes in memory.
 * Archive owns a hidden Impl holding the zip_t handle and, for memory archives, the bytes it reads
 * in place; the open functions are the only way to get one. Callers then ask entry_count and pass
 * indexes from 0 to entry_count() - 1 to entry, read or read_all. Libzip errors become failure
 * text through error_text. target_path turns an entry name into a path under a base directory
 * before handing it to files::safe_join.
 */
#include "common/zip.h"

#include <zip.h>

#include <algorithm>
#include <utility>

#include "common/files.h"
#include "common/text.h"

namespace zipfile {

namespace {

std::string error_text(zip_error_t* error) {
  // The text is copied before zip_error_fini releases the error, so each zip_error_t is consumed
  // exactly once here.
  std::string text = zip_error_strerror(error);
  zip_error_fini(error);
  return text;
}

std::string error_text(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  return error_text(&error);
}

}  // namespace

struct Archive::Impl {
  zip_t* archive = nullptr;
  // The buffer source is created without ownership, so these bytes must outlive the zip_t; ~Impl
  // discards the archive before members are destroyed, which keeps that order.
  std::string buffer;  // the bytes of an archive opened from memory; zip_t reads them in place

  ~Impl() {
    if (archive) zip_discard(archive);
  }
};

Archive::Archive(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Archive::Archive(Archive&&) noexcept = default;
Archive& Archive::operator=(Archive&&) noexcept = default;
Archive::~Archive() = default;

Result<Archive> Archive::open_file(const std::filesystem::path& path) {
  int code = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  if (!archive) return fail(error_text(code));
  auto impl = std::make_unique<Impl>();
  impl->archive = archive;
  return Archive(std::move(impl));
}

Result<Archive> Archive::open_buffer(std::string bytes) {
  auto impl = std::make_unique<Impl>();
  impl->buffer = std::move(bytes);
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(impl->buffer.data(), impl->buffer.size(), 0, &error);
  if (!source) return fail(error_text(&error));
  impl->archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!impl->archive) {
    // The source is freed here because the failed open did not take it over.
    zip_source_free(source);
    return fail(error_text(&error));
  }
  zip_error_fini(&error);
  return Archive(std::move(impl));
}

std::size_t Archive::entry_count() const {
  zip_int64_t n = zip_get_num_entries(impl_->archive, 0);
  // A negative count from libzip is reported as an empty archive.
  return n < 0 ? 0 : static_cast<std::size_t>(n);
}

Result<Entry> Archive::entry(std::size_t index) const {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(impl_->archive, index, 0, &st) != 0) return fail(zip_strerror(impl_->archive));
  Entry entry;
  if (st.valid & ZIP_STAT_NAME) entry.name = st.name;
  if (st.valid & ZIP_STAT_SIZE) entry.size = st.size;
  if (st.valid & ZIP_STAT_COMP_SIZE) entry.compressed_size = st.comp_size;
  if (st.valid & ZIP_STAT_CRC) entry.crc = st.crc;
  // Directory entries are recognized only by a trailing '/' or '\'.
  entry.is_dir = !entry.name.empty() && (entry.name.back() == '/' || entry.name.back() == '\\');
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  // Only archives written on Unix keep st_mode in the high 16 bits of the external attributes;
  // entries from other systems are never marked as links.
  if (zip_file_get_external_attributes(impl_->archive, index, 0, &system, &attributes) == 0 &&
      system == ZIP_OPSYS_UNIX) {
    constexpr zip_uint32_t kFileType = 0170000, kSymlink = 0120000;  // st_mode bits, kept in the high half
    entry.is_symlink = ((attributes >> 16) & kFileType) == kSymlink;
  }
  return entry;
}

Status Archive::read(std::size_t index, const Sink& sink) const {
  zip_file_t* file = zip_fopen_index(impl_->archive, index, 0);
  if (!file) return fail(zip_strerror(impl_->archive));
  char buffer[65536];
  Status result;
  while (true) {
    zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
    if (n < 0) {
      result = fail(zip_file_strerror(file));  // also a CRC mismatch at the end of the entry
      break;
    }
    if (n == 0) break;
    // The sink returns false to stop; that ends the read with a fixed error message.
    if (!sink(buffer, static_cast<std::size_t>(n))) {
      result = fail("yazma hatası");
      break;
    }
  }
  // Reached on every path after a successful open, so the file handle is always closed.
  zip_fclose(file);
  return result;
}

Result<std::string> Archive::read_all(std::size_t index) const {
  std::string out;
  Status read_status = read(index, [&](const char* data, std::size_t size) {
    out.append(data, size);
    return true;
  });
  if (!read_status) return read_status.take_error();
  return out;
}

// Opening with ZIP_CHECKCONS means an archive that fails the consistency check also counts as not
// a zip.
bool is_zip_file(const std::filesystem::path& path) { return Archive::open_file(path).ok(); }

bool is_zip_buffer(std::string_view bytes) { return Archive::open_buffer(std::string(bytes)).ok(); }

Result<std::filesystem::path> target_path(const std::filesystem::path& base, std::string_view entry_name) {
  std::string name(entry_name);
  // Backslashes count as separators and "." segments are dropped before joining: "a\./b" becomes
  // "a/b". ".." and empty segments pass through to safe_join.
  std::replace(name.begin(), name.end(), '\\', '/');
  std::string relative;
  bool first = true;
  for (const std::string& segment : text::split(name, '/')) {
    if (segment == ".") continue;
    if (!first) relative += '/';  // a leading empty segment keeps its "/", and safe_join refuses it
    relative += segment;
    first = false;
  }
  return files::safe_join(base, relative);
}

}  // namespace zipfile
