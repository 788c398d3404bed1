/*
 * Posts to both sign-on prompt routes and checks that each answers success with the sso-prompt
 * action, then shows the window before emitting the web-deeplink event to the page.
 */
#include <gtest/gtest.h>

#include "support/local_api_db.h"

namespace {

TEST(WebSignOnPrompt, ShowsTheWindowThenAsksThePageForTheCode) {
  for (const char* path : {"/api/web/sso", "/api/web/sso-prompt"}) {
    testkit::RecordingShared shared;
    auto answer = testkit::call_route(server_api::HttpMethod::Post, path, Json::array({1}), shared.values());
    EXPECT_EQ(answer.status, 200) << path;
    EXPECT_EQ(answer.body, (Json{{"success", true}, {"action", "sso-prompt"},
                                 {"message", "Launcher SSO kod kutucuğu açıldı."}}));
    EXPECT_EQ(shared.calls, (std::vector<std::string>{"window:show", R"(event:web-deeplink {"action":"sso-prompt"})"}));
  }
}

}  // namespace
