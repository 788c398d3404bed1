/*
 * Parses the setup program's command line, runs the install and uninstall flows, and wraps them
 * for a window thread or for silent use. run_install checks the folder, then goes through fixed
 * stages, reporting a message, a step and a percent before each one; it stops at the first stage
 * that fails. run_uninstall removes shortcuts, files, the record and the protocol in a set order,
 * and fails only if a file removal fails. Every flow runs inside guarded, which turns an escaping
 * exception into a failed result. The worker functions forward progress and exactly one finish
 * event through send_quietly.
 */
#include "installer.h"

#include <algorithm>
#include <exception>
#include <iostream>
#include <system_error>

#include "common/text.h"
#include "platform/command_line.h"
#include "platform/desktop_entries.h"
#include "system_integration.h"

namespace installer {

namespace {

namespace integration = system_integration;

constexpr std::string_view kShortcutDescription = "Zarno Network Resmi Minecraft Baslaticisi";

// Trimmed of white space, then of double quotes at both ends; relative folders are taken from the
// working folder now, so the flows never depend on where they are run from later.
std::optional<fs::path> folder_value(std::string_view value) {
  // Leading and trailing blanks go first, then any run of quotes at either end.
  value = text::trim(value);
  while (!value.empty() && value.front() == '"') value.remove_prefix(1);
  while (!value.empty() && value.back() == '"') value.remove_suffix(1);
  // A value made only of blanks or quotes gives no folder, and set_dir then keeps whatever folder
  // was set before.
  if (value.empty()) return std::nullopt;
  std::error_code ec;
  fs::path absolute = fs::absolute(fs::path(std::string(value)), ec);
  if (ec) return std::nullopt;
  // For example, "/opt/z/" stays "/opt/z/" after normalising; it has an empty filename and is
  // shortened to "/opt/z". The root "/" has no relative path and is kept as is.
  absolute = absolute.lexically_normal();
  if (!absolute.has_filename() && absolute.has_relative_path()) absolute = absolute.parent_path();  // "a/b/"
  return absolute;
}

// Recognises a value glued to the switch only in the exact spellings /DIR=, /dir= and --dir=.
// Unlike the separate switches, these are not lowercased before matching.
std::optional<std::string_view> joined_folder_value(std::string_view argument) {
  if (argument.size() < 5) return std::nullopt;
  if (argument.starts_with("/DIR=") || argument.starts_with("/dir=")) return argument.substr(5);
  if (argument.starts_with("--dir=")) return argument.substr(6);
  return std::nullopt;
}

// Sinks are optional. The silent flow passes none, and an empty function is simply skipped.
void report(const InstallSink& sink, std::string text, int step, int percent) {
  if (sink) sink({std::move(text), step, percent});
}

void report(const UninstallSink& sink, std::string text, int percent) {
  if (sink) sink({std::move(text), percent});
}

// Takes the summary by value and returns it with only the shortcuts actually written filled in. A
// shortcut that was asked for but whose location is unknown is skipped and left empty. One
// launcher description serves both places; only its file changes.
Result<InstallSummary> write_shortcuts(const InstallOptions& options, InstallSummary summary) {
  const fs::path& folder = options.install_dir;
  platform::DesktopShortcut launcher{.file = {},
                                     .target = summary.launcher_exe,
                                     .arguments = {},
                                     .working_dir = folder,
                                     .icon = folder / integration::kIconName,
                                     .name = "Zarno Launcher",
                                     .description = std::string(kShortcutDescription)};
  if (options.desktop_shortcut) {
    if (auto path = integration::desktop_shortcut_path()) {
      launcher.file = *path;
      // A failure writing either launcher shortcut fails the whole install.
      if (Status written = platform::write_desktop_shortcut(launcher); !written) return written.take_error();
      summary.desktop_shortcut = *path;
    }
  }
  if (options.start_menu_shortcut) {
    if (auto menu = integration::start_menu_dir()) {
      launcher.file = *menu / integration::kDesktopShortcutName;
      if (Status written = platform::write_desktop_shortcut(launcher); !written) return written.take_error();
      // Only the launcher's menu entry is recorded in the summary. Any failure writing the
      // uninstaller entry is ignored.
      summary.start_menu_shortcut = launcher.file;
      // The uninstaller names its folder: it may be started from anywhere.
      platform::DesktopShortcut uninstaller{.file = *menu / integration::kUninstallShortcutName,
                                            .target = folder / integration::kUninstallerName,
                                            .arguments = {"--uninstall", "--dir", folder.string()},
                                            .working_dir = folder,
                                            .icon = folder / integration::kIconName,
                                            .name = "Zarno Launcher Kaldir",
                                            .description = "Zarno Launcher'i Kaldir"};
      (void)platform::write_desktop_shortcut(uninstaller);
    }
  }
  return summary;
}

// Errors are swallowed, so a missing file and a failed removal look the same to the flow.
void remove_quietly(const fs::path& path) {
  std::error_code ec;
  fs::remove(path, ec);
}

// Removes the folder only when nothing is left in it; a file or link in its place stays.
void remove_folder_if_empty(const fs::path& folder) {
  std::error_code ec;
  // symlink_status does not follow links, so a link to a folder is never removed. The folder is
  // removed only when neither query set the shared error code.
  if (fs::is_directory(fs::symlink_status(folder, ec)) && fs::is_empty(folder, ec) && !ec) remove_quietly(folder);
}

// Runs a flow and turns any escaping exception into the flow's own failed result type, so flows
// returning Result and Status both always come back as values. The message includes what() when
// the exception is a std::exception.
template <class Flow>
auto guarded(Flow flow) -> decltype(flow()) {
  try {
    return flow();
  } catch (const std::exception& e) {
    return fail(std::string("Beklenmeyen hata: ") + e.what());
  } catch (...) {
    return fail("Beklenmeyen hata");
  }
}

// A failed send means the window is gone; the flow carries on and nothing escapes the thread.
void send_quietly(const EventSender& send, WorkerEvent event) {
  // The sender's own return value is ignored as well.
  try {
    (void)send(std::move(event));
  } catch (...) {
  }
}

}  // namespace

// Switches are compared after trimming and lowercasing, so /S and --Silent both count. A later
// folder replaces an earlier one. Arguments that match no switch are still tried as a joined
// folder value.
SetupOptions parse_options(const std::vector<std::string>& arguments) {
  SetupOptions options;
  auto set_dir = [&](std::string_view value) {
    if (auto folder = folder_value(value)) options.dir = std::move(folder);
  };
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string_view argument = text::trim(arguments[i]);
    std::string lower = text::to_lower_ascii(argument);
    if (lower == "/s" || lower == "-s" || lower == "/silent" || lower == "--silent" || lower == "/verysilent" ||
        lower == "--verysilent") {
      options.silent = true;
    } else if (lower == "/uninstall" || lower == "-uninstall" || lower == "--uninstall") {
      options.uninstall = true;
    } else if (lower == "/nolaunch" || lower == "--no-launch") {
      options.no_launch = true;
    } else if (lower == "/dir" || lower == "--dir") {
      // A /dir at the very end, with no value after it, is ignored.
      if (i + 1 < arguments.size()) set_dir(arguments[++i]);  // taken even when it looks like a switch
    } else if (auto value = joined_folder_value(argument)) {
      // The joined form is read from the trimmed argument, not the lowercased copy, so the folder
      // keeps its case.
      set_dir(*value);
    }
  }
  return options;
}

// Checks only the path's text; existence and write access are not tested. The refusal message
// repairs invalid UTF-8 so it can be shown.
Status check_install_dir(const fs::path& folder) {
  const std::string text = folder.string();
  auto refused = [&](std::string_view why) {
    return fail("Gecersiz kurulum klasoru (" + text::to_valid_utf8(text) + "): " + std::string(why));
  };
  if (!folder.is_absolute()) return refused("tam yol olmali");
  if (!text::is_valid_utf8(text)) return refused("gecersiz karakter kodlamasi");
  // Bytes below 0x20 and DEL are refused. Every byte of a multi-byte UTF-8 character is 0x80 or
  // above, so non-ASCII names pass.
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) return refused("kontrol karakteri iceriyor");
  }
  return ok_status();
}

// When the running program's path or size cannot be read, the total is the payload alone.
std::uintmax_t installed_size(Payload payload) {
  std::uintmax_t bytes = 0;
  for (const PayloadFile& file : payload) bytes += file.bytes.size();
  if (auto self = platform::running_executable()) {
    std::error_code ec;
    const std::uintmax_t own = fs::file_size(*self, ec);
    if (!ec) bytes += own;
  }
  return bytes;
}

std::string size_label(std::uintmax_t bytes) {
  constexpr std::uintmax_t kMebibyte = 1024 * 1024;
  // Adding half a mebibyte before dividing rounds to the nearest value. For example, 1572864 bytes
  // gives (1572864 + 524288) / 1048576 = 2, and an empty payload still shows ~1 MB.
  return "~" + std::to_string(std::max<std::uintmax_t>((bytes + kMebibyte / 2) / kMebibyte, 1)) + " MB";
}

// The step values 0 to 6 match the six rows of the window's step list, with 6 meaning all are
// done. The first failing stage returns its error, and work from earlier stages stays in place.
Result<InstallSummary> run_install(const InstallOptions& options, Payload payload, const InstallSink& sink) {
  const fs::path& folder = options.install_dir;
  // The folder is checked before any stage runs, so a refused folder changes nothing.
  if (Status usable = check_install_dir(folder); !usable) return usable.take_error();
  InstallSummary summary{.install_dir = folder,
                         .launcher_exe = folder / integration::kLauncherName,
                         .desktop_shortcut = std::nullopt,
                         .start_menu_shortcut = std::nullopt};
  const fs::path uninstaller = folder / integration::kUninstallerName;

  report(sink, "Acik Zarno Launcher penceresi kontrol ediliyor...", 0, 6);
  integration::close_running_launcher(folder);

  report(sink, "WebKitGTK web goruntuleyicisi kontrol ediliyor...", 1, 14);
  // A missing web view runtime stops the install before any file is written.
  if (auto problem = integration::webview_runtime_problem()) return fail(*problem);

  report(sink, "Zarno Launcher dosyalari cikariliyor...", 2, 28);
  if (Status extracted = integration::extract_payload(folder, payload, sink); !extracted) return extracted.take_error();

  report(sink, "Kaldirici (uninstall) hazirlaniyor...", 3, 76);
  if (Status copied = integration::copy_uninstaller(folder); !copied) return copied.take_error();

  report(sink, "Kisayollar olusturuluyor...", 4, 86);
  // summary is moved in and comes back with the shortcut paths set. Only with_shortcuts is used
  // from here on.
  auto with_shortcuts = write_shortcuts(options, std::move(summary));
  if (!with_shortcuts) return with_shortcuts.take_error();

  report(sink, "Program kaydi ve zarno:// protokolu yaziliyor...", 5, 95);
  // Failing to write the record fails the install. The URL protocol registration that follows has
  // its result ignored.
  if (Status recorded = integration::write_uninstall_entry(folder, with_shortcuts->launcher_exe, uninstaller); !recorded) {
    return recorded.take_error();
  }
  (void)integration::register_url_protocol(with_shortcuts->launcher_exe);  // the launcher writes it again at its start

  report(sink, "Kurulum basariyla tamamlandi!", 6, 100);
  return with_shortcuts;
}

// Shortcut, record and protocol removal ignore failures. Only removing the launcher or icon file
// can stop the flow, and shortcuts already removed stay removed.
Status run_uninstall(const fs::path& folder, const UninstallSink& sink) {
  report(sink, "Acik Zarno Launcher kapatiliyor...", 15);
  integration::close_running_launcher(folder);

  report(sink, "Kisayollar kaldiriliyor...", 35);
  if (auto desktop = integration::desktop_shortcut_path()) remove_quietly(*desktop);
  if (auto menu = integration::start_menu_dir()) {
    remove_quietly(*menu / integration::kDesktopShortcutName);
    remove_quietly(*menu / integration::kUninstallShortcutName);
  }

  report(sink, "Uygulama dosyalari siliniyor...", 60);
  // Only the files the install put there are removed, by name, so anything else in the folder
  // stays.
  for (std::string_view name : {integration::kLauncherName, integration::kIconName}) {
    if (Status removed = integration::remove_if_exists(folder / name); !removed) return removed;
  }

  report(sink, "Program ve protokol kaydi temizleniyor...", 82);
  const bool list_is_ours = integration::mimeapps_list_is_ours();  // read before the record goes
  integration::remove_uninstall_entry();
  integration::unregister_url_protocol(list_is_ours);

  // A running uninstaller may delete its own file here: the system keeps it until the process ends.
  report(sink, "Temizlik tamamlaniyor...", 95);
  // The uninstaller is removed last, just before the folder, so the folder can only be empty once
  // the uninstaller is gone.
  remove_quietly(folder / integration::kUninstallerName);
  remove_folder_if_empty(folder);

  report(sink, "Zarno Launcher kaldirildi.", 100);
  return ok_status();
}

// Progress reaches the window as InstallProgress events, followed by exactly one InstallFinished.
// That event carries either the flow's result or the message of a caught exception.
void install_worker(const InstallOptions& options, Payload payload, const EventSender& send) {
  auto result = guarded([&] {
    return run_install(options, payload, [&](const InstallProgress& p) { send_quietly(send, p); });
  });
  send_quietly(send, InstallFinished{std::move(result)});
}

// Same pattern as install_worker: UninstallProgress events, then exactly one UninstallFinished.
void uninstall_worker(const fs::path& folder, const EventSender& send) {
  Status result = guarded([&] {
    return run_uninstall(folder, [&](const UninstallProgress& p) { send_quietly(send, p); });
  });
  send_quietly(send, UninstallFinished{std::move(result)});
}

int run_silent(const SetupOptions& options, Payload payload) {
  if (options.uninstall) {
    // integration::uninstall_dir picks the folder from the optional /dir value. No sink is passed,
    // so no progress is reported.
    Status removed = guarded([&] { return run_uninstall(integration::uninstall_dir(options.dir)); });
    if (removed) return 0;
    std::cerr << removed.error() << "\n";
    return 1;
  }
  const fs::path folder = options.dir.value_or(integration::default_install_dir());
  // Only install_dir is set; the other InstallOptions fields keep their defaults.
  auto installed = guarded([&] { return run_install({.install_dir = folder}, payload); });
  if (!installed) {
    std::cerr << installed.error() << "\n";
    return 1;
  }
  // A failed launch does not change the exit code.
  if (!options.no_launch) (void)integration::launch_launcher(folder);
  return 0;
}

}  // namespace installer
