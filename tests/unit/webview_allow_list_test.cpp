/*
 * Tests the webview host's navigation policy. The first table shows which schemes, hosts, ports
 * and paths is_allowed_webview_url accepts, and which lookalike addresses it refuses. An extra
 * local port can be allowed by passing it in. is_app_page picks out the app's own origin.
 * allow_or_open_outside refuses the same addresses but passes some of them to an outside opener.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/webview_host.h"

namespace {

using webview_host::is_allowed_webview_url;

TEST(WebviewAllowList, MatchesSchemeHostPortAndPath) {
  struct Case {
    const char* url;
    bool allowed;
  };
  // Scheme and host compare case-insensitively. Ports must match exactly, so 45450 does not pass
  // as 4545, and https on the local API port is refused. Video pages need the embed path.
  // Addresses that carry an allowed name in userinfo, as a longer host, or in a path or query are
  // refused.
  const Case cases[] = {
      {"zarevuvo://localhost/index.html", true},
      {"HTTP://ZarevUvo.LocalHost/index.html", true},
      {"https://zarevuvo.localhost/local-file?path=a", true},
      {"http://localhost:4545/api/health", true},
      {"http://127.0.0.1:4545/x", true},
      {"http://localhost:4546/", false},
      {"https://localhost:4545/", false},
      {"http://localhost:45450/", false},
      {"http://map.morvadi.example:8123/#world", true},
      {"https://map.morvadi.example:8123/", true},
      {"https://map.morvadi.example/", false},
      {"https://evil.example/?next=map.morvadi.example:8123", false},
      {"https://www.youtube.com/embed/abc", true},
      {"https://www.youtube-nocookie.com/embed/abc?autoplay=1", true},
      {"https://www.youtube.com/watch?v=abc", false},
      {"https://evil.example/www.youtube.com/embed/abc", false},
      {"about:blank", true},
      {"data:text/html,hi", true},
      {"blob:zarevuvo://localhost/0f0f", true},
      {"http://zarevuvo.localhost@evil.example/", false},
      {"http://zarevuvo.localhost.evil.example/", false},
      {"https://example.com/", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"", false},
      {"not a url", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_allowed_webview_url(c.url), c.allowed) << c.url;
}

TEST(WebviewAllowList, TheVideoPagesOwnListenerOnlyWhenItsPortIsGiven) {
  const std::optional<std::uint16_t> video_port = 40123;
  EXPECT_TRUE(is_allowed_webview_url("http://127.0.0.1:40123/ytplayer?videoId=a", video_port));
  EXPECT_FALSE(is_allowed_webview_url("http://127.0.0.1:40123/ytplayer"));
  EXPECT_FALSE(is_allowed_webview_url("https://127.0.0.1:40123/ytplayer", video_port));
  EXPECT_FALSE(is_allowed_webview_url("http://127.0.0.1:40124/ytplayer", video_port));
  EXPECT_FALSE(is_allowed_webview_url("http://evil.example:40123/ytplayer", video_port));
}

// Only the custom scheme with host localhost counts as the app page, in any letter case. The same
// name under https, or inside a data URL, does not.
TEST(WebviewAllowList, OnlyTheAppOriginIsTheAppPage) {
  EXPECT_TRUE(webview_host::is_app_page("zarevuvo://localhost/index.html"));
  EXPECT_TRUE(webview_host::is_app_page("ZAREVUVO://LOCALHOST/x?y"));
  EXPECT_FALSE(webview_host::is_app_page("zarevuvo://other/index.html"));
  EXPECT_FALSE(webview_host::is_app_page("https://zarevuvo.localhost/index.html"));
  EXPECT_FALSE(webview_host::is_app_page("data:text/html,zarevuvo://localhost/"));
  EXPECT_FALSE(webview_host::is_app_page(""));
}

// Every refused address returns false whether or not by_user is set. Only the http and https ones
// reach the opener, and only in the by_user pass, so each appears once in opened.
TEST(WebviewAllowList, RefusedWebAddressesOpenOutsideOnlyAfterTheUsersOwnInputOthersAreDropped) {
  std::vector<std::string> opened;
  auto opener = [&](const std::string& url) { opened.push_back(url); };
  for (bool by_user : {true, false}) {
    auto allowed = [&](const std::string& url) {
      return webview_host::allow_or_open_outside(platform::NavigationRequest{url, by_user}, opener);
    };
    EXPECT_TRUE(allowed("zarevuvo://localhost/index.html"));
    EXPECT_FALSE(allowed("https://example.com/a?b=c"));
    EXPECT_FALSE(allowed("http://example.com/"));
    EXPECT_FALSE(allowed("file:///home/user/.bashrc"));
    EXPECT_FALSE(allowed("mailto:a@example.com"));
    EXPECT_FALSE(allowed(""));
  }
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.com/a?b=c", "http://example.com/"}));
}

}  // namespace
