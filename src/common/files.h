// Whole-file reads and the one way a foreign name becomes a path (atomic writes: platform/atomic_write.h).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.h"

namespace files {

namespace fs = std::filesystem;

Result<std::string> read_all(const fs::path& path);

// Joins a relative name from outside (the page, a file, the network) under base.
// Refused: empty, absolute, drive prefixes, backslashes, NUL, "." or ".." segments.
Result<fs::path> safe_join(const fs::path& base, std::string_view relative);

// True when path lies inside base, compared component by component after canonicalisation.
bool is_within(const fs::path& base, const fs::path& path);

std::string write_error(const fs::path& path, const std::string& reason);

}  // namespace files
