// The bridge routes' own rules: deep-link dispatch and its log form, the telemetry body, the clipboard
// bitmap and the video page.
#include <gtest/gtest.h>

#include <limits>

#include "common/text.h"
#include "core/config.h"
#include "core/debug_log.h"
#include "server_api/client_media_routes.h"
#include "server_api/copy_image.h"
#include "server_api/music_routes.h"
#include "server_api/web_bridge_routes.h"
#include "support/test_support.h"

namespace {

// Collects emitted events and window actions through callbacks that capture this, so a recorder
// must outlive the callbacks it hands out.
struct RouteRecorder {
  std::vector<std::pair<std::string, Json>> events;
  std::vector<WindowAction> actions;
  EventEmitter emitter() {
    return [this](const std::string& name, const Json& payload) { events.emplace_back(name, payload); };
  }
  WindowActionCallback window_action() {
    return [this](WindowAction a) { actions.push_back(a); };
  }
};

TEST(WebDeeplink, DispatchesByAction) {
  testkit::ScopedHome home;
  // The expected server for a bare play link; the dispatcher gets no host argument, so this must
  // equal the fallback it uses.
  const std::string host = "play.morvadi.example";
  struct Case {
    const char* link;
    const char* event;
    Json payload;
    Json result;
  };
  // play and join take the server from the path target or the server parameter; a blank target is
  // ignored, while a non-blank one keeps its decoded spaces. SSO, login and sso-prompt, in any
  // case, all become an sso-prompt event that carries the whole link.
  const Case cases[] = {
      {"zarno://play/mc.example.org:25570", "web-launch-request", {{"server", "mc.example.org:25570"}},
       {{"success", true}, {"action", "play"}, {"server", "mc.example.org:25570"}}},
      {"zarno://join?server=other.example", "web-launch-request", {{"server", "other.example"}},
       {{"success", true}, {"action", "join"}, {"server", "other.example"}}},
      {"zarno://play", "web-launch-request", {{"server", host}}, {{"success", true}, {"action", "play"}, {"server", host}}},
      // A target of blanks does not count; the parameter is taken even when empty.
      {"zarno://play/%20%20?server=x.example", "web-launch-request", {{"server", "x.example"}},
       {{"success", true}, {"action", "play"}, {"server", "x.example"}}},
      {"zarno://join?server=", "web-launch-request", {{"server", ""}},
       {{"success", true}, {"action", "join"}, {"server", ""}}},
      {"zarno://join/%20mc.example%20", "web-launch-request", {{"server", " mc.example "}},
       {{"success", true}, {"action", "join"}, {"server", " mc.example "}}},
      {"zarno://SSO?code=1", "web-deeplink", {{"action", "sso-prompt"}, {"uri", "zarno://SSO?code=1"}},
       {{"success", true}, {"action", "sso-prompt"}}},
      {"zarno://login", "web-deeplink", {{"action", "sso-prompt"}, {"uri", "zarno://login"}},
       {{"success", true}, {"action", "sso-prompt"}}},
      {"zarno://sso-prompt", "web-deeplink", {{"action", "sso-prompt"}, {"uri", "zarno://sso-prompt"}},
       {{"success", true}, {"action", "sso-prompt"}}},
  };
  for (const auto& c : cases) {
    RouteRecorder recorder;
    Json returned = server_api::dispatch_web_deeplink(c.link, DiscordRpcHandle::start(), recorder.emitter(),
                                                      recorder.window_action());
    ASSERT_EQ(recorder.events.size(), 1u) << c.link;
    EXPECT_EQ(recorder.events[0].first, c.event) << c.link;
    EXPECT_EQ(recorder.events[0].second, c.payload) << c.link;
    EXPECT_EQ(returned, c.result) << c.link;
    // Every handled link also asks for the window to be shown, exactly once.
    EXPECT_EQ(recorder.actions, std::vector<WindowAction>{WindowAction::Show}) << c.link;
  }

  // Any other action hands the whole parsed link over.
  RouteRecorder other;
  Json returned = server_api::dispatch_web_deeplink("zarno://profile/ali", DiscordRpcHandle::start(),
                                                    other.emitter(), other.window_action());
  ASSERT_EQ(other.events.size(), 1u);
  EXPECT_EQ(other.events[0].first, "web-deeplink");
  const Json parsed = other.events[0].second;
  EXPECT_EQ(parsed["action"], "profile");
  EXPECT_EQ(parsed["target"], "ali");
  // The return value wraps the same parsed object that was emitted under "deeplink".
  EXPECT_EQ(returned, (Json{{"success", true}, {"deeplink", parsed}}));
  // The handled link and its action are appended to the debug log, which this check reads back.
  EXPECT_NE(testkit::read_file(debug_log::path())
                .find("[WebBridge] Handling deep-link: zarno://profile/ali (action=profile)"),
            std::string::npos);
}

TEST(WebDeeplink, LogFormMasksQueryValuesAndFragments) {
  struct Case {
    const char* link;
    const char* logged;
  };
  const Case cases[] = {
      {"zarno://open", "zarno://open"},
      {"zarno://sso?code=abc123&token=eyJ.x.y", "zarno://sso?code=***&token=***"},
      {"zarno://join/host?flag&server=a", "zarno://join/host?flag&server=***"},
      {"zarno://sso#token=secret", "zarno://sso#***"},
      {"zarno://sso?code=1#frag", "zarno://sso?code=***#***"},
      {"not a link?x=1", "not a link?x=***"},
      {"zarno://TOPSECRET@host/play", "zarno://***@host/play"},
  };
  // Every query value after "=" becomes ***, while a key without "=" is kept. A whole fragment and
  // any user info before "@" are masked, and text that is not a link gets the same query rule.
  for (const auto& c : cases) EXPECT_EQ(server_api::deeplink_for_log(c.link), c.logged) << c.link;
}

TEST(WebDeeplink, TheLoggedLineKeepsTheUserInfoOutOfTheLinkAndTheAction) {
  testkit::ScopedHome home;
  RouteRecorder recorder;
  (void)server_api::dispatch_web_deeplink("zarno://TOPSECRET@host", DiscordRpcHandle::start(), recorder.emitter(),
                                          recorder.window_action());
  const std::string log = testkit::read_file(debug_log::path());
  // Lower-casing the log before the search catches the secret in any letter case.
  EXPECT_EQ(text::to_lower_ascii(log).find("topsecret"), std::string::npos) << log;
  // With no path, the parsed action is the authority itself, so the action field is masked to
  // "***@host" as well.
  EXPECT_NE(log.find("[WebBridge] Handling deep-link: zarno://***@host (action=***@host)"), std::string::npos) << log;
}

TEST(ClientTelemetry, BodyFieldsConvertByTheirRules) {
  struct Case {
    Json body;
    std::uint32_t fps;
    std::uint64_t heap_used;
    std::int32_t ping;
    std::string server;
  };
  // Missing, non-integer, negative or wrongly typed fields give 0, or -1 for ping, and an empty
  // server. Integers wider than 32 bits keep only their low 32 bits: 4294967297 (2^32 + 1) gives
  // fps 1, 2^64 − 1 gives ping -1, and the int64 minimum gives ping 0. A string server keeps its
  // surrounding spaces.
  const Case cases[] = {
      {Json::object(), 0, 0, -1, ""},
      {{{"fps", 60}, {"heapUsedMb", 512}, {"heapMaxMb", 2048}, {"pingMs", 35}, {"server", "lobby"}}, 60, 512, 35, "lobby"},
      {{{"fps", 59.5}, {"pingMs", -5}}, 0, 0, -5, ""},
      {{{"fps", 4294967297ull}, {"pingMs", 4294967295ull}}, 1, 0, -1, ""},
      {{{"fps", -1}, {"heapUsedMb", -3}, {"pingMs", 1.5}, {"server", 7}}, 0, 0, -1, ""},
      {{{"pingMs", std::numeric_limits<std::uint64_t>::max()}}, 0, 0, -1, ""},
      {{{"pingMs", std::numeric_limits<std::int64_t>::min()}}, 0, 0, 0, ""},
      {{{"fps", "60"}, {"server", " s "}}, 0, 0, -1, " s "},
  };
  for (const auto& c : cases) {
    auto report = server_api::in_game_report(c.body);
    EXPECT_EQ(report.fps, c.fps) << c.body.dump();
    EXPECT_EQ(report.heap_used_mb, c.heap_used) << c.body.dump();
    EXPECT_EQ(report.ping_ms, c.ping) << c.body.dump();
    EXPECT_EQ(report.server, c.server) << c.body.dump();
  }
  // A body that is not an object gets the defaults as well.
  EXPECT_EQ(server_api::in_game_report(Json::array()).ping_ms, -1);
}

// Each value is cast to char, so 255 is stored as byte 0xFF.
std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

// The 40-byte header holds size 40, width, height, 1 plane, 32 bits per pixel, no compression and
// the pixel byte count (8 here). Pixels follow as blue, green, red, and alpha is written as 255
// whatever the input, so the green pixel's 128 is lost.
TEST(CopyImage, BitmapRowsRunBottomUpInBlueGreenRedOrder) {
  // 2 by 1: red then green, the green one half transparent.
  image::Rgba wide{2, 1, {255, 0, 0, 255, 0, 255, 0, 128}};
  std::string dib = server_api::build_dib(wide);
  ASSERT_EQ(dib.size(), 48u);
  EXPECT_EQ(dib.substr(0, 40), bytes({40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 32, 0, 0, 0, 0, 0, 8, 0, 0, 0,
                                      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(dib.substr(40), bytes({0, 0, 255, 255, 0, 255, 0, 255}));

  // 1 by 2: the bottom pixel comes first.
  image::Rgba tall{1, 2, {1, 2, 3, 4, 5, 6, 7, 8}};
  dib = server_api::build_dib(tall);
  ASSERT_EQ(dib.size(), 48u);
  EXPECT_EQ(dib.substr(4, 8), bytes({1, 0, 0, 0, 2, 0, 0, 0}));
  // For the 1 by 2 image, the height field is 2 and the bottom pixel (5, 6, 7, 8) comes first, as
  // 7, 6, 5, 255.
  EXPECT_EQ(dib.substr(40), bytes({7, 6, 5, 255, 3, 2, 1, 255}));
}

TEST(VideoPlayer, IdKeepsOnlyLettersDigitsUnderscoreAndDash) {
  // A missing or empty id, or one with no allowed characters left, gives the built-in default id.
  EXPECT_EQ(server_api::player_video_id(std::nullopt), "jfKfPfyJRdk");
  EXPECT_EQ(server_api::player_video_id(""), "jfKfPfyJRdk");
  EXPECT_EQ(server_api::player_video_id("'<>\"; "), "jfKfPfyJRdk");
  EXPECT_EQ(server_api::player_video_id("a'b<c>d"), "abcd");
  EXPECT_EQ(server_api::player_video_id("dQw4w9WgXcQ_-"), "dQw4w9WgXcQ_-");
  // Non-ASCII bytes are dropped along with punctuation and spaces, so only "x" survives.
  EXPECT_EQ(server_api::player_video_id("ü\xff x"), "x");
}

}  // namespace
