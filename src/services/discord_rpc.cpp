/*
 * Runs rich presence on a detached thread that reads from a mutex-guarded queue shared by the
 * handle's Sender and the thread's Receiver. All handle copies share one Sender. When its last
 * copy is destroyed, it marks the senders gone and wakes the thread, which drains what is left and
 * ends. When the thread ends, the Receiver marks the receiver gone and clears the queue, so later
 * set_activity calls are dropped instead of piling up. The thread connects lazily and retries on
 * each command. After a failed send it forgets the client, so the next command reconnects.
 */
#include "services/discord_rpc.h"

#include <condition_variable>
#include <deque>
#include <mutex>

#include "common/clock.h"
#include "common/environment.h"
#include "common/network_config.h"
#include "core/config.h"
#include "core/debug_log.h"
#include "core/threads.h"
#include "services/discord_ipc.h"
#include "services/discord_presence.h"
#include "services/zarno_api_roles.h"

namespace {

// Shared through shared_ptr, so it outlives whichever end goes first; every field is read and
// written only under mutex.
struct Channel {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<RpcCmd> commands;
  bool senders_gone = false;
  bool receiver_gone = false;
};

// The receiving end: hands out commands in queue order until every sender is gone, and closes the
// queue when the presence thread ends, however it ends.
class Receiver {
 public:
  explicit Receiver(std::shared_ptr<Channel> channel) : channel_(std::move(channel)) {}
  ~Receiver() {
    std::lock_guard lock(channel_->mutex);
    channel_->receiver_gone = true;
    channel_->commands.clear();
  }
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;

  std::optional<RpcCmd> next() {
    std::unique_lock lock(channel_->mutex);
    // Wakes on a new command or when the last sender leaves. Commands still queued after
    // senders_gone is set are handed out; nullopt comes only once the queue is empty.
    channel_->ready.wait(lock, [&] { return !channel_->commands.empty() || channel_->senders_gone; });
    if (channel_->commands.empty()) return std::nullopt;
    RpcCmd command = std::move(channel_->commands.front());
    channel_->commands.pop_front();
    return command;
  }

 private:
  std::shared_ptr<Channel> channel_;
};

std::string presence_client_id() {
  return environment::text_or("ZARNO_DISCORD_CLIENT_ID", std::string(network_config::discord_client_id()));
}

Status apply_activity(discord_ipc::Client& client, const std::optional<std::string>& username,
                      const std::optional<std::string>& state, std::int64_t start_time) {
  // The role lookup runs here on the presence thread, inside build_activity, and only for a shown
  // player.
  return client.set_activity(discord_presence::build_activity(username, state, start_time, zarno_api::fetch_user_role));
}

// Holds the connection; the connect step is silent when the program is not there.
class PresenceConnection {
 public:
  // Returns true at once while a client is held; otherwise makes one connect-and-handshake
  // attempt, whose failure is silent so each later command retries.
  bool connect_step() {
    if (client_) return true;
    auto connected = discord_ipc::Client::connect(presence_client_id());
    if (!connected) return false;
    client_.emplace(std::move(*connected));
    debug_log::info("[Discord RPC] Connected successfully.");
    return true;
  }
  discord_ipc::Client& client() { return *client_; }
  void forget() { client_.reset(); }

 private:
  std::optional<discord_ipc::Client> client_;
};

void presence_thread(Receiver& receiver, std::int64_t start_time) {
  PresenceConnection connection;
  if (connection.connect_step()) {
    (void)apply_activity(connection.client(), std::nullopt, "Zarno Launcher", start_time);  // kept even on failure
  }
  while (auto command = receiver.next()) {
    // While the program is absent each command is dropped, so only commands that arrive after a
    // successful connect are shown.
    if (!connection.connect_step()) continue;  // not replayed later
    // A failed send drops the client so the next command reconnects from scratch; the failed
    // command itself is not resent.
    if (!apply_activity(connection.client(), command->username, command->state, start_time)) connection.forget();
  }
}

}  // namespace

// The sending end; when the last copy goes, the presence thread ends.
struct DiscordRpcHandle::Sender {
  std::shared_ptr<Channel> channel = std::make_shared<Channel>();
  std::int64_t started_at = clocks::unix_seconds();

  ~Sender() {
    std::lock_guard lock(channel->mutex);
    channel->senders_gone = true;
    channel->ready.notify_all();
  }
};

DiscordRpcHandle DiscordRpcHandle::start() {
  auto sender = std::make_shared<Sender>();
  // The lambda captures the channel and start time rather than the Sender, so the thread holds no
  // sender reference and only the handle copies decide when it ends.
  threads::start_detached("presence", [channel = sender->channel, started_at = sender->started_at] {
    Receiver receiver(channel);
    presence_thread(receiver, started_at);
  });
  return DiscordRpcHandle(std::move(sender));
}

DiscordRpcHandle DiscordRpcHandle::start_with_sink(std::function<void(const RpcCmd&)> sink) {
  auto sender = std::make_shared<Sender>();
  threads::start_detached("presence", [channel = sender->channel, sink = std::move(sink)] {
    Receiver receiver(channel);
    while (auto command = receiver.next()) sink(*command);
  });
  return DiscordRpcHandle(std::move(sender));
}

// Takes the same lock the Receiver's destructor takes, so no command is queued after that
// destructor has cleared the queue.
void DiscordRpcHandle::set_activity(std::optional<std::string> username, std::optional<std::string> activity) const {
  std::lock_guard lock(sender_->channel->mutex);
  if (sender_->channel->receiver_gone) return;
  sender_->channel->commands.push_back(RpcCmd{std::move(username), std::move(activity)});
  sender_->channel->ready.notify_one();
}

std::int64_t DiscordRpcHandle::start_time() const { return sender_->started_at; }
