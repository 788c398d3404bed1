/*
 * Creates or overwrites a zip with libzip from in-memory entries, folder entries when a name ends
 * in "/", and marks named entries as Unix symbolic links through their external attributes. When
 * an entry cannot be added, or writing fails, the archive is discarded and a runtime_error thrown.
 */
#include "support/zip_builder.h"

#include <zip.h>

#include <algorithm>
#include <stdexcept>

namespace testkit {

void write_zip(const std::filesystem::path& path, const std::vector<std::pair<std::string, std::string>>& entries,
               const std::vector<std::string>& symlinks) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  int code = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!archive) throw std::runtime_error("cannot create " + path.string());
  for (const auto& [name, content] : entries) {
    zip_int64_t added = -1;
    if (!name.empty() && name.back() == '/') {
      added = zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_UTF_8);
    } else {
      // The final 0 keeps libzip from freeing the buffer, which it reads only at zip_close;
      // entries outlives that call.
      zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
      added = source ? zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_RAW) : -1;
      // zip_file_add takes the source over only on success, so after a failure it still has to be
      // freed here.
      if (added < 0 && source) zip_source_free(source);
    }
    if (added < 0) {
      zip_discard(archive);
      throw std::runtime_error("cannot add " + name);
    }
    if (std::find(symlinks.begin(), symlinks.end(), name) != symlinks.end()) {
      // 0120777 is the Unix symlink file type with permissions 777; the Unix mode sits in the
      // upper 16 bits of the external attributes, hence the shift by 16. added is the new entry's
      // index.
      constexpr zip_uint32_t kLinkMode = 0120777;
      zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(added), 0, ZIP_OPSYS_UNIX, kLinkMode << 16);
    }
  }
  // The whole archive is written only here; when zip_close fails the handle stays open and is
  // discarded.
  if (zip_close(archive) != 0) {
    zip_discard(archive);
    throw std::runtime_error("cannot write " + path.string());
  }
}

}  // namespace testkit
