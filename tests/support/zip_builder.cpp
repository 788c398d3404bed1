#include "support/zip_builder.h"

#include <zip.h>

#include <stdexcept>

namespace testkit {

void write_zip(const std::filesystem::path& path, const std::vector<std::pair<std::string, std::string>>& entries) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  int code = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!archive) throw std::runtime_error("cannot create " + path.string());
  for (const auto& [name, content] : entries) {
    zip_int64_t added = -1;
    if (!name.empty() && name.back() == '/') {
      added = zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_UTF_8);
    } else {
      zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
      added = source ? zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_RAW) : -1;
      if (added < 0 && source) zip_source_free(source);
    }
    if (added < 0) {
      zip_discard(archive);
      throw std::runtime_error("cannot add " + name);
    }
  }
  if (zip_close(archive) != 0) {
    zip_discard(archive);
    throw std::runtime_error("cannot write " + path.string());
  }
}

}  // namespace testkit
