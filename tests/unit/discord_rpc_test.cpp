/*
 * Tests the presence handle. Commands sent through any copy of a DiscordRpcHandle reach the
 * presence thread's sink in the order they were sent, and that thread ends once the last handle is
 * destroyed. The sink records commands under a mutex and signals a condition variable, so the test
 * waits for the count instead of sleeping.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <vector>

#include "services/discord_rpc.h"
#include "support/test_support.h"

namespace {

// Held through a shared_ptr captured by the sink, so it stays valid for as long as the presence
// thread can still call it.
struct Sink {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<RpcCmd> seen;
};

TEST(DiscordRpc, CommandsReachThePresenceThreadInOrder) {
  auto sink = std::make_shared<Sink>();
  auto handle = DiscordRpcHandle::start_with_sink([sink](const RpcCmd& command) {
    std::lock_guard lock(sink->mutex);
    sink->seen.push_back(command);
    sink->changed.notify_all();
  });
  // start_time is in Unix seconds; the bound only checks that it came from the real clock.
  EXPECT_GT(handle.start_time(), 1'600'000'000);
  DiscordRpcHandle copy = handle;
  for (int i = 0; i < 50; ++i) copy.set_activity("ali", "state " + std::to_string(i));
  handle.set_activity(std::nullopt, std::nullopt);
  std::unique_lock lock(sink->mutex);
  // Fifty activities plus the clearing command make 51; the predicate wait cannot miss a notify
  // sent before the wait began.
  ASSERT_TRUE(sink->changed.wait_for(lock, std::chrono::seconds(10), [&] { return sink->seen.size() == 51; }));
  for (int i = 0; i < 50; ++i) EXPECT_EQ(sink->seen[i].state, "state " + std::to_string(i));
  EXPECT_FALSE(sink->seen[50].username);
  EXPECT_FALSE(sink->seen[50].state);
}

TEST(DiscordRpc, ThePresenceThreadEndsWithTheLastHandle) {
  auto alive = std::make_shared<int>(0);
  std::weak_ptr<int> watch = alive;
  {
    // The lambda holds the only shared_ptr to alive, so watch expires only when the thread
    // releases the sink.
    auto handle = DiscordRpcHandle::start_with_sink([alive = std::move(alive)](const RpcCmd&) {});
    handle.set_activity("a", "b");
  }
  // The thread owns the sink; once every handle is gone it ends and releases it.
  EXPECT_TRUE(testkit::wait_until([&] { return watch.expired(); }));
}

}  // namespace
