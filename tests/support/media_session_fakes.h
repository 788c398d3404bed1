// A private session bus and fake MPRIS players on it (tests/fixtures/fake_mpris_player.py), so no
// player of the machine takes part in a media test.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "common/json.h"
#include "platform/process.h"
#include "support/test_support.h"

namespace testkit {

// Starts dbus-daemon and points DBUS_SESSION_BUS_ADDRESS at it for the scope.
struct PrivateBus {
  std::unique_ptr<platform::ChildProcess> daemon;
  std::optional<ScopedEnv> address;

  PrivateBus();
  ~PrivateBus();
};

// One player named org.mpris.MediaPlayer2.<name>; its state comes from a JSON file the test rewrites,
// and every transport call is appended to a log.
struct FakePlayer {
  fs::path state, log;
  std::unique_ptr<platform::ChildProcess> process;

  FakePlayer(const fs::path& dir, const std::string& name, const Json& initial);
  ~FakePlayer();
  void set(const Json& value) const;
  std::string calls() const;
  std::size_t reads() const;
};

// A player state: status, 30 s into a 180 s track with two artists and an album.
Json fake_track(const std::string& status, const std::string& title, const std::string& art = "");

}  // namespace testkit
