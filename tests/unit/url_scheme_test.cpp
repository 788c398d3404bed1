/*
 * Checks the pure helpers behind registering the URL handler on the desktop. These build the Exec
 * value of a desktop entry, merge the default handler into mimeapps.list text, and choose the
 * user's applications folder and mimeapps.list path from XDG variables or HOME.
 */
#include <gtest/gtest.h>

#include "platform/url_scheme.h"
#include "support/test_support.h"

namespace {

TEST(DesktopExec, NamesTheProgramBareWhenItCanElseQuotesItAsOneArgument) {
  struct Case {
    std::string program;
    std::string exec;
  };
  // A path made only of letters, digits, non-ASCII text and + , : @ = _ - . / is written bare;
  // anything else goes in double quotes. Inside the quotes each ", $ and ` gets a backslash, and
  // then every backslash is doubled again, so one literal backslash becomes four. Each % becomes
  // %%, and a tab is kept as it is.
  for (const Case& c : std::vector<Case>{
           {"/opt/zarno/zarno-launcher", "/opt/zarno/zarno-launcher %u"},
           {"/home/şükrü/.local/share/zarno-url-handler/zarno-url-handler",
            "/home/şükrü/.local/share/zarno-url-handler/zarno-url-handler %u"},
           {"/opt/a+b,c:d@e=f_g-2.1/z", "/opt/a+b,c:d@e=f_g-2.1/z %u"},
           {"/opt/a~b/z", R"("/opt/a~b/z" %u)"},
           {"/opt/a;b/z", R"("/opt/a;b/z" %u)"},
           {"/opt/a'b/z", R"("/opt/a'b/z" %u)"},
           {"/home/a b/z", R"("/home/a b/z" %u)"},
           {"/x/\"q\"/$HOME/`id`/100%", R"("/x/\\"q\\"/\\$HOME/\\`id\\`/100%%" %u)"},
           {"/x/back\\slash", R"("/x/back\\\\slash" %u)"},
           {"/x/tab\there", R"("/x/tab\there" %u)"},
       }) {
    EXPECT_EQ(platform::desktop_exec_value(c.program, "%u"), c.exec) << c.program;
  }
}

TEST(MimeappsList, SetsTheDefaultAndKeepsEveryOtherLine) {
  const std::string line = "x-scheme-handler/zarno=zarno-url-handler.desktop;";
  struct Case {
    const char* what;
    std::string before;
    std::string after;
  };
  // Our line is inserted after the last entry of [Default Applications], before its trailing blank
  // line, and a missing section is appended after a blank line. An existing key is matched with
  // the blanks around it and the = trimmed; it is replaced where it stood and later copies are
  // removed.
  for (const Case& c : std::vector<Case>{
           {"empty file", "", "[Default Applications]\n" + line + "\n"},
           {"no defaults section", "[Added Associations]\ntext/plain=gedit.desktop;",
            "[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\n" + line + "\n"},
           {"section without our line",
            "# mine\n[Default Applications]\ntext/html=firefox.desktop;\n\n[Added Associations]\nimage/png=eog.desktop;\n",
            "# mine\n[Default Applications]\ntext/html=firefox.desktop;\n" + line +
                "\n\n[Added Associations]\nimage/png=eog.desktop;\n"},
           {"other handler replaced in place, duplicates dropped",
            "[Default Applications]\na/b=c.desktop;\n x-scheme-handler/zarno = old.desktop;\nd/e=f.desktop;\nx-scheme-handler/zarno=x;\n",
            "[Default Applications]\na/b=c.desktop;\n" + line + "\nd/e=f.desktop;\n"},
           {"our key in another section is not ours to change",
            "[Added Associations]\nx-scheme-handler/zarno=other.desktop;\n[Default Applications]\n",
            "[Added Associations]\nx-scheme-handler/zarno=other.desktop;\n[Default Applications]\n" + line + "\n"},
           {"similar keys stay", "[Default Applications]\nx-scheme-handler/zarnox=a;\r\n#x-scheme-handler/zarno=b;\n",
            "[Default Applications]\nx-scheme-handler/zarnox=a;\r\n#x-scheme-handler/zarno=b;\n" + line + "\n"},
       }) {
    // Each case runs twice, and the second pass must return the first pass's text unchanged, so
    // repeated registration never piles up lines.
    std::string once = platform::with_default_application(c.before, "x-scheme-handler/zarno", "zarno-url-handler.desktop");
    EXPECT_EQ(once, c.after) << c.what;
    EXPECT_EQ(platform::with_default_application(once, "x-scheme-handler/zarno", "zarno-url-handler.desktop"), once) << c.what;
  }
}

TEST(UrlSchemeDirs, FollowXdgVariablesOrHome) {
  testkit::ScopedEnv home("HOME", "/home/u");
  {
    testkit::ScopedEnv data("XDG_DATA_HOME", std::nullopt), config("XDG_CONFIG_HOME", std::nullopt);
    EXPECT_EQ(platform::user_applications_dir(), "/home/u/.local/share/applications");
    EXPECT_EQ(platform::user_mimeapps_list(), "/home/u/.config/mimeapps.list");
  }
  {
    // The absolute XDG_DATA_HOME is used, but a relative XDG_CONFIG_HOME is ignored, so the config
    // path falls back to HOME/.config.
    testkit::ScopedEnv data("XDG_DATA_HOME", "/d"), config("XDG_CONFIG_HOME", "relative/is/ignored");
    EXPECT_EQ(platform::user_applications_dir(), "/d/applications");
    EXPECT_EQ(platform::user_mimeapps_list(), "/home/u/.config/mimeapps.list");
  }
}

}  // namespace
