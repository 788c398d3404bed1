/*
 * Tests registering a URL scheme handler on an XDG desktop. Each test runs with HOME pointed at a
 * fresh temporary directory and the XDG and desktop-session variables cleared, then calls the
 * registration. The written desktop entry and mimeapps.list are checked by reading them and by
 * asking the real tools: desktop-file-validate, xdg-mime, gio and xdg-open. The fixture's
 * desktop_file and mimeapps give the paths the registration is expected to write under that home,
 * and run spawns a tool with a 30 second limit. Recording programs serve as handlers, so the
 * arguments a launch delivers can be compared with the link.
 */
#include <gtest/gtest.h>

#include "core/config_links.h"
#include "platform/command_line.h"
#include "platform/process.h"
#include "platform/url_scheme.h"
#include "support/recording_program.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Builds the handler description for the direct registrations; scheme and handler_id fix the file
// name zarno-url-handler.desktop and the MIME type x-scheme-handler/zarno the tests look for.
platform::UrlSchemeHandler zarno_handler(const fs::path& program) {
  return {.scheme = "zarno", .handler_id = "zarno-url-handler", .display_name = "Zarno Launcher", .executable = program};
}

// A user of our own: the XDG tools see only the temporary home.
class SchemeRegistration : public ::testing::Test {
 protected:
  // Expected location of the entry: with XDG_DATA_HOME cleared, the XDG data directory falls back
  // to HOME/.local/share, and the file is named after handler_id.
  fs::path desktop_file() const { return home.path() / ".local/share/applications/zarno-url-handler.desktop"; }
  // Likewise the XDG config directory falls back to HOME/.config when XDG_CONFIG_HOME is cleared.
  fs::path mimeapps() const { return home.path() / ".config/mimeapps.list"; }

  // Runs argv with output captured. A failure to spawn is recorded as a non-fatal test failure and
  // yields a default CapturedRun, so later expectations on its status and output fail instead of
  // the test reading an error as a result.
  platform::CapturedRun run(std::vector<std::string> argv) {
    platform::SpawnOptions options;
    options.argv = std::move(argv);
    auto result = platform::run_captured(options, 30s);
    EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error());
    return result.ok() ? *result : platform::CapturedRun{};
  }

  // Declared before the ScopedEnv members so the directory exists when HOME is pointed at it;
  // members are destroyed in reverse order, so the environment is restored before the directory
  // goes.
  testkit::TempDir home;
  testkit::ScopedEnv home_env{"HOME", home.path().string()};
  // With nullopt the variable is left without a value for the test, so the tools fall back to
  // paths under the temporary HOME instead of anything set outside.
  testkit::ScopedEnv data_env{"XDG_DATA_HOME", std::nullopt};
  testkit::ScopedEnv config_env{"XDG_CONFIG_HOME", std::nullopt};
  // Without XDG_CURRENT_DESKTOP or DESKTOP_SESSION, xdg-open treats the desktop as unknown, which
  // the xdg-open test depends on.
  testkit::ScopedEnv desktop_env{"XDG_CURRENT_DESKTOP", std::nullopt};
  testkit::ScopedEnv session_env{"DESKTOP_SESSION", std::nullopt};
};

// Registers the running test binary through the config entry point; its path is expected to appear
// bare in Exec before %u, so no link directory may be created for it.
TEST_F(SchemeRegistration, ValidEntryThatTheDesktopNamesAsDefault) {
  config::register_current_exe_uri_protocol();
  ASSERT_TRUE(fs::exists(desktop_file()));
  std::string entry = testkit::read_file(desktop_file());
  EXPECT_NE(entry.find("Exec=" + platform::running_executable()->string() + " %u\n"), std::string::npos) << entry;
  EXPECT_FALSE(fs::exists(home / ".local/share/zarno-url-handler")) << "no link for a path that can stand bare";
  EXPECT_NE(entry.find("MimeType=x-scheme-handler/zarno;\n"), std::string::npos);

  platform::CapturedRun validate = run({"desktop-file-validate", desktop_file().string()});
  EXPECT_EQ(validate.status.code, 0) << validate.out << validate.err;
  // The validator also prints warnings and hints, so an empty combined output means the entry
  // passed without even those.
  EXPECT_EQ(validate.out + validate.err, "");

  platform::CapturedRun query = run({"xdg-mime", "query", "default", "x-scheme-handler/zarno"});
  EXPECT_EQ(query.status.code, 0) << query.err;
  // xdg-mime answers the desktop file name followed by a newline, taken from the mimeapps.list the
  // registration wrote.
  EXPECT_EQ(query.out, "zarno-url-handler.desktop\n");
}

// Seeds another program's entry and a mimeapps.list holding an unrelated default, an outdated
// default for the scheme and an Added Associations group, then registers twice.
TEST_F(SchemeRegistration, RegisteringAgainChangesNothingAndKeepsOtherPrograms) {
  testkit::write_file(desktop_file().parent_path() / "firefox.desktop",
                      "[Desktop Entry]\nType=Application\nName=Browser\nExec=/bin/true %u\n");
  testkit::write_file(mimeapps(),
                      "[Default Applications]\ntext/html=firefox.desktop;\nx-scheme-handler/zarno=stale.desktop;\n\n"
                      "[Added Associations]\nimage/png=eog.desktop;\n");
  config::register_current_exe_uri_protocol();
  std::string entry = testkit::read_file(desktop_file());
  std::string list = testkit::read_file(mimeapps());
  // Times taken after the first registration; equal times after the second show it rewrote neither
  // file, not merely that it wrote the same bytes.
  auto entry_time = fs::last_write_time(desktop_file());
  auto list_time = fs::last_write_time(mimeapps());

  config::register_current_exe_uri_protocol();
  EXPECT_EQ(testkit::read_file(desktop_file()), entry);
  EXPECT_EQ(testkit::read_file(mimeapps()), list);
  EXPECT_EQ(fs::last_write_time(desktop_file()), entry_time);
  EXPECT_EQ(fs::last_write_time(mimeapps()), list_time);
  // The outdated default is replaced where it stood, and the other lines, the blank line and the
  // second group are kept unchanged.
  EXPECT_EQ(list,
            "[Default Applications]\ntext/html=firefox.desktop;\nx-scheme-handler/zarno=zarno-url-handler.desktop;\n\n"
            "[Added Associations]\nimage/png=eog.desktop;\n");
  // The other program's default still resolves through xdg-mime, so the edited list stays readable
  // to the tools.
  EXPECT_EQ(run({"xdg-mime", "query", "default", "text/html"}).out, "firefox.desktop\n");
}

// mimeapps.list is a symbolic link into another directory; the registration must write the target
// and leave the link a link rather than replacing it with a regular file.
TEST_F(SchemeRegistration, LinkedMimeappsListIsEditedWhereItPoints) {
  fs::path real = home / "dotfiles" / "mimeapps.list";
  testkit::write_file(real, "[Default Applications]\n");
  fs::create_directories(mimeapps().parent_path());
  fs::create_symlink(real, mimeapps());
  config::register_current_exe_uri_protocol();
  EXPECT_TRUE(fs::is_symlink(mimeapps()));
  // The group had no entries, so the key is appended directly under its header.
  EXPECT_EQ(testkit::read_file(real), "[Default Applications]\nx-scheme-handler/zarno=zarno-url-handler.desktop;\n");
}

// The recorded program's name holds blanks and shell characters; the validator must accept the
// Exec line and gio must deliver the link as exactly one unexpanded argument.
TEST_F(SchemeRegistration, AwkwardProgramPathReachesTheProgramIntact) {
  // Blanks, quotes, $, backquote and backslash in the path; the desktop launches it with the link.
  testkit::RecordingProgram launcher("we \"ird\" $HOME `id` \\back zarno");
  ASSERT_TRUE(platform::register_url_scheme(zarno_handler(launcher.program())).ok());
  platform::CapturedRun validate = run({"desktop-file-validate", desktop_file().string()});
  EXPECT_EQ(validate.status.code, 0) << validate.out << validate.err;

  // The link holds &, $(...), ;, | and backquotes, so any shell expansion of %u would alter or
  // split it.
  const std::string link = "zarno://join/play.example?x=1&y=$(id);|`id`";
  platform::CapturedRun launch = run({"gio", "launch", desktop_file().string(), link});
  EXPECT_EQ(launch.status.code, 0) << launch.err;
  auto calls = launcher.calls();
  // Exactly one call with one argument, equal byte for byte to the link.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], std::vector<std::string>{link});
}

// A path with blanks or "%" is named through the handler's link, whose path needs no quoting.
TEST_F(SchemeRegistration, AwkwardPathIsNamedThroughALinkThatFollowsTheProgram) {
  // Fixed location of the link under the data directory, named after handler_id; its directory is
  // expected to vanish once a plain path needs no link.
  const fs::path link = home / ".local/share/zarno-url-handler/zarno-url-handler";
  // One path with a percent sign and one with a blank in a directory name; each registration
  // replaces the previous one, so the link must be retargeted each time.
  for (const fs::path& program : {home / "100% zarno", home / "Zarno Launcher/zarno-launcher"}) {
    testkit::write_file(program, "#!/bin/sh\n");
    fs::permissions(program, fs::perms::owner_all);
    ASSERT_TRUE(platform::register_url_scheme(zarno_handler(program)).ok());
    std::string entry = testkit::read_file(desktop_file());
    EXPECT_NE(entry.find("Exec=" + link.string() + " %u\n"), std::string::npos) << entry;
    // The link points to the program path exactly as given.
    EXPECT_EQ(fs::read_symlink(link), program);
    EXPECT_EQ(run({"desktop-file-validate", desktop_file().string()}).status.code, 0);
  }
  // Back to a plain path: the link goes.
  ASSERT_TRUE(platform::register_url_scheme(zarno_handler("/bin/true")).ok());
  EXPECT_NE(testkit::read_file(desktop_file()).find("Exec=/bin/true %u\n"), std::string::npos);
  // The whole link directory is gone, not only the link inside it.
  EXPECT_FALSE(fs::exists(link.parent_path()));
}

// On a desktop it does not know (nothing in XDG_CURRENT_DESKTOP or DESKTOP_SESSION) xdg-open reads the
// entry itself: it splits Exec at blanks and knows no quotes. gio reads it by the book.
TEST_F(SchemeRegistration, XdgOpenOnAnUnknownDesktopAndGioOpenStartTheHandler) {
  // A blank in the program name: xdg-open splitting Exec at blanks would break this path, so
  // passing depends on the entry naming the program through the link.
  testkit::RecordingProgram launcher("zarno launcher");
  ASSERT_TRUE(platform::register_url_scheme(zarno_handler(launcher.program())).ok());
  const std::string link = "zarno://join/play.example?x=1&y=2";
  platform::CapturedRun opened = run({"xdg-open", link});
  EXPECT_EQ(opened.status.code, 0) << opened.out << opened.err;
  // The xdg-open launch must reach the recording program with the link as its only argument, like
  // gio below.
  auto calls = launcher.calls(1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], std::vector<std::string>{link});

  platform::CapturedRun gio = run({"gio", "open", link});
  EXPECT_EQ(gio.status.code, 0) << gio.err;
  calls = launcher.calls(2);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1], std::vector<std::string>{link});

  // Unregistered, with the list the registration made: the entry, the link and the list go.
  platform::unregister_url_scheme("zarno", "zarno-url-handler", true);
  EXPECT_FALSE(fs::exists(desktop_file()));
  // The link directory goes too, since this program name needed the link.
  EXPECT_FALSE(fs::exists(home / ".local/share/zarno-url-handler"));
  EXPECT_FALSE(fs::exists(mimeapps()));
}

// A regular file where .local should be makes every directory under it impossible to create.
TEST_F(SchemeRegistration, UnwritableHomeFails) {
  testkit::write_file(home / ".local", "a file, not a folder");
  // The direct call reports the failure through its result, while the config entry point on the
  // next line must return without surfacing it.
  EXPECT_FALSE(platform::register_url_scheme(zarno_handler("/bin/true")).ok());
  config::register_current_exe_uri_protocol();  // silent
}

}  // namespace
