// What the setup program does to the user's system: the uninstall record and the zarno:// scheme,
// the install folder and its files, the shortcuts, the running launcher and the web view runtime.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "payload.h"
#include "setup_types.h"

namespace system_integration {

namespace fs = std::filesystem;

inline constexpr std::string_view kLauncherName = "zarno-launcher";
inline constexpr std::string_view kIconName = "zarno-launcher.png";
inline constexpr std::string_view kUninstallerName = "uninstall";
inline constexpr std::string_view kDesktopShortcutName = "zarno-launcher.desktop";
inline constexpr std::string_view kUninstallShortcutName = "zarno-launcher-uninstall.desktop";
inline constexpr std::string_view kWebViewLibrary = "libwebkit2gtk-4.1.so.0";

// --- The uninstall record and the URL scheme

// $XDG_DATA_HOME/zarno-launcher-uninstall.json
fs::path uninstall_record_path();
// Writes the record of the installation in folder (launcher, uninstaller inside it).
// Error: "Program kaldirma kaydi yazilamadi: ...".
Status write_uninstall_entry(const fs::path& folder, const fs::path& launcher, const fs::path& uninstaller);
// True when registering zarno:// now creates the user's mimeapps.list, or an earlier installation
// recorded that it did (the uninstall then removes the file once nothing else is in it).
bool mimeapps_list_is_ours();
// The recorded folder; nothing when there is no readable record or it names no absolute folder.
std::optional<fs::path> recorded_install_location();
void remove_uninstall_entry();
// zarno:// links open the launcher (the same entry the launcher writes at each start).
Status register_url_protocol(const fs::path& launcher);
// list_is_ours: what mimeapps_list_is_ours said at the installation.
void unregister_url_protocol(bool list_is_ours);

// --- Folders

bool has_existing_install(const fs::path& folder);
// The recorded folder while it still holds the launcher, else $XDG_DATA_HOME/Zarno Launcher.
fs::path default_install_dir();
// The given folder, else the recorded one while it exists, else the running program's folder when
// it holds the launcher, else the default folder.
fs::path uninstall_dir(const std::optional<fs::path>& dir);
// Nothing when the user has no desktop folder.
std::optional<fs::path> desktop_shortcut_path();
// The applications menu's folder; nothing without a home folder.
std::optional<fs::path> start_menu_dir();
// Opens the desktop's folder chooser at current, above the window with the native id owner, and
// returns at once; chosen gets the folder, or nothing when cancelled, on the chooser's thread.
void pick_install_folder(const fs::path& current, std::uintptr_t owner,
                         std::function<void(std::optional<fs::path>)> chosen);

// --- Files

// Writes each payload file straight into folder through "<name>.tmp" and one rename.
Status extract_payload(const fs::path& folder, installer::Payload payload, const installer::InstallSink& sink);
// Copies the running program into folder as the uninstaller (nothing to do when it is that file).
Status copy_uninstaller(const fs::path& folder);
// Error: "Dosya silinemedi (<path>): ..."; a missing file is success.
Status remove_if_exists(const fs::path& path);

// --- Processes and the web view runtime

// Only processes that run this folder's launcher file count; others of the same name do not.
bool is_launcher_running(const fs::path& folder);
// Waits up to 2.5 s for the folder's launcher to end, then ends exactly those processes.
void close_running_launcher(const fs::path& folder);
// Nothing when the web view library loads, else the message naming the package to install.
std::optional<std::string> webview_runtime_problem(const std::string& library = std::string(kWebViewLibrary));
// Starts the folder's launcher in that folder without waiting.
Status launch_launcher(const fs::path& folder);

}  // namespace system_integration
