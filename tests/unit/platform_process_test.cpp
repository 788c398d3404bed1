/*
 * Tests how `platform` starts child programs. `run_captured` is checked for stdout, stderr and
 * exit code, for large output and for timeouts. `spawn` is checked for argv passed without a
 * shell, for environment and folder settings, and for the launcher-only variables being dropped.
 * Two more tests check that `kill` reaches the whole process group and that only descriptors 0 to
 * 2 are inherited. A few local helpers support these tests: `running` reads `/proc/<pid>/stat`,
 * and `listed_descriptors` parses `ls -l` output.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/memory.h"
#include "platform/process.h"
#include "platform/webview.h"
#include "support/test_support.h"

namespace {

using namespace std::chrono_literals;

// Alive and not a zombie waiting for its new parent to reap it.
bool running(int pid) {
  // Signal 0 only checks that the pid exists.
  if (::kill(pid, 0) != 0) return false;
  std::string stat = testkit::read_file("/proc/" + std::to_string(pid) + "/stat");
  // The command name inside the parentheses may itself contain spaces or ")", so the last ")" is
  // used. The state letter follows it after one space.
  auto close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

platform::SpawnOptions sh(const std::string& script) {
  platform::SpawnOptions options;
  options.argv = {"/bin/sh", "-c", script};
  return options;
}

TEST(RunCaptured, ReadsBothPipesAndTheExitCode) {
  auto run = platform::run_captured(sh("echo out; echo err >&2; exit 7"), 10s);
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_EQ(run->out, "out\n");
  EXPECT_EQ(run->err, "err\n");
  EXPECT_EQ(run->status.code, 7);
}

TEST(RunCaptured, LargeOutputOnBothPipesDoesNotDeadlock) {
  // 300000 bytes on each stream is more than a pipe buffer holds. Reading one pipe to its end
  // before the other would leave the child blocked on a full pipe.
  auto run = platform::run_captured(sh("head -c 300000 /dev/zero >&2; head -c 300000 /dev/zero"), 10s);
  ASSERT_TRUE(run.ok());
  EXPECT_EQ(run->out.size(), 300000u);
  EXPECT_EQ(run->err.size(), 300000u);
}

TEST(RunCaptured, KillsAChildThatHangs) {
  auto started = std::chrono::steady_clock::now();
  auto run = platform::run_captured(sh("sleep 30"), 300ms);
  ASSERT_TRUE(run.ok());
  EXPECT_TRUE(run->timed_out);
  // A child ended by the timeout's kill has no exit code.
  EXPECT_FALSE(run->status.code.has_value());
  // The bound is loose. It only shows the run did not wait out the 30-second sleep.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
}

TEST(Spawn, ArgumentsAreNeverInterpretedByAShell) {
  platform::SpawnOptions options;
  // printf repeats "%s|" for each argument, so any shell expansion would change the output.
  options.argv = {"printf", "%s|", "a b; echo injected", "$(id)"};
  auto run = platform::run_captured(options, 10s);
  ASSERT_TRUE(run.ok());
  EXPECT_EQ(run->out, "a b; echo injected|$(id)|");
}

TEST(Spawn, EnvironmentAndWorkingFolder) {
  // `${HOME-unset}` prints "unset" only when HOME is absent, not when it is empty.
  platform::SpawnOptions options = sh("echo \"$ZARNO_X:${HOME-unset}:$(pwd)\"");
  options.env_set = {{"ZARNO_X", "1"}};
  options.env_unset = {"HOME"};
  options.working_dir = "/tmp";
  auto run = platform::run_captured(options, 10s);
  ASSERT_TRUE(run.ok());
  EXPECT_EQ(run->out, "1:unset:/tmp\n");
}

// The heap, script compiler and GL settings are meant for the launcher and its web view's processes; the
// game and every other program the launcher starts must not inherit them. A variable the user set stays
// for all.
TEST(Spawn, TheWebViewsSettingsAreNotPassedOn) {
  const std::vector<std::string> variables = {"MALLOC_TRIM_THRESHOLD_", "JSC_useDFGJIT", "GDK_GL",
                                              "WEBKIT_DISABLE_DMABUF_RENDERER", "WEBKIT_WEB_RENDER_DEVICE_FILE"};
  std::vector<std::string> set_by_us;
  for (const auto& name : variables) {
    // A variable the caller already set is meant to reach children, so only the ones these calls
    // add can be checked.
    if (std::getenv(name.c_str()) == nullptr) set_by_us.push_back(name);
  }
  if (set_by_us.empty()) GTEST_SKIP() << "all set by the caller, so every process keeps them";
  {
    // The scope ends before the loop, so this override is undone and only the variables set by the
    // two calls remain.
    testkit::ScopedEnv software_gl{"ZARNO_ACCELERATED_COMPOSITING", "0"};  // as on a machine without a GPU
    platform::keep_web_processes_lean();
    platform::keep_gl_out_of_the_launcher_process();
  }

  for (const auto& name : set_by_us) {
    SCOPED_TRACE(name);
    // Without this check, the "[unset]" result below would pass even if the calls had never set
    // the variable.
    ASSERT_NE(std::getenv(name.c_str()), nullptr);
    auto run = platform::run_captured(sh("echo \"[${" + name + "-unset}]\""), 10s);
    ASSERT_TRUE(run.ok()) << run.error();
    EXPECT_EQ(run->out, "[unset]\n");
  }
}

TEST(Spawn, MissingProgramIsAnError) {
  platform::SpawnOptions options;
  options.argv = {"/nonexistent/program"};
  auto started = platform::spawn(options);
  ASSERT_FALSE(started.ok());
  EXPECT_NE(started.error().find("/nonexistent/program"), std::string::npos);
}

TEST(Spawn, KillEndsTheWholeProcessGroup) {
  // `$!` prints the background sleep's pid. `wait` keeps the shell alive, so both processes are
  // running when `kill` is called.
  auto started = platform::spawn(sh("sleep 60 & echo $!; wait"));
  ASSERT_TRUE(started.ok());
  auto& child = **started;
  char buffer[64] = {};
  // One byte is kept back so the buffer stays zero-terminated. `stoi` stops at the newline after
  // the pid.
  long n = child.read_stdout(buffer, sizeof buffer - 1);
  ASSERT_GT(n, 0);
  int grandchild = std::stoi(buffer);
  child.kill();
  auto status = child.wait();
  EXPECT_EQ(status.signal, SIGKILL);
  // The grandchild is polled, and counts as gone once it has ended or is only a zombie awaiting
  // its reaper.
  EXPECT_TRUE(testkit::wait_until([&] { return !running(grandchild); })) << "grandchild survived";
}

TEST(Spawn, StandardInputIsEmpty) {
  // `cat` gets end of input at once. If stdin were inherited, the command could block or copy the
  // caller's input.
  auto run = platform::run_captured(sh("cat; echo done"), 10s);
  ASSERT_TRUE(run.ok());
  EXPECT_EQ(run->out, "done\n");
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // A trailing piece with no final newline is not returned.
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// Descriptor number and target of each line of `ls -l /proc/self/fd`.
std::vector<std::pair<int, std::string>> listed_descriptors(const std::string& listing) {
  std::vector<std::pair<int, std::string>> out;
  for (const std::string& line : lines_of(listing)) {
    auto arrow = line.find(" -> ");
    if (arrow == std::string::npos) continue;
    // The number is the word just before the arrow. For example, "... 64 Jan 1 3 -> /proc/9/fd"
    // gives (3, "/proc/9/fd").
    auto number_begin = line.rfind(' ', arrow - 1) + 1;
    out.emplace_back(std::stoi(line.substr(number_begin, arrow - number_begin)), line.substr(arrow + 4));
  }
  return out;
}

TEST(Spawn, TheChildInheritsNoDescriptorBeyondTheStandardThree) {
  testkit::TempDir dir;
  testkit::write_file(dir / "held-open", "x");
  std::FILE* held = std::fopen((dir / "held-open").c_str(), "r");  // not close-on-exec
  ASSERT_TRUE(held);
  // The test runs with and without capture pipes, because the pipes are extra descriptors in the
  // parent that must not leak either.
  for (bool captured : {true, false}) {
    SCOPED_TRACE(captured);
    platform::SpawnOptions options;
    // `exec` replaces the shell, so the listing is of `ls`'s own descriptor table. Its stdout is
    // the listing file.
    options.argv = {"/bin/sh", "-c", "exec ls -l /proc/self/fd > " + (dir / "listing").string()};
    options.capture_stdout = captured;
    options.capture_stderr = captured;
    auto child = platform::spawn(options);
    ASSERT_TRUE(child.ok()) << child.error();
    EXPECT_EQ((*child)->wait().code, 0);
    auto listed = listed_descriptors(testkit::read_file(dir / "listing"));
    // At least descriptors 0, 1 and 2 must appear.
    ASSERT_GE(listed.size(), 3u);
    for (const auto& [fd, target] : listed) {
      // ls holds only its own listing of the folder open.
      if (fd <= 2) continue;
      EXPECT_TRUE(target.starts_with("/proc/") && target.ends_with("/fd")) << fd << " -> " << target;
    }
  }
  std::fclose(held);
}

}  // namespace
