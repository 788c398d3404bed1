/*
 * Registers the program as the user's handler for a URL scheme in the XDG way, and undoes it.
 * Registration writes a desktop entry into the user's applications folder and then makes that
 * entry the default for x-scheme-handler/<scheme> in mimeapps.list. When the executable's path
 * cannot stand bare in Exec, a symlink with a plain path is made under the data folder and named
 * instead. Edits to mimeapps.list are pure text functions, and files are written only when their
 * bytes change.
 */
#include "platform/url_scheme.h"

#include <cstdlib>
#include <optional>
#include <system_error>
#include <vector>

#include "common/files.h"
#include "common/text.h"
#include "platform/atomic_write.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// Headers are compared with this after trimming.
constexpr std::string_view kDefaultsSection = "[Default Applications]";

// An absolute XDG base folder from the environment, else its usual place under HOME.
fs::path xdg_base_dir(const char* variable, const char* under_home) {
  const char* value = std::getenv(variable);
  // A relative value is ignored, as XDG requires.
  if (value && fs::path(value).is_absolute()) return value;
  const char* home = std::getenv("HOME");
  // An empty path means no place was found, and callers stop.
  if (!home || !*home) return {};
  return fs::path(home) / under_home;
}

std::string desktop_entry(const UrlSchemeHandler& handler, const fs::path& program) {
  // The %u field code passes one URL; the name is escaped, while the scheme goes in unescaped.
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=" + desktop_string(text::to_valid_utf8(handler.display_name)) + "\n"
         "Exec=" + desktop_exec_value(program, "%u") + "\n"
         "Terminal=false\n"
         "NoDisplay=true\n"
         "MimeType=x-scheme-handler/" + handler.scheme + ";\n";
}

std::string_view key_of(std::string_view line) {
  std::size_t equals = line.find('=');
  // A line without '=' has an empty key, so blank and comment lines do not match a mime type.
  return equals == std::string_view::npos ? std::string_view() : text::trim_ascii(line.substr(0, equals));
}

bool is_section_header(std::string_view line) {
  std::string_view trimmed = text::trim_ascii(line);
  // Example: "  [Added Associations] " counts as a header.
  return !trimmed.empty() && trimmed.front() == '[' && trimmed.back() == ']';
}

// Writes only when the bytes differ, so registering at every start leaves the files alone.
Status write_if_changed(const fs::path& path, const std::string& content) {
  auto current = files::read_all(path);
  // A missing or unreadable file falls through to the write.
  if (current && *current == content) return ok_status();
  return files::write_atomic(path, content);
}

// A mimeapps.list kept as a link (dotfile managers) is edited where it points.
fs::path mimeapps_file(const fs::path& mimeapps) {
  std::error_code ec;
  // A plain file, or an error while checking, keeps the given path.
  if (!fs::is_symlink(mimeapps, ec)) return mimeapps;
  fs::path target = fs::canonical(mimeapps, ec);
  // A link that cannot be resolved, such as a dangling one, falls back to the link's own path.
  return ec ? mimeapps : target;
}

void remove_quietly(const fs::path& path) {
  std::error_code ec;
  fs::remove(path, ec);
}

void remove_handler_link(std::string_view handler_id) {
  const fs::path link = url_handler_link(handler_id);
  if (link.empty()) return;
  std::error_code ec;
  // Only a symlink is removed; a regular file at that path is left alone.
  if (fs::is_symlink(fs::symlink_status(link, ec))) remove_quietly(link);
  remove_quietly(link.parent_path());  // only when empty
}

// Points the handler's link at the program (replaced in one rename); nothing when it cannot be made.
std::optional<fs::path> handler_link_to(const UrlSchemeHandler& handler) {
  const fs::path link = url_handler_link(handler.handler_id);
  // The link is only useful when its own path can stand bare.
  if (link.empty() || !is_bare_exec_word(link.string())) return std::nullopt;
  std::error_code ec;
  // A missing link sets ec, so only an existing link to this executable counts as done.
  if (fs::read_symlink(link, ec) == handler.executable && !ec) return link;
  fs::create_directories(link.parent_path(), ec);
  fs::path temporary = link;
  temporary += ".new";
  // A leftover ".new" from an earlier run would make create_symlink fail.
  fs::remove(temporary, ec);
  fs::create_symlink(handler.executable, temporary, ec);
  if (!ec) fs::rename(temporary, link, ec);
  if (!ec) return link;
  // On failure the temporary link is cleaned up and the caller names the executable itself.
  remove_quietly(temporary);
  return std::nullopt;
}

// The program as the entry names it: itself when its path can stand bare, else the link to it.
fs::path handler_program(const UrlSchemeHandler& handler) {
  if (is_bare_exec_word(handler.executable.string())) {
    // A link left by an earlier registration is no longer needed.
    remove_handler_link(handler.handler_id);
    return handler.executable;
  }
  // Without a link, desktop_exec_value quotes the executable's path.
  return handler_link_to(handler).value_or(handler.executable);
}

}  // namespace

fs::path url_handler_link(std::string_view handler_id) {
  const fs::path applications = user_applications_dir();
  if (applications.empty()) return {};
  // Example: with XDG_DATA_HOME=/d and id h this gives /d/h/h, a sibling of /d/applications.
  return applications.parent_path() / std::string(handler_id) / std::string(handler_id);
}

bool is_bare_exec_word(std::string_view word) {
  // Empty text and invalid UTF-8 are rejected.
  if (word.empty() || !text::is_valid_utf8(word)) return false;
  constexpr std::string_view kPunctuation = "/._-+,:@=";
  for (char c : word) {
    const auto byte = static_cast<unsigned char>(c);
    const bool letter_or_digit =
        (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9');
    // Bytes from 0x80 up, the parts of UTF-8 characters, pass; other ASCII bytes, such as a space
    // or a quote, reject the word, so "/opt/a b/run" is not bare.
    if (!letter_or_digit && byte < 0x80 && kPunctuation.find(c) == std::string_view::npos) return false;
  }
  return true;
}

bool holds_no_settings(std::string_view mimeapps) {
  // Only blank lines and headers pass; a '#' comment line counts as a setting, and empty text
  // gives true.
  for (const std::string& line : text::split(mimeapps, '\n')) {
    if (!text::trim_ascii(line).empty() && !is_section_header(line)) return false;
  }
  return true;
}

fs::path user_applications_dir() {
  fs::path base = xdg_base_dir("XDG_DATA_HOME", ".local/share");
  return base.empty() ? base : base / "applications";
}

fs::path user_mimeapps_list() {
  fs::path base = xdg_base_dir("XDG_CONFIG_HOME", ".config");
  return base.empty() ? base : base / "mimeapps.list";
}

std::string desktop_string(std::string_view value) {
  std::string out;
  for (char c : value) {
    switch (c) {
      // Only backslash, line feed, tab and carriage return are escaped.
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

std::string desktop_exec_argument(std::string_view argument) {
  // Inside a quoted argument ", `, $ and \ take a backslash; % is doubled everywhere.
  std::string quoted = "\"";
  // Invalid UTF-8 is repaired first. Example: a"b%c becomes "a\"b%%c".
  for (char c : text::to_valid_utf8(argument)) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  return quoted + "\"";
}

std::string desktop_exec_value(const fs::path& program, std::string_view field_code) {
  // Example: /usr/bin/app with "%u" gives "/usr/bin/app %u", unquoted.
  if (is_bare_exec_word(program.string())) return program.string() + " " + std::string(field_code);
  // The string escapes come on top, so a literal backslash ends up as four.
  return desktop_string(desktop_exec_argument(program.string())) + " " + std::string(field_code);
}

std::string with_default_application(std::string_view mimeapps, std::string_view mime_type, std::string_view entry) {
  // Example: "x-scheme-handler/foo=foo.desktop;". It replaces the whole value, so other entries on
  // a matching line are dropped.
  const std::string wanted = std::string(mime_type) + "=" + std::string(entry) + ";";
  std::vector<std::string> lines = text::split(mimeapps, '\n');
  // Splitting text that ends in a line feed leaves an empty last element; dropping it keeps the
  // final line feed from doubling.
  if (!lines.empty() && lines.back().empty()) lines.pop_back();  // the final line feed

  std::vector<std::string> out;
  int defaults_sections = 0;  // a missing line goes to the end of the first one
  bool in_defaults = false;
  bool written = false;
  std::size_t defaults_end = std::string::npos;
  for (const std::string& line : lines) {
    if (is_section_header(line)) {
      in_defaults = text::trim_ascii(line) == kDefaultsSection;
      out.push_back(line);
      // Pointing just past the first defaults header puts a new line right after it when that
      // section is empty.
      if (in_defaults && ++defaults_sections == 1) defaults_end = out.size();
      continue;
    }
    // A matching key is replaced in any defaults section, not only the first.
    if (in_defaults && key_of(line) == mime_type) {
      if (!written) out.push_back(wanted);
      written = true;  // later duplicates would only confuse readers
      continue;
    }
    out.push_back(line);
    // defaults_end follows the first section's last non-blank line, so a new line goes before its
    // trailing blank lines.
    if (in_defaults && defaults_sections == 1 && !text::trim_ascii(line).empty()) defaults_end = out.size();
  }
  if (!written) {
    if (defaults_end == std::string::npos) {
      // A blank line separates the new section from text that does not already end blank.
      if (!out.empty() && !text::trim_ascii(out.back()).empty()) out.emplace_back();
      out.emplace_back(kDefaultsSection);
      defaults_end = out.size();
    }
    // Example: "[Default Applications]", "a=b;", "", "[Other]" leave defaults_end at 2, so wanted
    // goes after "a=b;" and before the blank line.
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(defaults_end), wanted);
  }
  std::string result;
  // Every line, the last included, ends with a line feed.
  for (const std::string& line : out) result += line + "\n";
  return result;
}

Status register_url_scheme(const UrlSchemeHandler& handler) {
  fs::path applications = user_applications_dir();
  fs::path mimeapps = user_mimeapps_list();
  if (applications.empty() || mimeapps.empty()) return fail("Kullanıcı klasörü bulunamadı");

  const std::string entry_name = handler.handler_id + ".desktop";
  // handler_program may create or remove the link before the entry is written.
  Status entry = write_if_changed(applications / entry_name, desktop_entry(handler, handler_program(handler)));
  // When the entry fails, the list is left untouched.
  if (!entry) return entry;

  fs::path list = mimeapps_file(mimeapps);
  // A missing or unreadable list counts as empty, so a new list holds just the defaults section
  // and this line.
  std::string current = files::read_all(list).value_or("");
  // The list is written where a linked mimeapps.list points.
  return write_if_changed(list, with_default_application(current, "x-scheme-handler/" + handler.scheme, entry_name));
}

std::string without_default_application(std::string_view mimeapps, std::string_view mime_type, std::string_view entry) {
  std::string out;
  bool in_defaults = false;
  bool changed = false;
  std::vector<std::string> lines = text::split(mimeapps, '\n');
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  for (const std::string& line : lines) {
    // A header sets the section state and is then copied unchanged by the next test.
    if (is_section_header(line)) in_defaults = text::trim_ascii(line) == kDefaultsSection;
    if (!in_defaults || is_section_header(line) || key_of(line) != mime_type) {
      out += line + "\n";
      continue;
    }
    // Other programs named on the same line keep their place.
    std::string kept;
    // Example: "x=a.desktop; h.desktop;", with h.desktop removed, becomes "x=a.desktop;".
    for (const std::string& name : text::split(line.substr(line.find('=') + 1), ';')) {
      std::string_view trimmed = text::trim_ascii(name);
      if (trimmed.empty()) continue;
      if (trimmed == entry) changed = true;
      else kept += std::string(trimmed) + ";";
    }
    // A line with no program left is dropped.
    if (!kept.empty()) out += std::string(mime_type) + "=" + kept + "\n";
  }
  // When the entry was not listed, the input comes back as is, so the file keeps its exact bytes.
  return changed ? out : std::string(mimeapps);
}

void unregister_url_scheme(std::string_view scheme, std::string_view handler_id, bool list_was_created) {
  fs::path applications = user_applications_dir();
  fs::path mimeapps = user_mimeapps_list();
  if (applications.empty() || mimeapps.empty()) return;
  const std::string entry_name = std::string(handler_id) + ".desktop";
  remove_quietly(applications / entry_name);
  remove_handler_link(handler_id);
  fs::path list = mimeapps_file(mimeapps);
  auto current = files::read_all(list);
  // Without a list there is nothing to edit.
  if (!current) return;
  const std::string left = without_default_application(*current, "x-scheme-handler/" + std::string(scheme), entry_name);
  // A link (dotfile managers) is never the file the registration made.
  std::error_code ec;
  // The file goes only if registration created it and just headers or blank lines remain; the
  // symlink check is made on the configured path, not on the resolved one.
  if (list_was_created && holds_no_settings(left) && !fs::is_symlink(mimeapps, ec)) {
    remove_quietly(mimeapps);
    return;
  }
  (void)write_if_changed(list, left);
}

}  // namespace platform
