/*
 * Drives ui_events::Handler with a fake window and a fake web view that record every call, then
 * runs the real ui_loop across threads. The handler tests feed batches of UserEvent through
 * handle() and check which window operations, hook calls and evaluated scripts result. The shared
 * ready flag decides whether the window may be shown yet. The loop tests post from worker threads
 * through a proxy and pump the UI thread with run_ui_loop_until until the handler has seen the
 * expected events. They check per-thread order, batching, the emitter and window callbacks, and
 * that a throwing callback is reported without stopping the loop.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/ui_events.h"
#include "app/ui_loop.h"
#include "app/webview_bridge.h"
#include "platform/ui_loop.h"

namespace {

// Records the name of each window operation in call order; moving and the monitor and state
// queries do nothing.
struct FakeWindow : platform::Window {
  std::vector<std::string> calls;
  void show() override { calls.push_back("show"); }
  void map_unseen() override { calls.push_back("map_unseen"); }
  void restore() override { calls.push_back("restore"); }
  void hide() override { calls.push_back("hide"); }
  void minimize() override { calls.push_back("minimize"); }
  void toggle_maximize() override { calls.push_back("toggle_maximize"); }
  void start_drag() override { calls.push_back("start_drag"); }
  void move_to(int, int) override {}
  platform::MonitorArea monitor() const override { return {}; }
  platform::WindowState state() const override { return {}; }
  void on_close_request(std::function<void()>) override {}
  void on_maximize_change(std::function<void(bool)>) override {}
};

// uri starts on the app's own page, so scripts are allowed unless a test changes it. Each
// evaluation's error callback is kept so a test can fail it later.
struct FakeView : platform::WebView {
  std::string uri = "zarevuvo://localhost/index.html";
  std::vector<std::string> scripts;
  std::vector<std::function<void(const std::string&)>> error_reporters;
  int devtools = 0;
  void evaluate_script(const std::string& script, std::function<void(const std::string&)> on_error) override {
    scripts.push_back(script);
    error_reporters.push_back(std::move(on_error));
  }
  void open_devtools() override { ++devtools; }
  std::string current_uri() const override { return uri; }
  void load_uri(const std::string& u) override { uri = u; }
};

struct HandlerFixture : ::testing::Test {
  FakeWindow window;
  FakeView view;
  // The flag is shared with the handler, which sets it on the first ready report; tests preset it
  // to act as if the page had already reported ready.
  std::shared_ptr<std::atomic<bool>> ready = std::make_shared<std::atomic<bool>>(false);
  int splash_closes = 0, first_ready = 0, page_ready = 0;
  std::vector<int> exits;
  // The hooks are, in order: close the splash, first ready, page ready, and exit with a code. Each
  // one only counts or records here.
  ui_events::Handler handler{window, view, ready,
                             ui_events::Hooks{[this] { ++splash_closes; }, [this] { ++first_ready; },
                                              [this] { ++page_ready; }, [this](int code) { exits.push_back(code); }}};

  void handle(std::vector<ui_loop::UserEvent> events) { handler.handle(events); }
};

TEST_F(HandlerFixture, WindowActionsMapToWindowOperations) {
  using ui_loop::UserEvent;
  // Preset ready so that Show is not dropped, as it would be before the first ready report.
  ready->store(true);
  handle({UserEvent::window(WindowAction::Hide), UserEvent::window(WindowAction::Show),
          UserEvent::window(WindowAction::Minimize), UserEvent::window(WindowAction::ToggleMaximize),
          UserEvent::window(WindowAction::StartDrag), UserEvent::window(WindowAction::OpenDevtools)});
  // Show on a window that is already shown maps to restore, and OpenDevtools goes to the view
  // rather than the window.
  EXPECT_EQ(window.calls,
            (std::vector<std::string>{"hide", "restore", "minimize", "toggle_maximize", "start_drag"}));
  EXPECT_EQ(view.devtools, 1);
  EXPECT_TRUE(exits.empty());
}

TEST_F(HandlerFixture, OnlyTheFirstAppReadyShowsTheWindow) {
  handle({ui_loop::UserEvent::window(WindowAction::AppReady)});
  // Later AppReady reports, even two in one batch, neither show the window again nor rerun the
  // hooks.
  handle({ui_loop::UserEvent::window(WindowAction::AppReady), ui_loop::UserEvent::window(WindowAction::AppReady)});
  EXPECT_EQ(window.calls, std::vector<std::string>{"show"});
  EXPECT_EQ(first_ready, 1);
  EXPECT_EQ(page_ready, 1);
  EXPECT_TRUE(ready->load());
}

TEST_F(HandlerFixture, AShowRequestBeforeTheFirstReadyReportLeavesTheWindowHidden) {
  using ui_loop::UserEvent;
  // A Show that arrives before any ready report is dropped, not kept for later. After AppReady the
  // window gets show and then restore, and the restore comes only from the Show in the second
  // batch.
  handle({UserEvent::window(WindowAction::Show)});
  EXPECT_TRUE(window.calls.empty());
  handle({UserEvent::window(WindowAction::AppReady), UserEvent::window(WindowAction::Show)});
  EXPECT_EQ(window.calls, (std::vector<std::string>{"show", "restore"}));
}

TEST_F(HandlerFixture, AfterTheFallbackTheLinkWaitsForThePagesOwnReport) {
  // The fallback shows the window and fires the first-ready hook, but page ready waits for the
  // page itself. The page's first AppReady then fires only page ready, and only once.
  handle({ui_loop::UserEvent::ready_fallback()});
  EXPECT_EQ(window.calls, std::vector<std::string>{"show"});
  EXPECT_EQ(first_ready, 1);
  EXPECT_EQ(page_ready, 0);
  handle({ui_loop::UserEvent::window(WindowAction::AppReady), ui_loop::UserEvent::window(WindowAction::AppReady)});
  EXPECT_EQ(window.calls, std::vector<std::string>{"show"});
  EXPECT_EQ(first_ready, 1);
  EXPECT_EQ(page_ready, 1);
}

TEST_F(HandlerFixture, ReadyFromTheFallbackCountsAsTheFirst) {
  ready->store(true);  // the page reported ready already
  // With ready already set, the fallback finds nothing to do and fires no hook.
  handle({ui_loop::UserEvent::ready_fallback()});
  EXPECT_TRUE(window.calls.empty());
  EXPECT_EQ(first_ready, 0);
  EXPECT_EQ(page_ready, 0);
}

TEST_F(HandlerFixture, CloseClosesTheSplashAndExitsWithZero) {
  handle({ui_loop::UserEvent::window(WindowAction::Close)});
  // The Close event and the window's own close request take the same path: the splash is closed
  // and the exit code is 0.
  handler.on_close_request();
  EXPECT_EQ(splash_closes, 2);
  EXPECT_EQ(exits, (std::vector<int>{0, 0}));
}

TEST_F(HandlerFixture, ScriptsOfOneTurnAreEvaluatedTogetherInOrderAroundCommands) {
  using ui_loop::UserEvent;
  // The two eval events before Hide are joined into one evaluation in posting order. Hide splits
  // the batch, so c() goes out in a second evaluation after the window call.
  handle({UserEvent::eval("a();"), UserEvent::eval("b();", 5), UserEvent::window(WindowAction::Hide),
          UserEvent::eval("c();")});
  ASSERT_EQ(view.scripts.size(), 2u);
  EXPECT_LT(view.scripts[0].find("a();"), view.scripts[0].find("b();"));
  EXPECT_EQ(view.scripts[0].find("c();"), std::string::npos);
  EXPECT_NE(view.scripts[1].find("c();"), std::string::npos);
  // Each script is guarded; an answer that throws is replaced by a failure answer.
  EXPECT_NE(view.scripts[0].find("try { a(); } catch"), std::string::npos);
  // Answer id 5 gives b() a catch branch that resolves invoke 5 with the failure answer. a() has
  // no id, so it is only wrapped.
  EXPECT_NE(view.scripts[0].find("window.__zarnoResolveRpc(5, {\"error\":\"Yanıt sayfaya iletilemedi\","
                                 "\"success\":false})"),
            std::string::npos);
  EXPECT_EQ(window.calls, std::vector<std::string>{"hide"});
}

TEST_F(HandlerFixture, AFailedEvaluationAnswersItsInvokesWithAFailure) {
  // x and y are joined into one evaluation, so there is a single error callback. Failing it sends
  // a second script that answers only id 9, the one id in that evaluation.
  handle({ui_loop::UserEvent::eval("x", 9), ui_loop::UserEvent::eval("y")});
  ASSERT_EQ(view.error_reporters.size(), 1u);
  view.error_reporters[0]("SyntaxError");
  ASSERT_EQ(view.scripts.size(), 2u);
  EXPECT_EQ(view.scripts[1], webview_bridge::resolve_rpc_js(9, webview_bridge::failure_answer("Yanıt sayfaya iletilemedi")));
}

TEST_F(HandlerFixture, PagesOfOtherOriginsGetNoScripts) {
  // A page from any other origin than the app's own gets no script evaluated at all.
  view.uri = "https://map.morvadi.example:8123/";
  handle({ui_loop::UserEvent::eval("window.__zarnoEmit('x', 1)")});
  EXPECT_TRUE(view.scripts.empty());
}

TEST(UiLoop, EventsFromManyThreadsArriveInPostingOrderPerThread) {
  auto loop = ui_loop::Loop::create();
  ASSERT_TRUE(loop.ok()) << loop.error();
  std::vector<std::string> seen;
  int batches = 0;
  loop->set_handler([&](ui_loop::EventBatch& batch) {
    ++batches;
    for (auto& event : batch) seen.push_back(event.script);
  });
  // 4 threads × 200 posts = 800 events, each tagged thread:index so that order can be checked per
  // thread.
  constexpr int kThreads = 4, kEach = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([proxy = loop->proxy(), t] {
      for (int i = 0; i < kEach; ++i) ASSERT_TRUE(proxy.post(ui_loop::UserEvent::eval(std::to_string(t) + ":" + std::to_string(i))).ok());
    });
  }
  for (auto& thread : threads) thread.join();
  // The handler runs on the UI thread, so events are delivered only while this call pumps the
  // loop, for at most 20 s.
  ASSERT_TRUE(platform::run_ui_loop_until([&] { return seen.size() == kThreads * kEach; }, std::chrono::seconds(20)));
  std::vector<int> next(kThreads, 0);
  // next[t] is the index expected next from thread t. Each thread's events must arrive as 0, 1, 2
  // and so on, while events from different threads may interleave.
  for (const auto& s : seen) {
    int t = std::stoi(s.substr(0, s.find(':')));
    EXPECT_EQ(std::stoi(s.substr(s.find(':') + 1)), next[t]++);
  }
  // Posts that pile up before the UI thread turns are handed over together.
  EXPECT_LT(batches, kThreads * kEach);

  // After close(), posting through a fresh proxy fails instead of queuing.
  loop->close();
  EXPECT_FALSE(loop->proxy().post(ui_loop::UserEvent::eval("late")).ok());
}

TEST(UiLoop, EmitterAndWindowCallbackPostTheirEvents) {
  auto loop = ui_loop::Loop::create();
  ASSERT_TRUE(loop.ok());
  std::vector<ui_loop::UserEvent> seen;
  loop->set_handler([&](ui_loop::EventBatch& batch) {
    for (auto& e : batch) seen.push_back(e);
  });
  auto emit = ui_loop::make_event_emitter(loop->proxy());
  auto window_action = ui_loop::make_window_action_callback(loop->proxy());
  emit("launch-closed", nullptr);
  window_action(WindowAction::Show);
  ASSERT_TRUE(platform::run_ui_loop_until([&] { return seen.size() == 2; }, std::chrono::seconds(10)));
  // The emitter posts an eval event whose script is push_event_js of the name and payload, with no
  // answer id.
  EXPECT_EQ(seen[0].script, webview_bridge::push_event_js("launch-closed", nullptr));
  EXPECT_FALSE(seen[0].answer_id);
  EXPECT_EQ(seen[1].kind, ui_loop::UserEvent::Kind::WindowAction);
  EXPECT_EQ(seen[1].action, WindowAction::Show);
}

// What escapes a callback of the loop is reported and the loop keeps serving: a failing batch handler
// and a failing posted task each end only themselves.
TEST(UiLoop, AFailingCallbackIsReportedAndTheLoopGoesOn) {
  std::vector<std::string> reported;
  // The reporter is set before any failure and reset to null at the end, so later tests keep the
  // default reporting.
  platform::set_ui_failure_reporter([&](const std::string& failure) { reported.push_back(failure); });
  auto loop = ui_loop::Loop::create();
  ASSERT_TRUE(loop.ok());
  std::vector<std::string> seen;
  loop->set_handler([&](ui_loop::EventBatch& batch) {
    for (auto& event : batch) {
      if (event.script == "throw") throw std::out_of_range("stod");
      seen.push_back(event.script);
    }
  });
  ASSERT_TRUE(loop->proxy().post(ui_loop::UserEvent::eval("throw")).ok());
  ASSERT_TRUE(platform::run_ui_loop_until([&] { return !reported.empty(); }, std::chrono::seconds(10)));
  platform::post_to_ui_thread([] { throw 42; });
  ASSERT_TRUE(platform::run_ui_loop_until([&] { return reported.size() == 2; }, std::chrono::seconds(10)));
  ASSERT_TRUE(loop->proxy().post(ui_loop::UserEvent::eval("after")).ok());
  ASSERT_TRUE(platform::run_ui_loop_until([&] { return !seen.empty(); }, std::chrono::seconds(10)));
  platform::set_ui_failure_reporter(nullptr);
  // A std::exception is reported as the prefix followed by its what() text, and anything else as
  // unknown failure. The batch that threw is dropped, so only "after" is seen.
  EXPECT_EQ(reported, (std::vector<std::string>{"[UI] task: stod", "[UI] task: unknown failure"}));
  EXPECT_EQ(seen, std::vector<std::string>{"after"});
}

}  // namespace
