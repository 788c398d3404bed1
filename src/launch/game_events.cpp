/*
 * Implements a channel with many sending ends and one receiving end, all sharing one
 * GameChannelState. Senders append under the mutex and wake the waiter, and the receiver takes
 * events in arrival order. Each sending end that holds the state is counted in senders, and
 * releasing it lowers the count and notifies, so a receiver waiting on an empty queue returns
 * nullopt once the count reaches zero. Destroying the receiver marks it dead and clears the queue,
 * after which send drops events and returns false.
 */
#include "launch/game_events.h"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace game_process {

struct GameChannelState {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<GameEvent> queue;
  // Counts the sending ends that still hold this state; a moved-from sender holds none and is not
  // counted.
  int senders = 0;
  bool receiver_alive = true;
};

GameEventSender::GameEventSender(std::shared_ptr<GameChannelState> state) : state_(std::move(state)) {
  std::lock_guard lock(state_->mutex);
  ++state_->senders;
}

// Delegating to the state constructor makes the copy raise senders too.
GameEventSender::GameEventSender(const GameEventSender& other) : GameEventSender(other.state_) {}

// Takes the state without changing the count; the source is left empty, so its later release does
// nothing.
GameEventSender::GameEventSender(GameEventSender&& other) noexcept : state_(std::move(other.state_)) {}

// The by-value parameter has already been counted; after the move its destructor finds no state
// and leaves the count alone.
GameEventSender& GameEventSender::operator=(GameEventSender other) noexcept {
  release();
  state_ = std::move(other.state_);
  return *this;
}

GameEventSender::~GameEventSender() { release(); }

void GameEventSender::release() {
  if (!state_) return;
  {
    std::lock_guard lock(state_->mutex);
    --state_->senders;
  }
  // The notify comes after unlocking so that a receiver waiting for senders to reach zero rechecks
  // its condition.
  state_->changed.notify_all();
  state_.reset();
}

bool GameEventSender::send(GameEvent event) const {
  if (!state_) return false;
  {
    std::lock_guard lock(state_->mutex);
    if (!state_->receiver_alive) return false;
    state_->queue.push_back(std::move(event));
  }
  state_->changed.notify_all();
  return true;
}

GameEventReceiver::GameEventReceiver(std::shared_ptr<GameChannelState> state) : state_(std::move(state)) {}

// A moved-from receiver has no state. Clearing the queue frees lines that nobody will read.
GameEventReceiver::~GameEventReceiver() {
  if (!state_) return;
  std::lock_guard lock(state_->mutex);
  state_->receiver_alive = false;
  state_->queue.clear();
}

std::optional<GameEvent> GameEventReceiver::receive_for(std::chrono::milliseconds timeout) {
  std::unique_lock lock(state_->mutex);
  // The wait ends on a new event or on zero senders; if it times out with neither, the queue is
  // still empty and nullopt follows.
  state_->changed.wait_for(lock, timeout, [&] { return !state_->queue.empty() || state_->senders == 0; });
  if (state_->queue.empty()) return std::nullopt;
  GameEvent event = std::move(state_->queue.front());
  state_->queue.pop_front();
  return event;
}

std::optional<GameEvent> GameEventReceiver::receive() {
  while (true) {
    {
      std::lock_guard lock(state_->mutex);
      // The end is checked under the lock first, because nullopt from receive_for can also mean a
      // timeout. That is why a game that is silent for over an hour only loops.
      if (state_->queue.empty() && state_->senders == 0) return std::nullopt;
    }
    if (auto event = receive_for(std::chrono::hours(1))) return event;
  }
}

std::pair<GameEventSender, GameEventReceiver> make_game_channel() {
  // The sender's constructor sets senders to 1 before the pair is returned.
  auto state = std::make_shared<GameChannelState>();
  return {GameEventSender(state), GameEventReceiver(state)};
}

}  // namespace game_process
