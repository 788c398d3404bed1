// Atomic file writes: portable, on the file-system facilities of the platform layer.
#pragma once

#include <filesystem>
#include <string_view>

#include "common/result.h"

namespace files {

namespace fs = std::filesystem;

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

}  // namespace files
