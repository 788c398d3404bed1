// Registers a program as the current user's handler of a URL scheme (shared by the
// launcher, at every start, and the setup program).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.h"

namespace platform {

struct UrlSchemeHandler {
  std::string scheme;        // "zarno"
  std::string handler_id;    // names the handler's entry, e.g. "zarno-url-handler"
  std::string display_name;  // shown by the desktop when it asks which program to use
  std::filesystem::path executable;  // started with the link as its only argument
};

// Writes the handler's desktop entry and makes it the scheme's default in the user's
// mimeapps.list; files whose content would not change are left untouched. A program whose path
// cannot stand bare in the entry's Exec (blanks, quotes...) is named there through a link,
// $XDG_DATA_HOME/<handler_id>/<handler_id>: xdg-open on an unknown desktop splits Exec at blanks
// and takes no quotes.
Status register_url_scheme(const UrlSchemeHandler& handler);

// $XDG_DATA_HOME/applications and $XDG_CONFIG_HOME/mimeapps.list (with their usual defaults).
std::filesystem::path user_applications_dir();
std::filesystem::path user_mimeapps_list();

// The handler's link (see register_url_scheme); empty without a home folder.
std::filesystem::path url_handler_link(std::string_view handler_id);

// True when the word can stand in an Exec value unquoted: letters, digits, UTF-8 and / . _ - + , : @ =.
bool is_bare_exec_word(std::string_view word);
// The desktop entry's Exec value: the program, bare when it can be and else as one quoted
// argument, then the field code.
std::string desktop_exec_value(const std::filesystem::path& program, std::string_view field_code);
// One argument of an Exec value, quoted, before the string escapes of desktop_string.
std::string desktop_exec_argument(std::string_view argument);
// A desktop entry string value with its escapes (backslash, line feed, tab, carriage return).
std::string desktop_string(std::string_view value);

// mimeapps.list text with "<mime_type>=<entry>;" as the default; every other line is kept.
std::string with_default_application(std::string_view mimeapps, std::string_view mime_type, std::string_view entry);

// Removes the handler's desktop entry and link and the scheme's default line when it names that
// entry; every other line of mimeapps.list is kept. When list_was_created (the registration made
// the file) and nothing but section headers and blank lines is left, the file goes too. Nothing
// is reported: what cannot go stays.
void unregister_url_scheme(std::string_view scheme, std::string_view handler_id, bool list_was_created = false);

// True when the text holds nothing but section headers and blank lines.
bool holds_no_settings(std::string_view mimeapps);

// mimeapps.list text without "<mime_type>=<entry>;" in [Default Applications]; when nothing
// changes the text comes back unchanged.
std::string without_default_application(std::string_view mimeapps, std::string_view mime_type, std::string_view entry);

}  // namespace platform
