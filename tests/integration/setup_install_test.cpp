/*
 * Runs the built setup program as a child process inside a temporary HOME with the XDG and desktop
 * variables unset, then checks what each install, update or uninstall leaves behind. The results
 * checked are the installed launcher and uninstall program, the desktop entries, the zarno URL
 * handler in mimeapps.list and the JSON uninstall record. Every child gets ZARNO_STANDIN_LOG, so
 * each launcher start appends a "started in" line that tests read back. Other tests call installer
 * and system_integration directly, covering progress events, error messages, the folder rules and
 * how a running launcher is found and stopped.
 */
#include <gtest/gtest.h>

#include <set>

#include "common/json.h"
#include "installer.h"
#include "platform/process.h"
#include "support/test_support.h"
#include "system_integration.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path kSetup = ZARNO_STANDIN_SETUP;
const fs::path kStandin = ZARNO_STANDIN_LAUNCHER;
// The stand-in launcher as the setup program carries it.
const fs::path kPayloadLauncher = ZARNO_STANDIN_PAYLOAD_LAUNCHER;

// Drops one trailing newline, then keeps what follows the last remaining newline, or the whole
// text when none is left; "a\nb\n" gives "b" and "x" gives "x".
std::string last_line(const std::string& text) {
  std::string_view rest = text;
  if (rest.ends_with('\n')) rest.remove_suffix(1);
  return std::string(rest.substr(rest.rfind('\n') == std::string_view::npos ? 0 : rest.rfind('\n') + 1));
}

// A user of our own with a desktop folder: the XDG tools see only the temporary home.
class SetupInstall : public ::testing::Test {
 protected:
  fs::path folder() const { return home / ".local/share/Zarno Launcher"; }
  fs::path applications() const { return home / ".local/share/applications"; }
  fs::path record() const { return home / ".local/share/zarno-launcher-uninstall.json"; }
  fs::path mimeapps() const { return home / ".config/mimeapps.list"; }
  fs::path launch_log() const { return home / "launches.log"; }

  // Runs a program for up to 60 seconds with the launch log variable set; if it cannot be run, a
  // failure is recorded and an empty CapturedRun is returned, so later checks fail instead of
  // reading an error.
  platform::CapturedRun run(std::vector<std::string> argv, std::optional<fs::path> working_dir = std::nullopt,
                            std::vector<std::string> env_unset = {}) {
    platform::SpawnOptions options;
    options.argv = std::move(argv);
    options.working_dir = std::move(working_dir);
    options.env_unset = std::move(env_unset);
    options.env_set = {{"ZARNO_STANDIN_LOG", launch_log().string()}};
    auto result = platform::run_captured(options, 60s);
    EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error());
    return result.ok() ? *result : platform::CapturedRun{};
  }

  platform::CapturedRun setup(std::vector<std::string> arguments, std::optional<fs::path> working_dir = std::nullopt) {
    // The setup program goes first in argv, so callers pass only its arguments.
    arguments.insert(arguments.begin(), kSetup.string());
    return run(std::move(arguments), std::move(working_dir));
  }

  void install_quietly() {
    // /S installs without a window and /nolaunch skips starting the launcher afterwards.
    platform::CapturedRun installed = setup({"/S", "/nolaunch"});
    ASSERT_EQ(installed.status.code, 0) << installed.err;
  }

  Json read_record() const { return json_io::parse_lenient(testkit::read_file(record())).value_or(Json()); }

  // Every file and folder below home, so a test can say exactly what changed.
  std::set<fs::path> tree() const {
    std::set<fs::path> out;
    // A set compares independently of directory order, so two trees are equal exactly when the
    // same paths exist.
    for (const auto& entry : fs::recursive_directory_iterator(home.path())) out.insert(entry.path());
    return out;
  }

  // Members are initialized in declaration order: home must exist before HOME points at it, and
  // the desktop folder is made last inside that home.
  testkit::TempDir home;
  testkit::ScopedEnv home_env{"HOME", home.path().string()};
  // With XDG_DATA_HOME and XDG_CONFIG_HOME unset, the tools fall back to ~/.local/share and
  // ~/.config, which the path helpers above assume.
  testkit::ScopedEnv data_env{"XDG_DATA_HOME", std::nullopt};
  testkit::ScopedEnv config_env{"XDG_CONFIG_HOME", std::nullopt};
  testkit::ScopedEnv desktop_env{"XDG_CURRENT_DESKTOP", std::nullopt};
  testkit::ScopedEnv session_env{"DESKTOP_SESSION", std::nullopt};
  // Unset, so an installed launcher exits at once instead of staying around.
  testkit::ScopedEnv stay_env{"ZARNO_STANDIN_STAY_MS", std::nullopt};
  // Creates ~/Desktop, the folder where the desktop shortcut is expected when user-dirs.dirs names
  // no other.
  bool made_desktop = fs::create_directories(home / "Desktop");
};

TEST_F(SetupInstall, SilentInstallPlacesFilesEntriesRecordAndStartsTheLauncher) {
  platform::CapturedRun installed = setup({"/S"});
  ASSERT_EQ(installed.status.code, 0) << installed.err;
  // A silent install writes nothing to stdout or stderr.
  EXPECT_EQ(installed.out + installed.err, "");

  EXPECT_EQ(testkit::read_file(folder() / "zarno-launcher"), testkit::read_file(kPayloadLauncher));
  EXPECT_EQ(testkit::read_file(folder() / "uninstall"), testkit::read_file(kSetup));
  // The launcher comes without its debug information (the stand-in's own build has some).
  auto sections = [&](const fs::path& program) { return run({"readelf", "-S", "-W", program.string()}).out; };
  // The source program has .debug_ sections and the installed copy has none, so the install strips
  // it.
  EXPECT_NE(sections(kStandin).find(".debug_"), std::string::npos);
  EXPECT_EQ(sections(folder() / "zarno-launcher").find(".debug_"), std::string::npos);
  EXPECT_EQ(testkit::read_file(folder() / "zarno-launcher.png"), testkit::read_file(testkit::source_dir() / "ui/logo.png"));
  for (const char* program : {"zarno-launcher", "uninstall"}) {
    EXPECT_NE(fs::status(folder() / program).permissions() & fs::perms::owner_exec, fs::perms::none) << program;
  }
  // No temporary file is left once the launcher is in place.
  EXPECT_FALSE(fs::exists(folder() / "zarno-launcher.tmp"));

  for (const fs::path& entry : {home / "Desktop/zarno-launcher.desktop", applications() / "zarno-launcher.desktop",
                                applications() / "zarno-launcher-uninstall.desktop",
                                applications() / "zarno-url-handler.desktop"}) {
    ASSERT_TRUE(fs::exists(entry)) << entry;
    // Each entry must pass desktop-file-validate with no output at all, not even warnings.
    platform::CapturedRun validate = run({"desktop-file-validate", entry.string()});
    EXPECT_EQ(validate.status.code, 0) << entry << validate.out << validate.err;
    EXPECT_EQ(validate.out + validate.err, "") << entry;
  }
  platform::CapturedRun query = run({"xdg-mime", "query", "default", "x-scheme-handler/zarno"});
  // The URL handler entry is registered as the default for zarno links.
  EXPECT_EQ(query.out, "zarno-url-handler.desktop\n") << query.err;
  // The folder's blank keeps the program out of Exec: a link without one stands in.
  const fs::path handler_link = home / ".local/share/zarno-url-handler/zarno-url-handler";
  const std::string handler_entry = testkit::read_file(applications() / "zarno-url-handler.desktop");
  EXPECT_NE(handler_entry.find("Exec=" + handler_link.string() + " %u\n"), std::string::npos) << handler_entry;
  // The link points at the installed launcher, so the handler runs the launcher itself.
  EXPECT_EQ(fs::read_symlink(handler_link), folder() / "zarno-launcher");

  Json rec = read_record();
  EXPECT_EQ(rec["InstallLocation"], folder().string());
  EXPECT_EQ(rec["DisplayName"], "Zarno Launcher");
  EXPECT_EQ(rec["DisplayVersion"], "2.7.3");
  // The quiet uninstall command is stored as an argument array, so a folder name with a blank
  // needs no quoting.
  EXPECT_EQ(rec["QuietUninstallString"],
            Json::array({(folder() / "uninstall").string(), "--uninstall", "--silent", "--dir", folder().string()}));

  // The launcher was started in its folder.
  testkit::wait_until([&] { return fs::exists(launch_log()); });
  EXPECT_EQ(testkit::read_file(launch_log()), "started in " + folder().string() + "\n");

  // A link opened on a desktop xdg-open does not know starts the installed launcher.
  EXPECT_EQ(run({"xdg-open", "zarno://join/play.example"}, home.path()).status.code, 0);
  // Opened from home, the handler starts the launcher in the caller's working folder, which adds a
  // second line.
  EXPECT_EQ(testkit::read_file(launch_log()),
            "started in " + folder().string() + "\nstarted in " + home.path().string() + "\n");
}

// A mimeapps.list the install created goes away on uninstall only if nothing but the zarno line
// remains in it.
TEST_F(SetupInstall, UninstallRemovesTheMimeappsListItMadeOnlyWhenNothingElseIsInIt) {
  install_quietly();
  ASSERT_TRUE(fs::exists(mimeapps()));
  install_quietly();  // an update: the list is still the installation's
  ASSERT_EQ(setup({"/S", "/uninstall"}).status.code, 0);
  EXPECT_FALSE(fs::exists(mimeapps()));
  EXPECT_FALSE(fs::exists(home / ".local/share/zarno-url-handler"));

  // Something of the user's came into it meanwhile: it stays, with that.
  install_quietly();
  // An added user line keeps the file; uninstall removes only the zarno line and leaves the header
  // and the user line.
  testkit::write_file(mimeapps(), testkit::read_file(mimeapps()) + "text/html=firefox.desktop;\n");
  ASSERT_EQ(setup({"/S", "/uninstall"}).status.code, 0);
  EXPECT_EQ(testkit::read_file(mimeapps()), "[Default Applications]\ntext/html=firefox.desktop;\n");

  // The user's own list, even left empty, stays.
  testkit::write_file(mimeapps(), "[Default Applications]\n");
  install_quietly();
  ASSERT_EQ(setup({"/S", "/uninstall"}).status.code, 0);
  EXPECT_EQ(testkit::read_file(mimeapps()), "[Default Applications]\n");
}

// Without DISPLAY and WAYLAND_DISPLAY, both the windowed install and --uninstall exit with code 1
// and point to /S on stderr, and nothing under home changes.
TEST_F(SetupInstall, WithoutADisplayOnlySilentModeRuns) {
  const std::set<fs::path> before = tree();
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{}, {"--uninstall"}}) {
    std::vector<std::string> argv{kSetup.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    platform::CapturedRun run_without = run(argv, std::nullopt, {"DISPLAY", "WAYLAND_DISPLAY"});
    EXPECT_EQ(run_without.status.code, 1) << arguments.size();
    EXPECT_NE(run_without.err.find("ekran"), std::string::npos) << run_without.err;
    EXPECT_NE(run_without.err.find("/S"), std::string::npos) << run_without.err;
    EXPECT_EQ(run_without.out, "");
  }
  EXPECT_EQ(tree(), before);
}

TEST_F(SetupInstall, UninstallEntryStartsTheUninstallerThatRemovesOnlyWhatWasInstalled) {
  // The user's own things: a file in the install folder, the data root, other desktop settings.
  testkit::write_file(mimeapps(), "[Default Applications]\ntext/html=firefox.desktop;\n");
  testkit::write_file(applications() / "firefox.desktop", "[Desktop Entry]\n");
  testkit::write_file(home / ".morvadi/settings.json", "{}");
  testkit::write_file(home / "Desktop/notes.txt", "mine");
  const std::set<fs::path> before = tree();
  install_quietly();
  testkit::write_file(folder() / "my-screenshots/1.png", "png");

  // Started the way the uninstall record says, as the uninstaller inside the folder.
  const Json rec = read_record();
  std::vector<std::string> command;
  for (const auto& argument : rec["QuietUninstallString"]) command.push_back(argument.get<std::string>());
  // The command from the record is run as written, from home, so the uninstaller runs from inside
  // the folder it removes.
  platform::CapturedRun removed = run(command, home.path());
  ASSERT_EQ(removed.status.code, 0) << removed.err;

  std::set<fs::path> expected = before;
  // The install folder survives only because the user's files are still in it, and those are kept.
  expected.insert({home / ".local/share/Zarno Launcher", folder() / "my-screenshots", folder() / "my-screenshots/1.png"});
  EXPECT_EQ(tree(), expected);
  EXPECT_EQ(testkit::read_file(mimeapps()), "[Default Applications]\ntext/html=firefox.desktop;\n");

  // Without the user's files the folder goes too.
  fs::remove_all(folder() / "my-screenshots");
  install_quietly();
  ASSERT_EQ(setup({"--uninstall", "--silent"}).status.code, 0);
  // With no user files left, the tree matches the state before install, mimeapps.list with the
  // user's line included.
  EXPECT_EQ(tree(), before);
}

TEST_F(SetupInstall, DesktopShortcutGoesToTheFolderNamedByUserDirs) {
  fs::create_directories(home / "Masaüstü");
  // The desktop folder comes from user-dirs.dirs, with $HOME expanded, instead of the default
  // ~/Desktop.
  testkit::write_file(home / ".config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Masaüstü\"\n");
  install_quietly();
  EXPECT_TRUE(fs::exists(home / "Masaüstü/zarno-launcher.desktop"));
  EXPECT_FALSE(fs::exists(home / "Desktop/zarno-launcher.desktop"));
  ASSERT_EQ(setup({"/S", "/uninstall"}).status.code, 0);
  EXPECT_FALSE(fs::exists(home / "Masaüstü/zarno-launcher.desktop"));
}

TEST_F(SetupInstall, RelativeFolderIsTakenFromTheWorkingFolder) {
  fs::create_directories(home / "work");
  // A relative /dir is resolved against the setup program's working folder, home/work.
  ASSERT_EQ(setup({"/S", "/nolaunch", "/dir=games/zarno"}, home / "work").status.code, 0);
  EXPECT_TRUE(fs::exists(home / "work/games/zarno/zarno-launcher"));
  // The record holds the absolute path, so a later uninstall run from anywhere finds the folder.
  EXPECT_EQ(read_record()["InstallLocation"], (home / "work/games/zarno").string());
  // Uninstalled from anywhere: the record names the folder.
  ASSERT_EQ(setup({"/S", "/uninstall"}).status.code, 0);
  EXPECT_FALSE(fs::exists(home / "work/games/zarno"));
}

// An update kills only the launcher whose program lies in the install folder; a copy with the same
// name elsewhere keeps running.
TEST_F(SetupInstall, UpdateStopsTheRunningLauncherOfTheFolderOnly) {
  install_quietly();
  // A copy of the same program under the same name elsewhere, and the installed one, both running.
  fs::create_directories(home / "elsewhere");
  fs::copy_file(kStandin, home / "elsewhere/zarno-launcher");
  auto start = [](const fs::path& program) {
    platform::SpawnOptions options;
    options.argv = {program.string()};
    options.env_set = {{"ZARNO_STANDIN_STAY_MS", "60000"}};
    auto child = platform::spawn(options);
    EXPECT_TRUE(child.ok());
    return std::move(*child);
  };
  auto installed = start(folder() / "zarno-launcher");
  auto other = start(home / "elsewhere/zarno-launcher");
  // wait_until may time out without failing, so the assert that follows makes a launcher that
  // never started fail the test.
  testkit::wait_until([&] { return system_integration::is_launcher_running(folder()); });
  ASSERT_TRUE(system_integration::is_launcher_running(folder()));

  platform::CapturedRun updated = setup({"/S", "/nolaunch"});
  EXPECT_EQ(updated.status.code, 0) << updated.err;
  auto ended = installed->try_wait();
  ASSERT_TRUE(ended.has_value()) << "the installed launcher still runs";
  // The installed launcher ended by signal 9, SIGKILL.
  EXPECT_EQ(ended->signal, 9);
  EXPECT_FALSE(other->try_wait().has_value()) << "a program of the same name elsewhere was stopped";
  EXPECT_FALSE(system_integration::is_launcher_running(folder()));
  // The surviving copy is killed and waited for, so no process outlives the test.
  other->kill();
  other->wait();
}

TEST_F(SetupInstall, LauncherWhoseFileWasReplacedIsStillFound) {
  install_quietly();
  platform::SpawnOptions options;
  options.argv = {(folder() / "zarno-launcher").string()};
  options.env_set = {{"ZARNO_STANDIN_STAY_MS", "60000"}};
  auto running = platform::spawn(options);
  ASSERT_TRUE(running.ok());
  testkit::wait_until([&] { return system_integration::is_launcher_running(folder()); });
  testkit::write_file(home / "new-launcher", "new");
  // The rename replaces the name while the running process keeps its old file, so finding the
  // launcher cannot rely on the file now at that path.
  fs::rename(home / "new-launcher", folder() / "zarno-launcher");  // the old file lives on, unnamed
  EXPECT_TRUE(system_integration::is_launcher_running(folder()));
  // The launcher is still found, and closing it ends it with signal 9.
  system_integration::close_running_launcher(folder());
  auto ended = (*running)->try_wait();
  ASSERT_TRUE(ended.has_value());
  EXPECT_EQ(ended->signal, 9);
}

// Each failure exits with code 1 and leaves the earlier launcher and record as they were; stderr
// starts with a detail line holding the system error and errno and ends with the user's message.
TEST_F(SetupInstall, FailuresExitWithTheirMessageAndLeaveTheOldInstallation) {
  install_quietly();
  const std::string old_launcher = testkit::read_file(folder() / "zarno-launcher");
  const std::string old_record = testkit::read_file(record());

  // The temporary file cannot be made: a folder with content is in its place.
  testkit::write_file(folder() / "zarno-launcher.tmp/blocker", "x");
  platform::CapturedRun blocked = setup({"/S", "/nolaunch"});
  EXPECT_EQ(blocked.status.code, 1);
  // The user reads the reason in Turkish; the system's words come before it, for the log.
  EXPECT_EQ(last_line(blocked.err),
            "Dosya olusturulamadi (" + (folder() / "zarno-launcher").string() + "): aynı adda bir dosya zaten var")
      << blocked.err;
  EXPECT_TRUE(blocked.err.starts_with("ayrinti: " + (folder() / "zarno-launcher.tmp").string() + ": File exists (errno 17)\n"))
      << blocked.err;
  EXPECT_EQ(testkit::read_file(folder() / "zarno-launcher"), old_launcher);
  // The old launcher still runs after the failed update.
  EXPECT_EQ(run({(folder() / "zarno-launcher").string()}).status.code, 0);
  fs::remove_all(folder() / "zarno-launcher.tmp");

  // The folder cannot be made below a file.
  testkit::write_file(home / "plain-file", "x");
  // A folder path below a regular file fails with "Not a directory".
  platform::CapturedRun no_folder = setup({"/S", "/nolaunch", "--dir", (home / "plain-file/zarno").string()});
  EXPECT_EQ(no_folder.status.code, 1);
  EXPECT_EQ(last_line(no_folder.err),
            "Kurulum klasoru olusturulamadi (" + (home / "plain-file/zarno").string() + "): yolun bir parçası klasör değil")
      << no_folder.err;
  EXPECT_NE(no_folder.err.find("Not a directory (errno 20)"), std::string::npos) << no_folder.err;

  // A folder name that desktop entries and the record could not carry.
  platform::CapturedRun hostile = setup({"/S", "/nolaunch", "/dir=" + (home / "a\nExec=x").string()});
  EXPECT_EQ(hostile.status.code, 1);
  EXPECT_TRUE(hostile.err.starts_with("Gecersiz kurulum klasoru (")) << hostile.err;
  EXPECT_FALSE(fs::exists(home / "a\nExec=x"));

  // A payload without the launcher.
  auto empty = installer::run_install({.install_dir = folder()}, {});
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.error(), "Dahili kurulum paketi okunamadi: zarno-launcher yok");

  EXPECT_EQ(testkit::read_file(folder() / "zarno-launcher"), old_launcher);
  EXPECT_EQ(testkit::read_file(record()), old_record);
}

TEST_F(SetupInstall, PlantedLinkAtTheTemporaryNameIsNotFollowed) {
  fs::create_directories(folder());
  testkit::write_file(home / "victim", "keep me");
  // Links at both temporary names point at a user file; the install must replace them without
  // writing through them, so the file keeps its content.
  fs::create_symlink(home / "victim", folder() / "zarno-launcher.tmp");
  fs::create_symlink(home / "victim", folder() / "uninstall.tmp");
  install_quietly();
  EXPECT_EQ(testkit::read_file(home / "victim"), "keep me");
  EXPECT_EQ(testkit::read_file(folder() / "zarno-launcher"), testkit::read_file(kPayloadLauncher));
}

// The flows in process, as the setup window sees them.
TEST_F(SetupInstall, FlowsReportTheirStepsInOrder) {
  // The payload holds a path that climbs out of the folder, which must be skipped and never
  // written outside it.
  static const installer::PayloadFile files[] = {{"zarno-launcher", "#!/bin/sh\n"},
                                                 {"../escape", "x"},
                                                 {"zarno-launcher.png", "png"}};
  std::vector<installer::WorkerEvent> events;
  installer::install_worker({.install_dir = folder(), .desktop_shortcut = false, .start_menu_shortcut = true}, files,
                            [&](installer::WorkerEvent event) {
                              events.push_back(std::move(event));
                              // Returning true tells the worker the window still receives events.
                              return true;
                            });
  std::vector<int> percents;
  for (const auto& event : events) {
    if (auto progress = std::get_if<installer::InstallProgress>(&event)) percents.push_back(progress->percent);
  }
  // Three entries: the one with a folder part is skipped without an event but still counted.
  EXPECT_EQ(percents, (std::vector<int>{6, 14, 28, 44, 72, 76, 86, 95, 100}));
  ASSERT_TRUE(std::holds_alternative<installer::InstallFinished>(events.back()));
  const auto& finished = std::get<installer::InstallFinished>(events.back()).result;
  ASSERT_TRUE(finished.ok()) << finished.error();
  EXPECT_EQ(finished->launcher_exe, folder() / "zarno-launcher");
  // With desktop_shortcut false no desktop entry is made, while the start menu entry goes into
  // applications.
  EXPECT_EQ(finished->desktop_shortcut, std::nullopt);
  EXPECT_EQ(finished->start_menu_shortcut, applications() / "zarno-launcher.desktop");
  EXPECT_FALSE(fs::exists(home / ".local/share/escape"));
  EXPECT_FALSE(fs::exists(home / "Desktop/zarno-launcher.desktop"));

  events.clear();
  installer::uninstall_worker(folder(), [&](installer::WorkerEvent event) {
    events.push_back(std::move(event));
    return false;  // the window is gone: the flow goes on all the same
  });
  percents.clear();
  for (const auto& event : events) {
    if (auto progress = std::get_if<installer::UninstallProgress>(&event)) percents.push_back(progress->percent);
  }
  // Uninstall reports six steps and finishes even though the callback returned false.
  EXPECT_EQ(percents, (std::vector<int>{15, 35, 60, 82, 95, 100}));
  ASSERT_TRUE(std::holds_alternative<installer::UninstallFinished>(events.back()));
  EXPECT_TRUE(std::get<installer::UninstallFinished>(events.back()).result.ok());
  // The install folder is gone once uninstall completes.
  EXPECT_FALSE(fs::exists(folder()));
}

TEST_F(SetupInstall, LauncherThatCannotBeRemovedStopsTheUninstallBeforeTheRecord) {
  install_quietly();
  fs::remove(folder() / "zarno-launcher");
  // A non-empty folder at the launcher's name cannot be deleted as a file.
  testkit::write_file(folder() / "zarno-launcher/held", "x");  // cannot be deleted as a file
  Status removed = installer::run_uninstall(folder());
  ASSERT_FALSE(removed.ok());
  // The failure names the path and its reason, and uninstall stops there.
  EXPECT_EQ(removed.error(), "Dosya silinemedi (" + (folder() / "zarno-launcher").string() + "): klasör boş değil");
  EXPECT_FALSE(fs::exists(applications() / "zarno-launcher.desktop"));
  EXPECT_FALSE(fs::exists(home / "Desktop/zarno-launcher.desktop"));
  // The desktop entries were removed before the failure, but the record and the uninstall program
  // stay, so the record still names the folder.
  EXPECT_TRUE(fs::exists(record()));
  EXPECT_TRUE(fs::exists(folder() / "uninstall"));
}

TEST_F(SetupInstall, FolderRulesFollowTheRecord) {
  const fs::path standard = folder();
  // With no record, both rules give the standard folder, and an explicitly given folder wins for
  // uninstall.
  EXPECT_EQ(system_integration::default_install_dir(), standard);
  EXPECT_EQ(system_integration::uninstall_dir(std::nullopt), standard);
  EXPECT_EQ(system_integration::uninstall_dir(home / "given"), home / "given");

  ASSERT_EQ(setup({"/S", "/nolaunch", "--dir", (home / "games").string()}).status.code, 0);
  // After an install into home/games, the record makes that folder the default for the next
  // install.
  EXPECT_EQ(system_integration::default_install_dir(), home / "games");
  EXPECT_TRUE(system_integration::has_existing_install(home / "games"));
  // The launcher gone: installs go to the standard folder, uninstalls still to the recorded one.
  fs::remove(home / "games/zarno-launcher");
  // With the launcher gone, installs go back to the standard folder while uninstall still follows
  // the record.
  EXPECT_EQ(system_integration::default_install_dir(), standard);
  EXPECT_EQ(system_integration::uninstall_dir(std::nullopt), home / "games");

  Status launched = system_integration::launch_launcher(home / "games");
  ASSERT_FALSE(launched.ok());
  // Starting fails with a message naming the launcher path that is missing.
  EXPECT_EQ(launched.error(), "Baslatici bulunamadi: " + (home / "games/zarno-launcher").string());
}

TEST(SetupRuntime, WebViewLibraryIsLoadedOrNamed) {
  // With no path given, the library loads in this environment and no problem is reported.
  EXPECT_EQ(system_integration::webview_runtime_problem(), std::nullopt);
  testkit::TempDir dir;
  testkit::write_file(dir / "libwebkit-broken.so", "not a library");
  // Both a missing file and a file that is not a library give a message naming the package to
  // install and the path that failed.
  for (const fs::path& missing : {dir / "libwebkit-missing.so", dir / "libwebkit-broken.so"}) {
    auto problem = system_integration::webview_runtime_problem(missing.string());
    ASSERT_TRUE(problem.has_value()) << missing;
    EXPECT_NE(problem->find("libwebkit2gtk-4.1-0"), std::string::npos) << *problem;
    EXPECT_NE(problem->find(missing.string()), std::string::npos) << *problem;
  }
}

}  // namespace
