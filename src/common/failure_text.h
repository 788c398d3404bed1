// Why a network or system operation failed, in the user's language: one table for the whole native
// side. The library's or the system's own text (English) goes to the debug log, never to the page.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <system_error>

namespace failure_text {

enum class Reason {
  name_not_resolved,
  connection_refused,
  unreachable,
  timed_out,
  certificate,
  secure_channel,
  connection_lost,
  no_answer,
  incomplete_answer,
  too_large,
  interrupted,
  unsupported_address,
  too_many_redirects,
  no_permission,
  read_only,
  not_found,
  not_a_folder,
  is_a_folder,
  folder_not_empty,
  name_too_long,
  too_many_links,
  other_disk,
  disk_error,
  too_many_open_files,
  out_of_memory,
  invalid_value,
  disk_full,
  already_exists,
  in_use,
  damaged_archive,
  other_network,
  other_system,
};

// The Turkish phrase, lower case, to stand after a "...: " of the caller.
std::string_view turkish(Reason reason);

// Errors of the generic and system categories (errno values); anything else is other_system.
Reason reason_of(const std::error_code& code);

// The Turkish phrase for the user; the technical text goes to the debug log beside it.
std::string describe(Reason reason, std::string_view technical);
// The same for a system error and for an errno value.
std::string system_text(const std::error_code& code);
std::string errno_text(int error);

// The system's own text with its number, e.g. "Not a directory (errno 20)", for logs and standard error.
std::string technical(const std::error_code& code);

// Where the technical texts go (the debug log, set at start-up); without one they are dropped.
void set_technical_log(std::function<void(std::string_view)> sink);

}  // namespace failure_text
