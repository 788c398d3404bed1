#include <gtest/gtest.h>
#include <signal.h>

#include <thread>

#include "platform/process.h"
#include "support/test_support.h"

namespace {

using namespace std::chrono_literals;

// Alive and not a zombie waiting for its new parent to reap it.
bool running(int pid) {
  if (::kill(pid, 0) != 0) return false;
  std::string stat = testkit::read_file("/proc/" + std::to_string(pid) + "/stat");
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
  EXPECT_FALSE(run->status.code.has_value());
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
}

TEST(Spawn, ArgumentsAreNeverInterpretedByAShell) {
  platform::SpawnOptions options;
  options.argv = {"printf", "%s|", "a b; echo injected", "$(id)"};
  auto run = platform::run_captured(options, 10s);
  ASSERT_TRUE(run.ok());
  EXPECT_EQ(run->out, "a b; echo injected|$(id)|");
}

TEST(Spawn, EnvironmentAndWorkingFolder) {
  platform::SpawnOptions options = sh("echo \"$ZARNO_X:${HOME-unset}:$(pwd)\"");
  options.env_set = {{"ZARNO_X", "1"}};
  options.env_unset = {"HOME"};
  options.working_dir = "/tmp";
  auto run = platform::run_captured(options, 10s);
  ASSERT_TRUE(run.ok());
  EXPECT_EQ(run->out, "1:unset:/tmp\n");
}

TEST(Spawn, MissingProgramIsAnError) {
  platform::SpawnOptions options;
  options.argv = {"/nonexistent/program"};
  auto started = platform::spawn(options);
  ASSERT_FALSE(started.ok());
  EXPECT_NE(started.error().find("/nonexistent/program"), std::string::npos);
}

TEST(Spawn, KillEndsTheWholeProcessGroup) {
  auto started = platform::spawn(sh("sleep 60 & echo $!; wait"));
  ASSERT_TRUE(started.ok());
  auto& child = **started;
  char buffer[64] = {};
  long n = child.read_stdout(buffer, sizeof buffer - 1);
  ASSERT_GT(n, 0);
  int grandchild = std::stoi(buffer);
  child.kill();
  auto status = child.wait();
  EXPECT_EQ(status.signal, SIGKILL);
  for (int i = 0; i < 100 && running(grandchild); ++i) std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(running(grandchild)) << "grandchild survived";
}

TEST(Spawn, StandardInputIsEmpty) {
  auto run = platform::run_captured(sh("cat; echo done"), 10s);
  ASSERT_TRUE(run.ok());
  EXPECT_EQ(run->out, "done\n");
}

}  // namespace
