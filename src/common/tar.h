// Unpacking gzip-compressed tar archives (ustar, GNU long names, pax paths).
#pragma once

#include <filesystem>

#include "common/result.h"

namespace tar {

// Unpacks the archive into target (created when missing), streaming each file to disk.
// Every entry name goes through files::safe_join, nothing is written through a link, links must point
// inside target (followed link by link), and the permission bits of the archive (executables) are kept
// without set-id bits and less creation_mask (the process's umask: platform::file_creation_mask(), so
// files come out as if made here).
// Devices and FIFOs are skipped. The first bad entry ends the unpacking with an error.
Status extract_tar_gz(const std::filesystem::path& archive, const std::filesystem::path& target,
                      unsigned creation_mask);

}  // namespace tar
