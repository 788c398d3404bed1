#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <vector>

#include "core/startup.h"
#include "support/test_support.h"

namespace {

TEST(ReadySequence, HandsThePendingLinkToThePage) {
  testkit::ScopedHome home;
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> seen;
  EventEmitter emit = [&](const std::string& name, const Json&) {
    std::lock_guard lock(mutex);
    seen.push_back("event " + name);
    changed.notify_all();
  };
  WindowActionCallback window_action = [&](WindowAction a) {
    std::lock_guard lock(mutex);
    seen.push_back("action " + std::to_string(static_cast<int>(a)));
  };
  startup::hand_link_to_page_soon("zarno://join/mc.example.org", DiscordRpcHandle::start(), emit, window_action,
                                  std::chrono::milliseconds(20));
  std::unique_lock lock(mutex);
  ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return !seen.empty(); }));
  EXPECT_EQ(seen, (std::vector<std::string>{"action 1", "event web-launch-request"}));
}

TEST(ReadySequence, ClosingAnEmptySplashSlotDoesNothing) {
  auto slot = std::make_shared<startup::SplashSlot>();
  startup::close_splash(*slot);
  startup::close_splash_soon(slot, std::chrono::milliseconds(1));
  startup::close_splash(*slot);
  EXPECT_FALSE(slot->handle);
}

}  // namespace
