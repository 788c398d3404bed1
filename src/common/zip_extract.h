// Unpacking zip archives into a folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "common/result.h"

namespace zipfile {

namespace fs = std::filesystem;

struct ExtractLimits {
  std::uint64_t max_total_bytes = std::uint64_t{4} << 30;  // uncompressed, all entries together
  std::size_t max_entries = 100'000;
  // An entry, and the archive as a whole, may unpack to at most this many times its packed size; sizes
  // up to ratio_free_bytes are let through, as small files of repeated text pack far better.
  std::uint64_t max_ratio = 100;
  std::uint64_t ratio_free_bytes = std::uint64_t{1} << 20;
};

// Unpacks a zip into target. Entry names that would leave target are skipped; an archive holding a
// symbolic link, or more than the limits allow, is refused before anything is written, and an entry
// that unpacks to more than it declared stops the extraction. Errors are Turkish; an archive the zip
// library cannot read (not a zip, an entry failing its CRC) is said to be damaged, and the library's own
// text goes to the technical log (failure_text).
Status extract_zip_to_dir(const fs::path& zip_file, const fs::path& target, const ExtractLimits& limits = {});

}  // namespace zipfile
