/*
 * Starts a private dbus-daemon and fake MPRIS players so media tests never touch the machine's own
 * session. PrivateBus spawns the daemon, reads the bus address from its stdout and exports it for
 * the object's lifetime. FakePlayer writes its initial JSON state, spawns the Python fixture and
 * waits for the fixture's ".ready" file. After that the test steers the player by rewriting the
 * state file and reads back its call log. Both objects kill their child process when destroyed.
 */
#include "support/media_session_fakes.h"

#include <gtest/gtest.h>

namespace testkit {

PrivateBus::PrivateBus() {
  platform::SpawnOptions options;
  options.argv = {"dbus-daemon", "--session", "--nofork", "--print-address=1"};
  auto started = platform::spawn(options);
  // If the daemon cannot be spawned, DBUS_SESSION_BUS_ADDRESS is left as the environment already
  // had it.
  if (!started.ok()) return;
  daemon = std::move(*started);
  std::string line;
  char c;
  while (daemon->read_stdout(&c, 1) == 1 && c != '\n') line += c;
  // The address is read one byte at a time up to the first newline, which is where
  // --print-address=1 ends it. Reading also stops as soon as the pipe yields no byte.
  address.emplace("DBUS_SESSION_BUS_ADDRESS", line);
}

PrivateBus::~PrivateBus() {
  if (daemon) daemon->kill();
}

FakePlayer::FakePlayer(const fs::path& dir, const std::string& name, const Json& initial)
    : state(dir / (name + ".json")), log(dir / (name + ".log")) {
  set(initial);
  // The state file is written before the spawn, and the fixture creates the ready file that the
  // wait below polls for.
  fs::path ready = dir / (name + ".ready");
  platform::SpawnOptions options;
  options.argv = {"/usr/bin/python3", fixture_path("fake_mpris_player.py").string(), name, state.string(),
                  log.string(), ready.string()};
  options.capture_stdout = options.capture_stderr = false;
  auto started = platform::spawn(options);
  if (started.ok()) process = std::move(*started);
  EXPECT_TRUE(wait_until([&] { return fs::exists(ready); })) << "the fake player " << name << " did not start";
}

FakePlayer::~FakePlayer() {
  if (process) process->kill();
}

void FakePlayer::set(const Json& value) const { write_file(state, value.dump()); }

std::string FakePlayer::calls() const { return fs::exists(log) ? read_file(log) : ""; }

// The count is the byte length of the file at the log path plus ".reads", not a number of lines.
std::size_t FakePlayer::reads() const { return read_file(log.string() + ".reads").size(); }

// Position and length are in MPRIS microseconds, so 30'000'000 and 180'000'000 are 30 s and 180 s.
Json fake_track(const std::string& status, const std::string& title, const std::string& art) {
  return {{"status", status},
          {"position", 30'000'000},
          {"metadata",
           {{"xesam:title", title},
            {"xesam:artist", {"Birinci", "İkinci"}},
            {"xesam:album", "Albüm"},
            {"mpris:length", 180'000'000},
            {"mpris:artUrl", art}}}};
}

}  // namespace testkit
