/*
 * Checks how start-up brings a link to the page. hand_link_to_page_soon sends a window action and
 * then the web-launch-request event after a delay. PendingLinks holds links until open() and then
 * sends them through its callback. take_hand_overs connects a second instance's hand-over to that
 * queue. Also checks the allow-origin header on served assets and closing an empty splash slot.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <vector>

#include "common/text.h"
#include "app/startup.h"
#include "platform/single_instance.h"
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
  // Delivery happens after the 20 ms delay, so the test waits on the condition variable instead of
  // checking at once.
  startup::hand_link_to_page_soon("zarno://join/mc.example.org", DiscordRpcHandle::start(), emit, window_action,
                                  std::chrono::milliseconds(20));
  std::unique_lock lock(mutex);
  ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return !seen.empty(); }));
  // The window_action lambda does not notify, so the wait ends on the event, by which time the
  // action before it has been recorded too.
  EXPECT_EQ(seen, (std::vector<std::string>{"action 1", "event web-launch-request"}));
}

TEST(PendingLinks, LinksBeforeThePageListensWaitInOrderAndLaterOnesGoStraightOn) {
  using std::chrono::milliseconds;
  std::vector<std::pair<std::string, long long>> delivered;
  // Links added before open() are delivered with the 650 ms delay, and those added after it with
  // none.
  startup::PendingLinks links(
      [&](std::string link, milliseconds delay) { delivered.emplace_back(std::move(link), delay.count()); },
      milliseconds(650));
  links.add("zarno://join/a");
  links.add("zarno://profile/b");
  EXPECT_TRUE(delivered.empty());
  links.open();
  links.add("zarno://join/c");
  links.open();  // a second ready report hands nothing twice
  EXPECT_EQ(delivered, (std::vector<std::pair<std::string, long long>>{
                           {"zarno://join/a", 650}, {"zarno://profile/b", 650}, {"zarno://join/c", 0}}));
}

// The page side as start-up wires it: emitted events and window actions, in order.
struct PageRecorder {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> seen;

  EventEmitter emitter() {
    return [this](const std::string& name, const Json&) { note("event " + name); };
  }
  WindowActionCallback window_action() {
    return [this](WindowAction a) { note("action " + std::to_string(static_cast<int>(a))); };
  }
  void note(std::string what) {
    std::lock_guard lock(mutex);
    seen.push_back(std::move(what));
    changed.notify_all();
  }
  // Returns whatever has been seen once the count is reached or the limit passes, so callers
  // compare the result rather than a flag.
  std::vector<std::string> wait_for(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex);
    changed.wait_for(lock, limit, [&] { return seen.size() >= count; });
    return seen;
  }
};

TEST(PendingLinks, ALinkHandedOverDuringStartUpReachesThePageAfterItsReadyReport) {
  testkit::ScopedHome home;
  testkit::TempDir runtime;
  auto lock_path = runtime / "zarno-launcher.lock";
  // The test holds the lock as the first instance, so the later hand-overs are sent to its
  // listener.
  auto first = platform::acquire_instance_lock(lock_path);
  ASSERT_TRUE(first);
  PageRecorder page;
  EventEmitter emit = page.emitter();
  WindowActionCallback window_action = page.window_action();
  auto links = std::make_shared<startup::PendingLinks>(
      [emit, window_action](std::string link, std::chrono::milliseconds delay) {
        startup::hand_link_to_page_soon(std::move(link), DiscordRpcHandle::start(), emit, window_action, delay);
      },
      std::chrono::milliseconds(20));
  first->listen(startup::take_hand_overs(links, window_action));

  ASSERT_TRUE(platform::hand_over_to_first_instance(lock_path, "zarno://join/mc.example.org"));
  EXPECT_TRUE(page.wait_for(1, std::chrono::milliseconds(300)).empty());  // the page does not listen yet
  // open() releases the held link, which then takes the 20 ms delivery path.
  links->open();
  EXPECT_EQ(page.wait_for(2), (std::vector<std::string>{"action 1", "event web-launch-request"}));

  // A hand-over with no link brings only a window action and no event.
  ASSERT_TRUE(platform::hand_over_to_first_instance(lock_path, std::nullopt));
  EXPECT_EQ(page.wait_for(3).back(), "action 1");
}

TEST(AppScheme, AnswersAllowOnlyTheAppsOwnOrigin) {
  testkit::ScopedHome home;
  testkit::write_file(home.data_root() / "skin.png", "png bytes");
  // The path is percent-encoded into the query, so separators in it survive the URI.
  const std::string local_file = "zarevuvo://localhost/local-file?path=" + text::percent_encode((home.data_root() / "skin.png").string());
  for (const std::string& uri : {std::string("zarevuvo://localhost/index.html"), std::string("zarevuvo://localhost/config.json"), local_file}) {
    SCOPED_TRACE(uri);
    platform::SchemeReply reply = startup::serve_asset(uri, home.data_root());
    EXPECT_EQ(reply.status, 200);
    std::vector<std::string> allowed;
    for (const auto& [name, value] : reply.headers) {
      // Header names are compared without regard to letter case, and exactly one allow-origin
      // value must be present.
      if (text::iequals_ascii(name, "Access-Control-Allow-Origin")) allowed.push_back(value);
    }
    EXPECT_EQ(allowed, std::vector<std::string>{"zarevuvo://localhost"});
  }
}

TEST(ReadySequence, ClosingAnEmptySplashSlotDoesNothing) {
  auto slot = std::make_shared<startup::SplashSlot>();
  startup::close_splash(*slot);
  // Neither the direct close nor the scheduled close may fail on an empty slot, before or after
  // the other.
  startup::close_splash_soon(slot, std::chrono::milliseconds(1));
  startup::close_splash(*slot);
  EXPECT_FALSE(slot->handle);
}

}  // namespace
