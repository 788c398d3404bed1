// The debug log every module writes to: one file beside the user's home, masked and size-capped.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace debug_log {

// USERPROFILE, else HOME, joined with "zarno-debug.log"; else the relative "zarno-debug.log".
std::filesystem::path path();

// One line "[YYYY-MM-DD HH:MM:SS] message\n" under a process-wide lock; never fails. Secrets in
// the message are masked and control characters escaped, so no value can forge or hide a line.
// A line that would take the log over 5,242,880 bytes rotates it first.
void info(std::string_view message);
// The same with "[ERROR] " before the message.
void error(std::string_view message);
// A log over 5,242,880 bytes becomes zarno-debug.old.log (or is emptied when renaming fails).
void rotate_if_oversized();
// Line feed, carriage return and tab as \n \r \t, other C0 controls and DEL as \xHH, C1 controls
// as \u00HH; everything else unchanged.
std::string escape_control_characters(std::string_view text);

}  // namespace debug_log
