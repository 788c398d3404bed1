// Numbers no double can hold, from the page, a version file and a store file: each reader refuses the
// too large ones with a position and reads the too small ones as zero; nothing escapes as an exception.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "commands/app_backend.h"
#include "core/config.h"
#include "core/config_play_stats.h"
#include "core/debug_log.h"
#include "app/ui_loop.h"
#include "app/webview_bridge.h"
#include "game/version_json.h"
#include "platform/ui_loop.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

const std::string kFourHundredDigits = "9" + std::string(399, '0');
const std::vector<std::string> kTooLarge = {"1e999", "-1E+999", kFourHundredDigits, "-" + kFourHundredDigits};
const std::vector<std::string> kTooSmall = {"1e-400", "-0.0001e-330"};

std::string log_text() {
  std::error_code ec;
  return fs::exists(debug_log::path(), ec) ? testkit::read_file(debug_log::path()) : std::string();
}

struct BridgeUnderTest {
  testkit::ScopedHome home;
  Result<ui_loop::Loop> loop = ui_loop::Loop::create();
  std::vector<ui_loop::UserEvent> posted;
  int window_actions = 0;
  const std::string key = webview_bridge::new_message_key();

  webview_bridge::PageMessageHandler handler() {
    loop->set_handler([this](ui_loop::EventBatch& batch) {
      for (auto& event : batch) posted.push_back(event);
    });
    // A command that fails by throwing: the bridge must still return normally.
    auto backend = std::make_shared<const commands::AppBackend>(commands::AppBackend{
        DiscordRpcHandle::start_with_sink([](const RpcCmd&) {}), [](const std::string&, const Json&) {},
        [this](WindowAction) {
          ++window_actions;
          throw std::runtime_error("window gone");
        },
        make_running_game_slot()});
    return webview_bridge::PageMessageHandler(backend, loop->proxy(), key);
  }

  void post(const webview_bridge::PageMessageHandler& bridge, const std::string& message) {
    bridge.handle(key + ":" + message, "zarevuvo://localhost/index.html");
  }
};

TEST(OutOfRangeNumbers, ThePageBridgeRefusesOrReadsThemAndKeepsRunning) {
  BridgeUnderTest test;
  ASSERT_TRUE(test.loop.ok()) << test.loop.error();
  auto bridge = test.handler();
  for (const std::string& number : kTooLarge) {
    const std::string send = R"({"kind":"send","channel":"open-external","payload":)" + number + "}";
    EXPECT_NO_THROW(test.post(bridge, send)) << number;
    EXPECT_NE(log_text().find("[IPC] Parse error: number out of range at line 1 column 52"), std::string::npos)
        << number;
    const std::string invoke = R"({"kind":"invoke","id":1,"channel":"get-config","args":[)" + number + "]}";
    EXPECT_NO_THROW(test.post(bridge, invoke)) << number;
  }
  // The bridge still answers the next invoke.
  test.post(bridge, R"({"kind":"invoke","id":2,"channel":"no-such-channel","args":[1e-400]})");
  ASSERT_TRUE(platform::run_ui_loop_until([&] { return !test.posted.empty(); }, std::chrono::seconds(10)));
  EXPECT_EQ(test.posted.front().answer_id, 2u);
  EXPECT_EQ(test.posted.size(), 1u);
  EXPECT_EQ(test.window_actions, 0);

  for (const std::string& number : kTooSmall) {
    const std::string send = R"({"kind":"send","channel":"minimize-app","payload":)" + number + "}";
    EXPECT_NO_THROW(test.post(bridge, send)) << number;
  }
  EXPECT_EQ(test.window_actions, static_cast<int>(kTooSmall.size()));
  EXPECT_NE(log_text().find("[IPC] minimize-app: window gone"), std::string::npos);
}

TEST(OutOfRangeNumbers, TheVersionReaderRefusesOrReadsThem) {
  for (const std::string& number : kTooLarge) {
    auto version = version::read_version_json("{\"minimumLauncherVersion\": 21,\n \"future\": " + number + "}");
    ASSERT_FALSE(version.ok()) << number;
    EXPECT_EQ(version.error(), "number out of range at line 2 column 12") << number;
  }
  for (const std::string& number : kTooSmall) {
    EXPECT_TRUE(version::read_version_json("{\"future\": " + number + "}").ok()) << number;
    auto fraction = version::read_version_json("{\"javaVersion\": {\"majorVersion\": " + number + "}}");
    ASSERT_FALSE(fraction.ok()) << number;
    EXPECT_EQ(fraction.error().rfind("invalid type: floating point", 0), 0u) << fraction.error();
  }
}

// The play statistics store reads strictly: a too large number is a damaged file, kept aside and
// replaced by the next session; a too small one is a fraction there, which the store refuses too.
TEST(OutOfRangeNumbers, TheStoreReaderTakesThemForADamagedFile) {
  testkit::ScopedHome home;
  const fs::path stats = home.data_root() / "play-stats.json";
  std::vector<std::string> numbers = kTooLarge;
  numbers.insert(numbers.end(), kTooSmall.begin(), kTooSmall.end());
  for (const std::string& number : numbers) {
    const std::string content = R"({"sessionsCount": 4, "totalPlaytimeMinutes": )" + number + "}";
    testkit::write_file(stats, content);
    EXPECT_EQ(config::load_play_stats().sessions_count, 0u) << number;
    config::record_game_start_for("a", "A");
    config::record_game_stop();
    EXPECT_EQ(config::load_play_stats().sessions_count, 1u) << number;
    EXPECT_EQ(testkit::read_file(home.data_root() / "play-stats.json.bad"), content) << number;
  }
}

}  // namespace
