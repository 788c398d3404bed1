/*
 * Tests the installer's text and path rules: reading the command line, checking an install folder,
 * editing a mimeapps default, finding the desktop folder from a user-dirs file, writing a desktop
 * shortcut entry, and sizing the installation. All but installed_size work only on the strings and
 * paths they are given; installed_size also reads the size of the running executable.
 */
#include <gtest/gtest.h>

#include "installer.h"
#include "platform/command_line.h"
#include "platform/desktop_entries.h"
#include "platform/url_scheme.h"

namespace {

namespace fs = std::filesystem;

// Flag words are trimmed and matched, in any letter case, against an exact list, so "/s/",
// "--silently" and "/nolaunch=1" count for nothing. The joined folder form is recognised only as
// /DIR=, /dir= or --dir=, while the separate form takes the next argument whatever its letter
// case. Surrounding blanks and quotes are stripped, and a relative folder is resolved against the
// current folder and normalised.
TEST(SetupOptions, CommandLineTable) {
  const fs::path here = fs::current_path();
  struct Case {
    std::vector<std::string> arguments;
    std::optional<fs::path> dir;
    bool silent = false;
    bool uninstall = false;
    bool no_launch = false;
  };
  for (const Case& c : std::vector<Case>{
           {{}, std::nullopt},
           {{"/S"}, std::nullopt, true},
           {{"-s", "/UNINSTALL"}, std::nullopt, true, true},
           {{"  --VerySilent ", "--Uninstall"}, std::nullopt, true, true},
           {{"/silent", "-uninstall", "/nolaunch"}, std::nullopt, true, true, true},
           {{"--no-launch"}, std::nullopt, false, false, true},
           {{"/DIR=/games/z"}, "/games/z"},
           {{"/dir=/games/z"}, "/games/z"},
           {{"--dir=/games/z"}, "/games/z"},
           // Only these letter cases of the joined forms count.
           {{"/Dir=/games/z"}, std::nullopt},
           {{"--DIR=/games/z"}, std::nullopt},
           {{"/dir", "/games/a b"}, "/games/a b"},
           {{"--DIR", "/games/z"}, "/games/z"},
           // The separate form takes the next argument whatever it looks like.
           {{"/dir", "/S"}, "/S"},
           {{"/S", "/dir"}, std::nullopt, true},
           {{"--dir=\"\""}, std::nullopt},
           {{"--dir", "  \"\"  "}, std::nullopt},
           {{"/dir=  \"/x\"  "}, "/x"},
           {{"/dir", "\"\"/x\"\""}, "/x"},
           // The later non-empty folder wins; an empty one keeps the earlier.
           {{"/dir=/a", "--dir", "/b"}, "/b"},
           {{"/dir=/a", "--dir="}, "/a"},
           // A relative folder is taken from the working folder.
           {{"/dir=games/z"}, here / "games/z"},
           {{"--dir", "./z/../y/"}, here / "y"},
           {{"/dir=/"}, "/"},
           {{"/s/", "--silently", "/nolaunch=1", "unknown"}, std::nullopt},
       }) {
    installer::SetupOptions options = installer::parse_options(c.arguments);
    std::string shown;
    // Arguments are bracketed in the failure message so that blanks stay visible.
    for (const auto& a : c.arguments) shown += "[" + a + "]";
    EXPECT_EQ(options.dir, c.dir) << shown;
    EXPECT_EQ(options.silent, c.silent) << shown;
    EXPECT_EQ(options.uninstall, c.uninstall) << shown;
    EXPECT_EQ(options.no_launch, c.no_launch) << shown;
  }
}

// Absolute folders with blanks, non-ASCII letters, quotes or $ pass. Relative folders, control
// characters such as newline, tab or DEL, and bytes that are not valid UTF-8 are refused, all with
// the same message prefix.
TEST(SetupOptions, InstallFoldersThatCannotBeNamedFaithfullyAreRefused) {
  for (const fs::path& folder : {fs::path("/home/a b/Zarno Launcher"), fs::path("/home/ı ş/Zarno \"q\" $x")}) {
    EXPECT_TRUE(installer::check_install_dir(folder).ok()) << folder;
  }
  for (const fs::path& folder : {fs::path("relative/dir"), fs::path("/home/a\nExec=evil"), fs::path("/home/a\tb"),
                                 fs::path("/home/\xff\xfe"), fs::path("/home/a\x7f")}) {
    Status checked = installer::check_install_dir(folder);
    ASSERT_FALSE(checked.ok()) << folder;
    EXPECT_TRUE(checked.error().starts_with("Gecersiz kurulum klasoru (")) << checked.error();
  }
}

// The handler is removed only from the given key in the Default Applications section. Another
// section keeps its line, and a line naming another handler first keeps that handler. A line with
// blanks around the key is not matched and stays byte for byte, and a file without a final line
// feed is left as it is.
TEST(SetupMimeapps, RemovesOnlyOurDefault) {
  const std::string ours = "zarno-url-handler.desktop";
  struct Case {
    const char* what;
    std::string before;
    std::string after;
  };
  for (const Case& c : std::vector<Case>{
           {"only our line", "[Default Applications]\nx-scheme-handler/zarno=zarno-url-handler.desktop;\n",
            "[Default Applications]\n"},
           {"other lines and sections stay",
            "# mine\n[Default Applications]\ntext/html=firefox.desktop;\nx-scheme-handler/zarno=zarno-url-handler.desktop;\n\n"
            "[Added Associations]\nx-scheme-handler/zarno=zarno-url-handler.desktop;\n",
            "# mine\n[Default Applications]\ntext/html=firefox.desktop;\n\n"
            "[Added Associations]\nx-scheme-handler/zarno=zarno-url-handler.desktop;\n"},
           {"another program named first keeps the line",
            "[Default Applications]\nx-scheme-handler/zarno=other.desktop;zarno-url-handler.desktop;\n",
            "[Default Applications]\nx-scheme-handler/zarno=other.desktop;\n"},
           {"the user's own choice stays byte for byte",
            "[Default Applications]\n x-scheme-handler/zarno = other.desktop;\n",
            "[Default Applications]\n x-scheme-handler/zarno = other.desktop;\n"},
           {"no final line feed and nothing of ours", "[Default Applications]\na/b=c.desktop;",
            "[Default Applications]\na/b=c.desktop;"},
       }) {
    EXPECT_EQ(platform::without_default_application(c.before, "x-scheme-handler/zarno", ours), c.after) << c.what;
  }
  // Setting and removing again gives the user's file back.
  const std::string mine = "[Default Applications]\ntext/html=firefox.desktop;\n";
  EXPECT_EQ(platform::without_default_application(
                platform::with_default_application(mine, "x-scheme-handler/zarno", ours), "x-scheme-handler/zarno", ours),
            mine);
}

// Only section headers and blank lines, including CRLF endings, count as empty; a comment counts
// as content.
TEST(SetupMimeapps, EmptyOnlyWithNothingButSectionsAndBlankLines) {
  const std::pair<std::string, bool> cases[] = {
      {"", true},
      {"[Default Applications]\n", true},
      {"[Default Applications]\n\n  \n[Added Associations]\r\n", true},
      {"[Default Applications]\ntext/html=firefox.desktop;\n", false},
      {"# mine\n[Default Applications]\n", false},
  };
  for (const auto& [text, empty] : cases) EXPECT_EQ(platform::holds_no_settings(text), empty) << text;
}

// Only a quoted XDG_DESKTOP_DIR value is used, and it may be indented. $HOME is replaced only as a
// whole path part, and a trailing slash after it is dropped. Relative, unquoted or absent values
// give no folder.
TEST(SetupDesktopFolder, ReadFromUserDirs) {
  const fs::path home = "/home/ayse";
  struct Case {
    std::string user_dirs;
    std::optional<fs::path> desktop;
  };
  for (const Case& c : std::vector<Case>{
           {"XDG_DESKTOP_DIR=\"$HOME/Masaüstü\"\n", home / "Masaüstü"},
           {"# comment\nXDG_DOWNLOAD_DIR=\"$HOME/İndirilenler\"\n  XDG_DESKTOP_DIR=\"/data/desk\"\n", fs::path("/data/desk")},
           {"XDG_DESKTOP_DIR=\"$HOME/\"\n", home},
           {"XDG_DESKTOP_DIR=\"$HOME\"\n", home},
           {"XDG_DESKTOP_DIR=\"$HOMEX/desk\"\n", std::nullopt},
           {"XDG_DESKTOP_DIR=\"relative/desk\"\n", std::nullopt},
           {"XDG_DESKTOP_DIR=$HOME/Desktop\n", std::nullopt},
           {"", std::nullopt},
       }) {
    EXPECT_EQ(platform::desktop_dir_from_user_dirs(c.user_dirs, home), c.desktop) << c.user_dirs;
  }
}

// In Exec, every path and argument is double-quoted, an inner quote is written as two backslashes
// and a quote, and % becomes %%. Path and Icon take the raw text.
TEST(SetupShortcut, EveryPathAndArgumentIsQuotedForTheDesktop) {
  platform::DesktopShortcut shortcut{.file = "/x/zarno-launcher-uninstall.desktop",
                                     .target = "/home/a b/Zarno \"L\"/uninstall",
                                     .arguments = {"--uninstall", "--dir", "/home/a b/Zarno \"L\" 100%"},
                                     .working_dir = "/home/a b/Zarno \"L\"",
                                     .icon = "/home/a b/Zarno \"L\"/zarno-launcher.png",
                                     .name = "Zarno Launcher Kaldir",
                                     .description = "Zarno Launcher'i Kaldir"};
  EXPECT_EQ(platform::desktop_shortcut_entry(shortcut),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Zarno Launcher Kaldir\n"
            "Comment=Zarno Launcher'i Kaldir\n"
            "Exec=\"/home/a b/Zarno \\\\\"L\\\\\"/uninstall\" \"--uninstall\" \"--dir\" \"/home/a b/Zarno \\\\\"L\\\\\" 100%%\"\n"
            "Path=/home/a b/Zarno \"L\"\n"
            "Icon=/home/a b/Zarno \"L\"/zarno-launcher.png\n"
            "Terminal=false\n"
            "Categories=Game;\n");
}

}  // namespace

namespace {

// Bytes are rounded to the nearest MiB, halves going up, with a minimum of 1. 11.5 MiB gives 12,
// one byte less gives 11, and 266545 KiB, about 260.3 MiB, gives 260.
TEST(SetupSize, LabelRoundsToWholeMebibytes) {
  constexpr std::uintmax_t kMiB = 1024 * 1024;
  const std::pair<std::uintmax_t, std::string> cases[] = {
      {0, "~1 MB"}, {kMiB / 3, "~1 MB"}, {11 * kMiB + kMiB / 2 - 1, "~11 MB"}, {11 * kMiB + kMiB / 2, "~12 MB"},
      {266'545 * 1024ull, "~260 MB"},
  };
  for (const auto& [bytes, label] : cases) EXPECT_EQ(installer::size_label(bytes), label) << bytes;
}

// The installed size is the payload bytes plus the size of the running executable: 3 MiB + 3 +
// own, and own alone for an empty payload.
TEST(SetupSize, InstallationIsThePayloadAndTheUninstallerCopy) {
  static const std::string launcher(3 * 1024 * 1024, 'x');
  static const installer::PayloadFile files[] = {{"zarno-launcher", launcher}, {"zarno-launcher.png", "png"}};
  const std::uintmax_t own = fs::file_size(*platform::running_executable());
  EXPECT_EQ(installer::installed_size(files), launcher.size() + 3 + own);
  EXPECT_EQ(installer::installed_size({}), own);
}

}  // namespace
