// Flushing a file that was written through the standard library to the disk.
#pragma once

#include <filesystem>

#include "common/result.h"

namespace platform {

// The file's content reaches the disk before this returns (so a rename after it never leaves an
// empty file behind a power cut). Error: the system's text.
Status sync_file(const std::filesystem::path& path);

}  // namespace platform
