// The reason of a failed system call in words for the user (Turkish) and for the log.
#pragma once

#include <string>
#include <system_error>

namespace system_reason {

// Turkish, from a table of the usual failures; any other reads "sistem hatası <number>".
std::string turkish(const std::error_code& ec);
// The system's own text with its number, e.g. "Not a directory (errno 20)", for logs only.
std::string technical(const std::error_code& ec);

}  // namespace system_reason
