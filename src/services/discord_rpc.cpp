#include "services/discord_rpc.h"

#include <condition_variable>
#include <deque>
#include <mutex>

#include "common/clock.h"
#include "core/threads.h"

namespace {

struct Channel {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<RpcCmd> commands;
  bool senders_gone = false;
  bool receiver_gone = false;
};

void presence_thread(const std::shared_ptr<Channel>& channel, const std::function<void(const RpcCmd&)>& sink) {
  for (;;) {
    RpcCmd command;
    {
      std::unique_lock lock(channel->mutex);
      channel->ready.wait(lock, [&] { return !channel->commands.empty() || channel->senders_gone; });
      if (channel->commands.empty()) break;
      command = std::move(channel->commands.front());
      channel->commands.pop_front();
    }
    sink(command);
  }
  std::lock_guard lock(channel->mutex);
  channel->receiver_gone = true;
}

}  // namespace

// The sending end; when the last copy goes, the presence thread ends.
struct DiscordRpcHandle::Sender {
  std::shared_ptr<Channel> channel;
  std::int64_t started_at = 0;

  ~Sender() {
    std::lock_guard lock(channel->mutex);
    channel->senders_gone = true;
    channel->ready.notify_all();
  }
};

DiscordRpcHandle DiscordRpcHandle::start() {
  // Without a client connection the latest activity is all that matters.
  auto latest = std::make_shared<RpcCmd>();
  return start_with_sink([latest](const RpcCmd& command) { *latest = command; });
}

DiscordRpcHandle DiscordRpcHandle::start_with_sink(std::function<void(const RpcCmd&)> sink) {
  auto sender = std::make_shared<Sender>();
  sender->channel = std::make_shared<Channel>();
  sender->started_at = clocks::unix_seconds();
  threads::start_detached("presence", [channel = sender->channel, sink = std::move(sink)] {
    presence_thread(channel, sink);
  });
  return DiscordRpcHandle(std::move(sender));
}

void DiscordRpcHandle::set_activity(std::optional<std::string> username, std::optional<std::string> activity) const {
  std::lock_guard lock(sender_->channel->mutex);
  if (sender_->channel->receiver_gone) return;
  sender_->channel->commands.push_back(RpcCmd{std::move(username), std::move(activity)});
  sender_->channel->ready.notify_one();
}

std::int64_t DiscordRpcHandle::start_time() const { return sender_->started_at; }
