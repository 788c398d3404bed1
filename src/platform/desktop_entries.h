// Program shortcuts and folders of the desktop: desktop entries in the applications folder and
// on the desktop, and the user's desktop folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace platform {

// $XDG_DATA_HOME (else ~/.local/share); empty without a home folder.
std::filesystem::path user_data_home();

// The desktop folder named by user-dirs.dirs (else ~/Desktop) when it exists as a folder and
// is not the home folder itself (that is how a desktop is switched off).
std::optional<std::filesystem::path> user_desktop_dir();

// XDG_DESKTOP_DIR of a user-dirs.dirs text: "$HOME/..." or an absolute path, quoted.
std::optional<std::filesystem::path> desktop_dir_from_user_dirs(std::string_view user_dirs,
                                                                const std::filesystem::path& home);

struct DesktopShortcut {
  std::filesystem::path file;         // the .desktop file to write
  std::filesystem::path target;       // the program
  std::vector<std::string> arguments;  // each passed as one argument
  std::filesystem::path working_dir;
  std::filesystem::path icon;
  std::string name;
  std::string description;
};

// The entry's text; every path and argument reaches the program unchanged.
std::string desktop_shortcut_entry(const DesktopShortcut& shortcut);

// Creates the folder and writes the entry (executable, so desktops trust it); an existing file is
// replaced. Errors: "Kisayol klasoru olusturulamadi: ..." and "Kisayol kaydedilemedi (<file>): ...".
Status write_desktop_shortcut(const DesktopShortcut& shortcut);

}  // namespace platform
