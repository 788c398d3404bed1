/*
 * Checks the live performance sampler against a real forked process and a test clock. BusyChild
 * forks a spinning child that has already touched 64 MiB before its constructor returns. put_game
 * and empty_slot swap that child in and out of the shared running-game slot under the slot's
 * mutex. Each test calls sample_live_perf repeatedly while advancing the clock, because uptime and
 * a report's freshness are measured from earlier samples and reports kept by the telemetry module.
 * The fixture clears that module's in-game state before each test, so no report or tracked game
 * carries over to the next test.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "core/telemetry.h"
#include "support/scoped_clocks.h"

namespace {

using namespace std::chrono_literals;

// A busy child of our own, under a name with blanks and parentheses, holding 64 MiB.
class BusyChild final : public platform::ChildProcess {
 public:
  // 64u << 20 is 67,108,864 bytes, so a resident child should show at least 64 MB of game RAM.
  static constexpr std::size_t kHeld = 64u << 20;

  // If pipe fails, the constructor returns with pid_ still -1. If fork fails, pid_ is negative and
  // the parent skips the wait, which is why callers check pid() > 0.
  BusyChild() {
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::prctl(PR_SET_NAME, "ja va) (x 1", 0, 0, 0);
      void* block = ::mmap(nullptr, kHeld, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (block != MAP_FAILED) {
        auto* bytes = static_cast<volatile char*>(block);  // volatile: the stores must really happen
        // Touching one byte in each 4096-byte page makes every page resident, so the memory counts
        // as used rather than only reserved.
        for (std::size_t at = 0; at < kHeld; at += 4096) bytes[at] = 1;
      }
      (void)!::write(ready[1], "r", 1);  // the memory is held from here on
      // The child never exits on its own: it spins until kill() sends SIGKILL, keeping one
      // processor busy the whole time.
      volatile unsigned long spin = 0;
      while (true) spin = spin + 1;
    }
    // The parent closes its copy of the write end before reading, so read returns end-of-file if
    // the child dies without writing, instead of blocking forever.
    char byte = 0;
    ::close(ready[1]);
    if (pid_ > 0) (void)!::read(ready[0], &byte, 1);
    ::close(ready[0]);
  }
  ~BusyChild() override { kill(); }

  int pid() const override { return pid_; }
  // The sampler only needs pid() and kill() here, so the output and wait methods do nothing.
  long read_stdout(char*, std::size_t) override { return -1; }
  long read_stderr(char*, std::size_t) override { return -1; }
  std::optional<platform::ExitStatus> try_wait() override { return std::nullopt; }
  platform::ExitStatus wait() override { return {}; }
  // SIGKILL followed by waitpid reaps the child, so no zombie stays behind. Resetting pid_ to -1
  // makes any second call do nothing, including the destructor's call after an explicit kill.
  void kill() override {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }

 private:
  pid_t pid_ = -1;
};

// A null child leaves the game's pid at 0. The GameProcess is built outside the lock, and only the
// pointer swap happens under the slot's mutex.
void put_game(const RunningGameSlot& slot, std::unique_ptr<platform::ChildProcess> child) {
  auto game = std::make_shared<GameProcess>();
  game->pid = child ? child->pid() : 0;
  game->child = std::move(child);
  std::lock_guard lock(slot->mutex);
  slot->game = game;
}

void empty_slot(const RunningGameSlot& slot) {
  std::lock_guard lock(slot->mutex);
  slot->game.reset();
}

class Telemetry : public ::testing::Test {
 protected:
  void SetUp() override { telemetry::clear_in_game_telemetry(); }
  RunningGameSlot slot = make_running_game_slot();
  // The clock the sampler reads is pinned to a fixed local time, and advance() moves it without
  // real waiting; this is how uptime and report age are driven.
  testkit::ScopedClocks clock{testkit::local_time(2026, 5, 1, 12, 0)};
};

// With an empty slot and no report, every game and in-game field stays zero or empty, while the
// machine-wide figures are real.
TEST_F(Telemetry, WithoutGameOrReportOnlySystemFiguresAreFilled) {
  telemetry::LivePerfSnapshot s = telemetry::sample_live_perf(slot);
  EXPECT_FALSE(s.game_running);
  EXPECT_FALSE(s.game_pid.has_value());
  EXPECT_EQ(s.game_ram_mb, 0u);
  EXPECT_EQ(s.game_cpu_pct, 0.0f);
  EXPECT_EQ(s.uptime_sec, 0u);
  EXPECT_FALSE(s.in_game_active);
  EXPECT_EQ(s.in_game_server, "");
  EXPECT_GE(s.cpu_cores, 1u);
  EXPECT_GT(s.sys_ram_total_mb, 1u);
  EXPECT_GT(s.sys_ram_used_mb, 0u);
  EXPECT_LE(s.sys_ram_used_mb, s.sys_ram_total_mb);
  EXPECT_GE(s.sys_cpu_pct, 0.0f);
  EXPECT_LE(s.sys_cpu_pct, 100.0f);

  // The JSON keys must come out in exactly this order, and a missing pid is written as null rather
  // than 0.
  OrderedJson json = telemetry::to_json(s);
  std::vector<std::string> keys;
  for (const auto& [key, value] : json.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"gameRunning", "gamePid", "gameRamMb", "gameCpuPct", "uptimeSec",
                                            "sysRamUsedMb", "sysRamTotalMb", "sysCpuPct", "cpuCores", "inGameActive",
                                            "inGameFps", "heapUsedMb", "heapMaxMb", "inGamePingMs", "inGameServer"}));
  EXPECT_TRUE(json["gamePid"].is_null());
}

TEST_F(Telemetry, BusyGameProcessShowsPlausibleFigures) {
  auto child = std::make_unique<BusyChild>();
  int pid = child->pid();
  ASSERT_GT(pid, 0);
  put_game(slot, std::move(child));

  // The first sample of a pid starts its uptime at 0.
  telemetry::LivePerfSnapshot first = telemetry::sample_live_perf(slot);
  EXPECT_TRUE(first.game_running);
  EXPECT_EQ(first.game_pid, static_cast<std::uint32_t>(pid));
  EXPECT_EQ(first.uptime_sec, 0u);

  std::this_thread::sleep_for(1s);  // the child holds its memory already; let it spin between two samples
  clock.advance(3s);
  // Only the test clock moved by 3 s, so uptime reads 3 even though one real second passed.
  telemetry::LivePerfSnapshot second = telemetry::sample_live_perf(slot);
  EXPECT_EQ(second.uptime_sec, 3u);
  EXPECT_GE(second.game_ram_mb, 64u);
  EXPECT_LT(second.game_ram_mb, second.sys_ram_total_mb);
  // One spinning thread is at most one processor's share of the machine.
  float one_processor = 100.0f / static_cast<float>(second.cpu_cores);
  EXPECT_GT(second.game_cpu_pct, 0.0f);
  // Worked bound: with 8 cores, one processor is 12.5%, so the limit is 12.5 × 1.25 + 1 = 16.625%.
  EXPECT_LE(second.game_cpu_pct, one_processor * 1.25f + 1.0f);

  empty_slot(slot);
  // Once the slot is empty, the tracked game is forgotten and every game figure falls back to
  // zero.
  telemetry::LivePerfSnapshot after = telemetry::sample_live_perf(slot);
  EXPECT_FALSE(after.game_running);
  EXPECT_EQ(after.game_ram_mb, 0u);
  EXPECT_EQ(after.uptime_sec, 0u);
}

TEST_F(Telemetry, UptimeRestartsForANewProcessAndAnEndedOneCountsAsUnknown) {
  put_game(slot, std::make_unique<BusyChild>());
  telemetry::sample_live_perf(slot);
  clock.advance(5s);
  // The second sample of the same process reports the 5 s the clock moved since the first sample.
  EXPECT_EQ(telemetry::sample_live_perf(slot).uptime_sec, 5u);

  auto next = std::make_unique<BusyChild>();
  next->kill();  // its process is gone, but the slot still holds it
  // kill() has already set pid() to -1, so the new game is stored with pid -1. It still counts as
  // running, but uptime restarts and its RAM and CPU read as 0.
  put_game(slot, std::move(next));
  telemetry::LivePerfSnapshot s = telemetry::sample_live_perf(slot);
  EXPECT_TRUE(s.game_running);
  EXPECT_EQ(s.uptime_sec, 0u);
  EXPECT_EQ(s.game_ram_mb, 0u);
  EXPECT_EQ(s.game_cpu_pct, 0.0f);
}

TEST_F(Telemetry, InGameReportIsShownWhileAtMostSevenWholeSecondsOld) {
  telemetry::record_in_game_telemetry(144, 900, 4096, 35, "  Survival  ");
  // 7900 ms is seven whole seconds, so the report is still fresh; the next 100 ms make it 8000 ms,
  // past the limit.
  clock.advance(7900ms);
  telemetry::LivePerfSnapshot fresh = telemetry::sample_live_perf(slot);
  EXPECT_TRUE(fresh.in_game_active);
  EXPECT_EQ(fresh.in_game_fps, 144u);
  EXPECT_EQ(fresh.heap_used_mb, 900u);
  EXPECT_EQ(fresh.heap_max_mb, 4096u);
  EXPECT_EQ(fresh.in_game_ping_ms, 35);
  // The server name comes back with its surrounding blanks trimmed.
  EXPECT_EQ(fresh.in_game_server, "Survival");

  clock.advance(100ms);
  // Once the report is stale, every in-game field is reset, not only the active flag.
  telemetry::LivePerfSnapshot stale = telemetry::sample_live_perf(slot);
  EXPECT_FALSE(stale.in_game_active);
  EXPECT_EQ(stale.in_game_fps, 0u);
  EXPECT_EQ(stale.in_game_server, "");

  // Reports every five seconds never let it lapse.
  for (int i = 0; i < 4; ++i) {
    telemetry::record_in_game_telemetry(60, 1, 2, 3, "s");
    clock.advance(5s);
    EXPECT_TRUE(telemetry::sample_live_perf(slot).in_game_active) << i;
  }
}

// A 0 fps report counts only while a game is in the slot. Emptying the slot drops the report, and
// a new game does not bring it back.
TEST_F(Telemetry, ZeroFpsReportCountsOnlyWhileTheGameRuns) {
  telemetry::record_in_game_telemetry(0, 500, 1000, 20, "Lobby");
  EXPECT_FALSE(telemetry::sample_live_perf(slot).in_game_active);

  put_game(slot, std::make_unique<BusyChild>());
  telemetry::record_in_game_telemetry(0, 500, 1000, 20, "Lobby");
  EXPECT_TRUE(telemetry::sample_live_perf(slot).in_game_active);

  empty_slot(slot);  // the game ended: the tracked game's report goes with it
  EXPECT_FALSE(telemetry::sample_live_perf(slot).in_game_active);
  put_game(slot, std::make_unique<BusyChild>());
  EXPECT_FALSE(telemetry::sample_live_perf(slot).in_game_active);
}

TEST_F(Telemetry, ClearForgetsTheReportAndTheTrackedGame) {
  put_game(slot, std::make_unique<BusyChild>());
  telemetry::sample_live_perf(slot);
  telemetry::record_in_game_telemetry(90, 1, 2, 3, "s");
  clock.advance(4s);
  // Clearing also forgets the game's start, so the next sample restarts uptime at 0 despite the 4
  // s advance.
  telemetry::clear_in_game_telemetry();
  telemetry::LivePerfSnapshot s = telemetry::sample_live_perf(slot);
  EXPECT_FALSE(s.in_game_active);
  EXPECT_EQ(s.uptime_sec, 0u);
}

}  // namespace
