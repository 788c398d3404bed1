// Writing the client pack's generated files without needless rewrites.
#pragma once

#include <filesystem>
#include <string_view>

#include "common/result.h"

namespace pack {

// Writes the whole file (atomically) unless it already holds exactly these bytes.
// True when it wrote; an unreadable old file counts as different. The folder must exist.
Result<bool> write_file_if_changed(const std::filesystem::path& path, std::string_view bytes);

}  // namespace pack
