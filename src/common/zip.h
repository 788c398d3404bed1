// Reading zip archives (jars, resource packs, mod files).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/result.h"

namespace zipfile {

struct Entry {
  std::string name;  // as stored; never a path by itself (see target_path)
  std::uint64_t size = 0;  // uncompressed
  std::uint64_t compressed_size = 0;
  std::uint32_t crc = 0;   // CRC-32 of the content
  bool is_dir = false;  // the name ends with a slash or a backslash
  bool is_symlink = false;  // a Unix symbolic link (its content is the link's target)
};

// Receives the content piece by piece; returning false stops the copy.
using Sink = std::function<bool(const char* data, std::size_t size)>;

class Archive {
 public:
  // Errors: the zip library's own text.
  static Result<Archive> open_file(const std::filesystem::path& path);
  static Result<Archive> open_buffer(std::string bytes);

  Archive(Archive&&) noexcept;
  Archive& operator=(Archive&&) noexcept;
  ~Archive();

  std::size_t entry_count() const;
  Result<Entry> entry(std::size_t index) const;
  // Streams one entry's content into sink; an error when reading fails or the sink refuses.
  Status read(std::size_t index, const Sink& sink) const;
  Result<std::string> read_all(std::size_t index) const;

 private:
  struct Impl;
  explicit Archive(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

bool is_zip_file(const std::filesystem::path& path);
bool is_zip_buffer(std::string_view bytes);

// Where an entry lands below base. A backslash separates like "/" (as Windows archivers write) and a "." segment
// is nothing; the name then goes through files::safe_join, so one that is absolute or climbs out with
// ".." has no place and it can never leave base.
Result<std::filesystem::path> target_path(const std::filesystem::path& base, std::string_view entry_name);

}  // namespace zipfile
