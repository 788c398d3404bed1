/*
 * Finds the user's desktop and applications folders by the XDG conventions and writes launcher
 * shortcut files. The desktop lookup reads user-dirs.dirs under the config home, falls back to
 * HOME/Desktop, and gives nothing when the result is not a folder or is the home folder itself. A
 * shortcut is rendered to desktop-entry text, written atomically, then made executable.
 */
#include "platform/desktop_entries.h"

#include <cstdlib>
#include <system_error>

#include "common/files.h"
#include "common/failure_text.h"
#include "common/text.h"
#include "platform/atomic_write.h"
#include "platform/url_scheme.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

fs::path home_dir() {
  const char* home = std::getenv("HOME");
  return home && *home ? fs::path(home) : fs::path();
}

fs::path config_home() {
  const char* value = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored in favour of HOME/.config; with no HOME the result is an
  // empty path.
  if (value && fs::path(value).is_absolute()) return value;
  fs::path home = home_dir();
  return home.empty() ? home : home / ".config";
}

std::string line(std::string_view key, std::string_view value) {
  return std::string(key) + "=" + desktop_string(text::to_valid_utf8(value)) + "\n";
}

}  // namespace

fs::path user_data_home() {
  fs::path applications = user_applications_dir();
  return applications.empty() ? applications : applications.parent_path();
}

std::optional<fs::path> desktop_dir_from_user_dirs(std::string_view user_dirs, const fs::path& home) {
  // The last valid XDG_DESKTOP_DIR line wins. Only double-quoted values count: "$HOME/Desk"
  // becomes home/Desk, "$HOME" alone becomes the home folder, an absolute path is kept, and
  // anything else, such as "$HOMEX", is skipped.
  std::optional<fs::path> found;
  for (const std::string& raw : text::split(user_dirs, '\n')) {
    std::string_view entry = text::trim_ascii(raw);
    constexpr std::string_view kKey = "XDG_DESKTOP_DIR=";
    if (!entry.starts_with(kKey)) continue;
    std::string_view value = entry.substr(kKey.size());
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') continue;
    value = value.substr(1, value.size() - 2);
    if (value.starts_with("$HOME")) {
      std::string_view rest = value.substr(5);
      if (!rest.empty() && rest.front() != '/') continue;
      found = (home / std::string(rest.empty() ? "" : rest.substr(1))).lexically_normal();
    } else if (value.starts_with("/")) {
      found = fs::path(std::string(value)).lexically_normal();
    }
    // A trailing slash leaves an empty file name, so "/a/b/" is cut to "/a/b"; the root "/" has no
    // relative part and stays.
    if (found && !found->has_filename() && found->has_relative_path()) found = found->parent_path();  // "a/b/"
  }
  return found;
}

std::optional<fs::path> user_desktop_dir() {
  fs::path home = home_dir();
  if (home.empty()) return std::nullopt;
  std::optional<fs::path> desktop;
  if (fs::path base = config_home(); !base.empty()) {
    if (auto text = files::read_all(base / "user-dirs.dirs")) desktop = desktop_dir_from_user_dirs(*text, home);
  }
  if (!desktop) desktop = home / "Desktop";
  std::error_code ec;
  // A desktop that resolves to the home folder itself counts as no desktop.
  if (!fs::is_directory(*desktop, ec) || fs::equivalent(*desktop, home, ec)) return std::nullopt;
  return desktop;
}

std::string desktop_shortcut_entry(const DesktopShortcut& shortcut) {
  // Each Exec argument is quoted on its own, and line() then escapes the whole Exec value once
  // more as a desktop string.
  std::string exec = desktop_exec_argument(shortcut.target.string());
  for (const std::string& argument : shortcut.arguments) exec += " " + desktop_exec_argument(argument);
  return "[Desktop Entry]\n"
         "Type=Application\n" +
         line("Name", shortcut.name) + line("Comment", shortcut.description) + line("Exec", exec) +
         line("Path", shortcut.working_dir.string()) + line("Icon", shortcut.icon.string()) +
         "Terminal=false\n"
         "Categories=Game;\n";
}

Status write_desktop_shortcut(const DesktopShortcut& shortcut) {
  std::error_code ec;
  if (shortcut.file.has_parent_path()) {
    // Parent folders are made here, so the atomic write is told not to create them.
    fs::create_directories(shortcut.file.parent_path(), ec);
    if (ec) return fail("Kisayol klasoru olusturulamadi: " + failure_text::system_text(ec));
  }
  Status written = files::write_atomic(shortcut.file, desktop_shortcut_entry(shortcut), {.create_parents = false});
  if (!written) return fail("Kisayol kaydedilemedi (" + shortcut.file.string() + "): " + written.error());
  // The execute bits for owner, group and others are added to the mode the write left, not set in
  // its place.
  fs::permissions(shortcut.file, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                  fs::perm_options::add, ec);
  if (ec) return fail("Kisayol kaydedilemedi (" + shortcut.file.string() + "): " + failure_text::system_text(ec));
  return ok_status();
}

}  // namespace platform
