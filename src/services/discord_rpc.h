// Rich presence: a command queue drained by the presence thread, which owns the one connection to
// the desktop chat program and shows each command as an activity.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

struct RpcCmd {
  std::optional<std::string> username;
  std::optional<std::string> state;
};

class DiscordRpcHandle {
 public:
  // Records the presence start time and starts the presence thread, which runs until every copy
  // of the handle is gone.
  static DiscordRpcHandle start();
  // The same with the thread handing each command to sink (tests watch the queue this way).
  static DiscordRpcHandle start_with_sink(std::function<void(const RpcCmd&)> sink);

  // Queues one command; never blocks. Dropped silently when the presence thread is gone.
  void set_activity(std::optional<std::string> username, std::optional<std::string> activity) const;

  // Seconds since the Unix epoch at start().
  std::int64_t start_time() const;

  struct Sender;

 private:
  explicit DiscordRpcHandle(std::shared_ptr<Sender> sender) : sender_(std::move(sender)) {}
  std::shared_ptr<Sender> sender_;
};
