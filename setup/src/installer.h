// The setup program's command line, silent mode and its two flows: install and uninstall.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "payload.h"
#include "setup_types.h"

namespace installer {

// The arguments without the program itself. Never fails; unknown arguments are ignored.
SetupOptions parse_options(const std::vector<std::string>& arguments);

// A folder the installation can be written to and named by faithfully: absolute, valid UTF-8,
// without control characters.
Status check_install_dir(const fs::path& folder);

// Bytes the installation takes: the payload's files and the uninstaller (a copy of this program).
std::uintmax_t installed_size(Payload payload);
// "~N MB" with N the size in mebibytes, rounded, at least 1 (the unit the installation record's
// kilobytes use).
std::string size_label(std::uintmax_t bytes);

// Brings the folder into the installed state: a first installation, a repair and an update alike.
Result<InstallSummary> run_install(const InstallOptions& options, Payload payload, const InstallSink& sink = {});
// Removes what the install put in the folder and on the desktop; the user's own files stay.
Status run_uninstall(const fs::path& folder, const UninstallSink& sink = {});

// Thread bodies for the window: progress events, then one finish event.
void install_worker(const InstallOptions& options, Payload payload, const EventSender& send);
void uninstall_worker(const fs::path& folder, const EventSender& send);

// 0 on success, 1 on failure (the reason goes to standard error).
int run_silent(const SetupOptions& options, Payload payload);

}  // namespace installer
