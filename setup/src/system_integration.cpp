/*
 * Carries out the setup program's changes to the user's system. It writes and reads a JSON
 * uninstall record under the user data folder, registers the URL scheme, chooses install folders,
 * places the payload files and the uninstaller copy, and stops or starts the launcher. Every file
 * goes through place_file, which fills a fresh ".tmp" sibling through a ContentWriter (bytes in
 * memory or a streamed copy), syncs it, sets its mode and renames it over the target. Failures
 * come back as Status with Turkish messages from reason_of, which also logs the system's detail to
 * standard error. read_record feeds both mimeapps_list_is_ours and recorded_install_location, so a
 * missing or malformed record makes both fall back.
 */
#include "system_integration.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "common/files.h"
#include "common/json.h"
#include "common/network_config.h"
#include "common/failure_text.h"
#include "common/text.h"
#include "platform/app_location.h"
#include "platform/atomic_write.h"
#include "platform/command_line.h"
#include "platform/desktop_entries.h"
#include "platform/file_dialog.h"
#include "platform/file_sync.h"
#include "platform/process.h"
#include "platform/running_processes.h"
#include "platform/shared_library.h"
#include "platform/url_scheme.h"

namespace system_integration {

namespace {

using namespace std::chrono_literals;

constexpr std::string_view kScheme = "zarno";
constexpr std::string_view kSchemeHandlerId = "zarno-url-handler";
constexpr std::string_view kDisplayName = "Zarno Launcher";
constexpr std::string_view kPublisher = "Zarno Network";
constexpr std::string_view kFolderPickerTitle = "Zarno Launcher Kurulum Klasoru Secin";
constexpr std::string_view kWebViewPackage = "libwebkit2gtk-4.1-0";

// The error_code overload never throws, so a check that itself fails (for example, no permission
// on a parent folder) counts as absent.
bool path_exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

// file_size reports an error with a special value rather than a size, so the code checks ec. A
// missing or unreadable file then adds 0 to the size estimate instead of failing the record.
std::uintmax_t size_or_zero(const fs::path& path) {
  std::error_code ec;
  std::uintmax_t size = fs::file_size(path, ec);
  return ec ? 0 : size;
}

// The user reads the reason in Turkish; the system's own words go to standard error, the setup's log.
std::string reason_of(const std::error_code& ec, const fs::path& path) {
  std::cerr << "ayrinti: " << path.string() << ": " << failure_text::technical(ec) << "\n";
  return failure_text::system_text(ec);
}

// The C stdio calls are not required to set errno, so a failing call may leave it at 0. EIO then
// keeps the result a real error, and a failure is never read as success. Callers reset errno to 0
// before each call for the same reason.
std::error_code last_error() { return std::error_code(errno != 0 ? errno : EIO, std::generic_category()); }

// Writes the content into an open file; an error code when it could not.
using ContentWriter = std::function<std::error_code(std::FILE*)>;

// Captures the view, not the bytes, so the payload's storage must outlive the writer. A short
// write is reported as an error.
ContentWriter bytes_writer(std::string_view bytes) {
  return [bytes](std::FILE* out) {
    errno = 0;
    return std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size() ? std::error_code() : last_error();
  };
}

struct ClosesFile {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// Copies a file piece by piece: a program of any size never sits in memory whole.
ContentWriter file_writer(const fs::path& source) {
  // The loop ends at the first short read, and ferror tells a read failure from end of file.
  // Example: a 100 000-byte source is read as 65 536 bytes, then 34 464 bytes; the second read is
  // short and no error is flagged, so the copy succeeds.
  return [source](std::FILE* out) {
    errno = 0;
    std::unique_ptr<std::FILE, ClosesFile> in(std::fopen(source.c_str(), "rb"));
    if (!in) return last_error();
    std::vector<char> buffer(1 << 16);
    while (true) {
      const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), in.get());
      if (got > 0 && std::fwrite(buffer.data(), 1, got, out) != got) return last_error();
      if (got < buffer.size()) return std::ferror(in.get()) != 0 ? last_error() : std::error_code();
    }
  };
}

// The old file stays whole until the new one is complete: one rename puts it in place.
struct PlaceError {
  std::string what;  // which part failed, as the payload's messages name it
  std::string reason;
};

// Returns nothing on success. On any failure the target is left as it was.
std::optional<PlaceError> place_file(const fs::path& target, const ContentWriter& write, bool executable) {
  fs::path temporary = target;
  temporary += ".tmp";
  std::error_code ec;
  // Needed because the "x" open below fails when the name already exists.
  fs::remove(temporary, ec);  // a leftover of an earlier run, or a link planted there
  // "x": never opened through a link or over a file that appeared meanwhile.
  errno = 0;
  std::FILE* out = std::fopen(temporary.c_str(), "wbx");
  if (!out) return PlaceError{"Dosya olusturulamadi", reason_of(last_error(), temporary)};
  std::error_code write_error = write(out);
  // Flushing first brings buffered write errors to light. fclose always runs, but its error counts
  // only when nothing failed before it.
  if (!write_error && std::fflush(out) != 0) write_error = last_error();
  if (std::fclose(out) != 0 && !write_error) write_error = last_error();
  if (write_error) return PlaceError{"Dosya yazilamadi", reason_of(write_error, temporary)};
  // The data must be on disk before the rename, so that the rename never puts an incomplete file
  // in place.
  if (Status synced = platform::sync_file(temporary); !synced) {
    std::cerr << "ayrinti: " << temporary.string() << ": " << synced.error() << "\n";
    return PlaceError{"Dosya yazilamadi", "dosya diske yazilamadi"};
  }
  // Executable files get rwxr-xr-x (0755); other files get rw-r--r-- (0644).
  fs::perms mode = executable ? fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec
                              : fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                    fs::perms::others_read;
  fs::permissions(temporary, mode, ec);
  // The rename runs only if the permissions were set. When either step fails, the temporary file
  // is removed.
  if (!ec) fs::rename(temporary, target, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return PlaceError{"Dosya yerlestirilemedi", reason_of(ec, target)};
  }
  return std::nullopt;
}

// Example: "Dosya yazilamadi (/home/u/Zarno Launcher/zarno-launcher): <reason>".
std::string payload_error(const PlaceError& error, const fs::path& target) {
  return error.what + " (" + target.string() + "): " + error.reason;
}

// Rejects any name that could leave folder / name outside the folder. Because any ".." is refused,
// even a name such as "a..b" is rejected.
bool is_plain_name(std::string_view name) {
  return !name.empty() && name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos &&
         name.find("..") == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

// Example with silent: {uninstaller, "--uninstall", "--silent", "--dir", folder}; without it, the
// "--silent" element is left out.
std::vector<std::string> uninstall_command(const fs::path& uninstaller, const fs::path& folder, bool silent) {
  std::vector<std::string> argv{uninstaller.string(), "--uninstall"};
  if (silent) argv.emplace_back("--silent");
  argv.insert(argv.end(), {"--dir", folder.string()});
  return argv;
}

// Starts program with its working folder and reaps it in the background.
Status start_in_folder(const fs::path& program, const fs::path& folder) {
  return platform::start_detached({program.string()}, folder);
}

}  // namespace

// --- The uninstall record and the URL scheme

fs::path uninstall_record_path() { return platform::user_data_home() / "zarno-launcher-uninstall.json"; }

// The size estimate counts only the launcher, the icon and the uninstaller. Missing ones add 0.
Status write_uninstall_entry(const fs::path& folder, const fs::path& launcher, const fs::path& uninstaller) {
  std::uintmax_t bytes = size_or_zero(launcher) + size_or_zero(folder / kIconName) + size_or_zero(uninstaller);
  OrderedJson record;
  record["DisplayName"] = kDisplayName;
  record["DisplayVersion"] = network_config::launcher_version();
  record["Publisher"] = kPublisher;
  record["DisplayIcon"] = (folder / kIconName).string();
  record["InstallLocation"] = folder.string();
  // Argument vectors: started as they are, never through a shell.
  record["UninstallString"] = uninstall_command(uninstaller, folder, false);
  record["QuietUninstallString"] = uninstall_command(uninstaller, folder, true);
  record["URLInfoAbout"] = network_config::web_origin();
  record["NoModify"] = 1;
  record["NoRepair"] = 1;
  // Rounds up: 1500 bytes gives (1500 + 1023) / 1024 = 2.
  record["EstimatedSize"] = (bytes + 1023) / 1024;  // kilobytes
  // Computed before the new record is written, so a claim made in an earlier installation's record
  // is still read and carried forward.
  record["MimeappsListCreated"] = mimeapps_list_is_ours();
  // An empty data home would make the record path relative to the working folder, so the write is
  // refused instead.
  if (platform::user_data_home().empty()) return fail("Program kaldirma kaydi yazilamadi: kullanici klasoru yok");
  Status written = files::write_atomic(uninstall_record_path(), json_io::pretty(record) + "\n");
  if (!written) return fail("Program kaldirma kaydi yazilamadi: " + written.error());
  return ok_status();
}

namespace {

// Any unreadable, unparsable or non-object record gives nothing.
std::optional<Json> read_record() {
  if (platform::user_data_home().empty()) return std::nullopt;
  auto text = files::read_all(uninstall_record_path());
  if (!text) return std::nullopt;
  auto record = json_io::parse_lenient(*text);
  if (!record || !record->is_object()) return std::nullopt;
  return record;
}

}  // namespace

// symlink_status is used so that even a dangling link at the list's path counts as present. Only a
// path with nothing there returns true at once. Otherwise the answer comes from the record, and
// its flag must be a real boolean true.
bool mimeapps_list_is_ours() {
  const fs::path list = platform::user_mimeapps_list();
  std::error_code ec;
  if (!list.empty() && !fs::exists(fs::symlink_status(list, ec))) return true;
  auto record = read_record();
  if (!record) return false;
  auto created = record->find("MimeappsListCreated");
  return created != record->end() && created->is_boolean() && created->get<bool>();
}

// A blank or relative location is ignored, so a damaged record cannot aim setup at a path relative
// to the working folder.
std::optional<fs::path> recorded_install_location() {
  auto record = read_record();
  if (!record) return std::nullopt;
  auto location = record->find("InstallLocation");
  if (location == record->end() || !location->is_string()) return std::nullopt;
  fs::path folder = location->get<std::string>();
  if (text::is_blank(folder.string()) || !folder.is_absolute()) return std::nullopt;
  return folder;
}

// Skipped without a data home, so that no relative file in the working folder is deleted. Removal
// errors are ignored.
void remove_uninstall_entry() {
  if (platform::user_data_home().empty()) return;
  std::error_code ec;
  fs::remove(uninstall_record_path(), ec);
}

Status register_url_protocol(const fs::path& launcher) {
  return platform::register_url_scheme({.scheme = std::string(kScheme),
                                        .handler_id = std::string(kSchemeHandlerId),
                                        .display_name = std::string(kDisplayName),
                                        .executable = launcher});
}

void unregister_url_protocol(bool list_is_ours) {
  platform::unregister_url_scheme(kScheme, kSchemeHandlerId, list_is_ours);
}

// --- Folders

bool has_existing_install(const fs::path& folder) { return path_exists(folder / kLauncherName); }

// The recorded folder is reused only while it still holds the launcher. The last fallback is made
// absolute against the working folder; with the error_code overload, a failure there yields an
// empty path.
fs::path default_install_dir() {
  if (auto recorded = recorded_install_location(); recorded && has_existing_install(*recorded)) return *recorded;
  fs::path data_home = platform::user_data_home();
  if (!data_home.empty()) return data_home / "Zarno Launcher";
  std::error_code ec;
  return fs::absolute("Zarno Launcher", ec);
}

// Checks differ by source: the recorded folder only has to exist, while the program's own folder
// must hold the launcher.
fs::path uninstall_dir(const std::optional<fs::path>& dir) {
  if (dir) return *dir;
  if (auto recorded = recorded_install_location(); recorded && path_exists(*recorded)) return *recorded;
  if (auto own = platform::executable_dir(); own && has_existing_install(*own)) return *own;
  return default_install_dir();
}

std::optional<fs::path> desktop_shortcut_path() {
  auto desktop = platform::user_desktop_dir();
  if (!desktop) return std::nullopt;
  return *desktop / kDesktopShortcutName;
}

std::optional<fs::path> start_menu_dir() {
  fs::path applications = platform::user_applications_dir();
  if (applications.empty()) return std::nullopt;
  return applications;
}

void pick_install_folder(const fs::path& current, std::uintptr_t owner,
                         std::function<void(std::optional<fs::path>)> chosen) {
  platform::choose_folder_detached(std::string(kFolderPickerTitle), current, owner, std::move(chosen));
}

// --- Files

Status extract_payload(const fs::path& folder, installer::Payload payload, const installer::InstallSink& sink) {
  // Creating folders that already exist is not an error.
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return fail("Kurulum klasoru olusturulamadi (" + folder.string() + "): " + reason_of(ec, folder));
  bool has_launcher = false;
  // Checked before anything is written, so a payload without the launcher leaves the folder
  // untouched.
  for (const auto& file : payload) has_launcher = has_launcher || file.name == kLauncherName;
  // An installation without its launcher would only look finished.
  if (!has_launcher) return fail("Dahili kurulum paketi okunamadi: " + std::string(kLauncherName) + " yok");

  const std::size_t count = payload.size();
  for (std::size_t i = 0; i < count; ++i) {
    const installer::PayloadFile& file = payload[i];
    // Unsafe names are skipped silently and do not stop the installation.
    if (!is_plain_name(file.name)) continue;
    // Progress runs from 30 up to 72 in all. With 3 files it reports 30 + 42/3 = 44, then 58, then
    // 72.
    if (sink) sink({std::string(file.name) + " kopyalaniyor...", 2, static_cast<int>(30 + ((i + 1) * 42) / count)});
    fs::path target = folder / file.name;
    // Only the launcher is made executable. A failure stops the loop, and files placed before it
    // stay in the folder.
    if (auto error = place_file(target, bytes_writer(file.bytes), file.name == kLauncherName)) {
      return fail(payload_error(*error, target));
    }
  }
  return ok_status();
}

Status copy_uninstaller(const fs::path& folder) {
  fs::path target = folder / kUninstallerName;
  auto failed = [&](const std::string& reason) {
    return fail(std::string(kUninstallerName) + " olusturulamadi (" + target.string() + "): " + reason);
  };
  auto self = platform::running_executable();
  if (!self) return failed("calisan program bulunamadi");
  std::error_code ec;
  // Real paths are compared, so that reaching the same file through a link or a relative path
  // still counts as the same file.
  fs::path self_real = fs::canonical(*self, ec);
  if (ec) return failed(reason_of(ec, *self));
  // When no uninstaller exists yet, canonical fails, and the copy goes ahead.
  fs::path target_real = fs::canonical(target, ec);
  if (!ec && target_real == self_real) return ok_status();  // started as this very uninstaller
  if (auto error = place_file(target, file_writer(self_real), true)) return failed(error->reason);
  return ok_status();
}

Status remove_if_exists(const fs::path& path) {
  std::error_code ec;
  // A missing file is normally no error for fs::remove. The check below also accepts a platform
  // that reports one.
  fs::remove(path, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) {
    return fail("Dosya silinemedi (" + path.string() + "): " + reason_of(ec, path));
  }
  return ok_status();
}

// --- Processes and the web view runtime

bool is_launcher_running(const fs::path& folder) { return !platform::processes_running(folder / kLauncherName).empty(); }

// The list is taken once, at entry, so launchers started later are not touched. Exited processes
// are dropped every 200 ms. The remaining ones are killed and then awaited one after another for
// up to 450 ms each, so the worst case is about 2.5 s plus 0.45 s per process.
void close_running_launcher(const fs::path& folder) {
  auto running = platform::processes_running(folder / kLauncherName);
  // A launcher that updates itself ends on its own moments after starting us.
  const auto deadline = std::chrono::steady_clock::now() + 2500ms;
  while (true) {
    std::erase_if(running, [](const auto& process) { return !process->running(); });
    if (running.empty() || std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(200ms);
  }
  for (auto& process : running) process->kill();
  for (auto& process : running) process->wait_for_exit(450ms);
}

// Loading the library is the test of whether the runtime is present. The Turkish message names
// both the library and the package, with an apt command as the example.
std::optional<std::string> webview_runtime_problem(const std::string& library) {
  if (platform::shared_library_loads(library)) return std::nullopt;
  return "WebKitGTK web goruntuleyicisi bulunamadi (" + library + "). Zarno Launcher icin '" +
         std::string(kWebViewPackage) + "' paketini kurun (ornegin: sudo apt install " + std::string(kWebViewPackage) +
         ") ve kurulumu tekrar calistirin.";
}

Status launch_launcher(const fs::path& folder) {
  fs::path launcher = folder / kLauncherName;
  // Checked first so that the error names the exact missing path rather than a start failure.
  if (!path_exists(launcher)) return fail("Baslatici bulunamadi: " + launcher.string());
  Status started = start_in_folder(launcher, folder);
  if (!started) return fail("Launcher baslatilamadi: " + started.error());
  return ok_status();
}

}  // namespace system_integration
