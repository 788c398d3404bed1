// The self-update download: fetches the setup program, checks it, starts it and ends the launcher.
#pragma once

#include <string>
#include <string_view>

#include "common/json.h"
#include "core/app_types.h"

namespace commands {

// "start-update-download": https only, and only the setup address that a checked update manifest
// named (or the default one); one download at a time, into a private temporary folder.
// The file must be an ELF executable of at least 512 KiB and match the sha256 that the update
// manifest published for this address, if any. It is started detached with "/S" and the launcher
// exits with code 0 0.7 s later. Progress goes out as "update-progress" (0..100), each failure as
// "update-error" before the answer {"success": false, "error"}; success answers {"success": true}.
Json handle_start_update_download(const std::string& url, const EventEmitter& emit);

// The first bytes of an ELF executable or shared object (either byte order).
bool is_elf_executable(std::string_view head);

}  // namespace commands
