// What the game watchers report to the launch thread, over one channel per launch.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace game_process {

struct GameEvent {
  enum class Kind { Line, Exit };
  Kind kind = Kind::Line;
  std::string line;                        // Line: one output line without its line end
  std::optional<std::int32_t> exit_code;   // Exit: absent after a kill or a death by signal

  static GameEvent Line(std::string text) { return {Kind::Line, std::move(text), std::nullopt}; }
  static GameEvent Exit(std::optional<std::int32_t> code) { return {Kind::Exit, {}, code}; }
};

struct GameChannelState;

// A sending end; copies are further sending ends. Sending never blocks.
class GameEventSender {
 public:
  explicit GameEventSender(std::shared_ptr<GameChannelState> state);
  GameEventSender(const GameEventSender& other);
  GameEventSender(GameEventSender&& other) noexcept;
  GameEventSender& operator=(GameEventSender other) noexcept;
  ~GameEventSender();

  // false when the receiving end is gone (the event is dropped).
  bool send(GameEvent event) const;

 private:
  void release();
  std::shared_ptr<GameChannelState> state_;
};

// The one receiving end, kept by the launch thread.
class GameEventReceiver {
 public:
  explicit GameEventReceiver(std::shared_ptr<GameChannelState> state);
  GameEventReceiver(GameEventReceiver&&) noexcept = default;
  GameEventReceiver& operator=(GameEventReceiver&&) noexcept = default;
  ~GameEventReceiver();

  // Waits for the next event; nullopt once every sending end is gone and nothing is left.
  std::optional<GameEvent> receive();
  // The same, giving up after timeout (nullopt also then).
  std::optional<GameEvent> receive_for(std::chrono::milliseconds timeout);

 private:
  std::shared_ptr<GameChannelState> state_;
};

std::pair<GameEventSender, GameEventReceiver> make_game_channel();

}  // namespace game_process
