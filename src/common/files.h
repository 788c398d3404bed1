// Whole-file reads and atomic writes, and the one way a foreign name becomes a path.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.h"

namespace files {

namespace fs = std::filesystem;

Result<std::string> read_all(const fs::path& path);

struct WriteOptions {
  bool private_mode = false;  // 0600: files holding tokens or passwords
  bool create_parents = true;
};

// Writes to a temporary file beside the target, flushes it and renames it over the target,
// so readers see the old or the new file, never half of one.
// Error: "Dosya yazma hatası (<path>): <reason>".
Status write_atomic(const fs::path& path, std::string_view bytes, WriteOptions options = {});

// Removes the temporary files that write_atomic left beside path in processes that ended before
// renaming them (a crash or a power cut); those of living processes are still being written.
void remove_stale_temporaries(const fs::path& path);

// Joins a relative name from outside (the page, a file, the network) under base.
// Refused: empty, absolute, drive prefixes, backslashes, NUL, "." or ".." segments.
Result<fs::path> safe_join(const fs::path& base, std::string_view relative);

// True when path lies inside base, compared component by component after canonicalisation.
bool is_within(const fs::path& base, const fs::path& path);

std::string write_error(const fs::path& path, const std::string& reason);

}  // namespace files
