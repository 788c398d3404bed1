// The build's generator of the page's api and the native channel table refuses a table it would turn
// into a wrong page or a wrong program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/process.h"
#include "support/test_support.h"

namespace {

// Holds one run of the generator. ok is set only when cmake exited with 0; on failure, messages
// holds its flattened output, and on success, script and table hold the two generated files.
struct Generated {
  bool ok;
  std::string messages;
  std::string script;
  std::string table;
};

// CMake wraps its messages: one space for each run of blanks and line ends.
std::string unwrapped(const std::string& text) {
  // For example "a\n  b" becomes "a b", and leading blanks are dropped, so the searched message
  // fragments match however cmake broke its lines.
  std::string flat;
  for (char c : text) {
    bool blank = c == ' ' || c == '\n';
    if (!blank) flat += c;
    else if (!flat.empty() && flat.back() != ' ') flat += ' ';
  }
  return flat;
}

// Runs the generator on the given rows and the real bridge script.
Generated generate(const testkit::TempDir& dir, const std::string& rows) {
  // The header row is written first, so the rows under test start on the second line.
  testkit::write_file(dir.path() / "channels.table", "# kind | method | channel | arguments | guard | command\n" + rows);
  platform::SpawnOptions options;
  // Runs the generator in cmake's script mode, passing the table, the real page script, the header
  // template and the output folder as variables.
  options.argv = {"cmake",
                  "-DTABLE=" + (dir.path() / "channels.table").string(),
                  "-DSCRIPT=" + (testkit::source_dir() / "src/app/bridge_script.js").string(),
                  "-DHEADER_TEMPLATE=" + (testkit::source_dir() / "cmake/bridge_script.h.in").string(),
                  "-DOUT=" + dir.path().string(),
                  "-P",
                  (testkit::source_dir() / "cmake/page_channels_generate.cmake").string()};
  auto run = platform::run_captured(options, std::chrono::seconds(60));
  // When cmake cannot be started at all, the spawn error becomes the message.
  if (!run) return {false, run.error(), "", ""};
  if (run->status.code != 0) return {false, unwrapped(run->out + run->err), "", ""};
  return {true, "", testkit::read_file(dir.path() / "bridge_script.js"), testkit::read_file(dir.path() / "page_channels.cpp")};
}

TEST(PageChannelsTable, RowsThatWouldMisleadThePageOrTheProgramAreRefused) {
  struct Case {
    const char* name;
    std::string rows;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"two rows of one invoke channel",
       "invoke | a | get-x | - | - | get_x\ninvoke | b | get-x | - | - | get_y\n", "has a row already"},
      {"two rows of one method", "send | a | x | - | - | x\ninvoke | a | y | - | - | y\n", "method a has a row already"},
      {"a guard on a send", "send | a | x | - | username social_empty | x\n", "only invokes have guards"},
      {"an unknown guarded user", "invoke | a | x | - | anybody social_empty | x\n", "the guarded user is one of"},
      {"an invoke without command", "invoke | a | x | - | - | -\n", "names its command"},
      {"positional arguments on a send", "send | a | x | ...values | - | x\n", "arguments are"},
      {"a parameter that is no name", "invoke | a | x | {user-name} | - | x\n", "a parameter is a name"},
      {"an event with a command", "event | onX | x | callback | - | x\n", "an event row"},
      {"a missing column", "invoke | a | x | - | x\n", "six columns"},
      {"one command for a send and an invoke", "send | a | x | - | - | f\ninvoke | b | y | - | - | f\n",
       "serves both a send and an invoke"},
  };
  // Each case runs in a fresh folder, so no output of an earlier case can be read.
  for (const Case& c : cases) {
    testkit::TempDir dir;
    Generated out = generate(dir, c.rows);
    EXPECT_FALSE(out.ok) << c.name;
    // Only a fragment of the unwrapped output is checked, not the whole message.
    EXPECT_NE(out.messages.find(c.message), std::string::npos) << c.name << "\n" << out.messages;
  }

  // A send and an invoke of one name are two channels (the developer tools have both).
  testkit::TempDir dir;
  // The send row has "-" as its method and the invoke row names a guard of the active session with
  // a role. Both rows share the channel open-x.
  Generated both = generate(dir, "send | - | open-x | - | - | window_command<WindowAction::Close>\n"
                                 "invoke | openX | open-x | - | active default_role | open_x\n");
  ASSERT_TRUE(both.ok) << both.messages;
  // The invoke becomes a page method that calls invokeIpc with its channel name.
  EXPECT_NE(both.script.find("    openX: () => invokeIpc('open-x'),\n"), std::string::npos) << both.script;
  // Both rows land in the native table under the same channel: the send with its command alone,
  // and the invoke with its command and guard.
  EXPECT_NE(both.table.find("{\"open-x\", window_command<WindowAction::Close>}"), std::string::npos) << both.table;
  EXPECT_NE(both.table.find("{\"open-x\", {open_x, ChannelGuard{GuardedUser::ActiveSession, default_role}}}"),
            std::string::npos)
      << both.table;
}

}  // namespace
