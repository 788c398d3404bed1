/*
 * Tests the URL helpers of the http service. parse_url splits an absolute http or https address
 * into a lower-cased scheme and host, a port with the scheme's default filled in, an origin and a
 * request target. resolve_url joins a redirect location to its base address. rewrite_url maps
 * listed origins to replacement addresses, read from the JSON file named by ZARNO_URL_REWRITE, and
 * keeps the path and query. Smaller tests cover status_text, case-blind find_header and the bodies
 * built by Request::post_json and post_form.
 */
#include <gtest/gtest.h>

#include "services/http.h"
#include "services/http_url.h"
#include "support/test_support.h"

namespace {

TEST(HttpUrl, ParsesOnlyAbsoluteHttpAndHttpsAddresses) {
  // Scheme and host are lower-cased, but the path and query keep their case. Port 443 comes from
  // the https default because the address names no port.
  auto url = http::parse_url("HTTPS://Example.COM/a/b?x=1&y=2");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->scheme, "https");
  EXPECT_EQ(url->host, "example.com");
  EXPECT_EQ(url->port, 443);
  EXPECT_EQ(url->origin(), "https://example.com");
  EXPECT_EQ(url->target(), "/a/b?x=1&y=2");

  EXPECT_EQ(http::parse_url("http://127.0.0.1:8080")->origin(), "http://127.0.0.1:8080");
  EXPECT_EQ(http::parse_url("http://127.0.0.1:8080")->target(), "/");
  // A port equal to the scheme's default, 80 for http, is left out of the origin, while 8080 above
  // is kept.
  EXPECT_EQ(http::parse_url("http://host:80/x")->origin(), "http://host");

  // Other schemes, relative and scheme-less addresses, the empty string and an address with no
  // host all give an empty result.
  for (const char* refused : {"file:///etc/passwd", "gopher://example.com/", "ftp://example.com/a", "/relative",
                              "example.com/a", "", "http://"}) {
    EXPECT_FALSE(http::parse_url(refused)) << refused;
  }
}

TEST(HttpUrl, ResolvesRedirectTargets) {
  // An absolute path replaces the whole path and drops the base query. A bare name replaces only
  // the last segment, so /x/y with z gives /x/z. A full address replaces everything, scheme
  // included.
  EXPECT_EQ(http::resolve_url("https://a.example/x/y?q", "/z"), "https://a.example/z");
  EXPECT_EQ(http::resolve_url("https://a.example/x/y", "z"), "https://a.example/x/z");
  EXPECT_EQ(http::resolve_url("https://a.example/x", "http://b.example/w"), "http://b.example/w");
}

TEST(HttpUrl, RewriteSendsListedOriginsToTheirReplacementKeepingPathAndQuery) {
  testkit::TempDir dir;
  // Keys are origins. The second key spells out port 443, yet it still matches an address with no
  // port. Its replacement ends in a path prefix that the request path is joined to.
  testkit::write_file(dir / "map.json", R"({"https://piston-meta.mojang.com": "http://127.0.0.1:4000",
                                           "https://api.modrinth.com:443": "http://127.0.0.1:4001/modrinth/"})");
  testkit::ScopedEnv env("ZARNO_URL_REWRITE", (dir / "map.json").string());

  EXPECT_EQ(*http::rewrite_url("https://piston-meta.mojang.com/mc/game/version_manifest_v2.json?x=1"),
            "http://127.0.0.1:4000/mc/game/version_manifest_v2.json?x=1");
  // The host matches regardless of letter case, and /modrinth/ joined with /v2/search gives a
  // single slash between them.
  EXPECT_EQ(*http::rewrite_url("https://API.modrinth.com/v2/search"), "http://127.0.0.1:4001/modrinth/v2/search");
  // Only the exact origin: another scheme or port is a different service.
  EXPECT_EQ(*http::rewrite_url("http://piston-meta.mojang.com/a"), "http://piston-meta.mojang.com/a");
  EXPECT_EQ(*http::rewrite_url("https://piston-meta.mojang.com:8443/a"), "https://piston-meta.mojang.com:8443/a");
  EXPECT_EQ(*http::rewrite_url("https://other.example/a"), "https://other.example/a");
}

// With the variable unset, the address passes through unchanged. A named file that is missing,
// does not parse, or maps to a file: address makes rewrite_url fail rather than fall back to the
// real address.
TEST(HttpUrl, RewriteWithoutAUsableFileIsAnErrorNotTheRealAddress) {
  testkit::TempDir dir;
  {
    testkit::ScopedEnv env("ZARNO_URL_REWRITE", std::nullopt);
    EXPECT_EQ(*http::rewrite_url("https://a.example/"), "https://a.example/");
  }
  {
    testkit::ScopedEnv env("ZARNO_URL_REWRITE", (dir / "missing.json").string());
    EXPECT_FALSE(http::rewrite_url("https://a.example/").ok());
  }
  testkit::write_file(dir / "bad.json", "[1, 2");
  testkit::ScopedEnv env("ZARNO_URL_REWRITE", (dir / "bad.json").string());
  EXPECT_FALSE(http::rewrite_url("https://a.example/").ok());
  testkit::write_file(dir / "bad.json", R"({"https://a.example": "file:///tmp"})");
  EXPECT_FALSE(http::rewrite_url("https://a.example/").ok());
}

TEST(HttpStatus, ReasonPhrases) {
  EXPECT_EQ(http::status_text(404), "404 Not Found");
  EXPECT_EQ(http::status_text(502), "502 Bad Gateway");
  EXPECT_EQ(http::status_text(403), "403 Forbidden");
  EXPECT_EQ(http::status_text(200), "200 OK");
  // A code with no known phrase gives only its number.
  EXPECT_EQ(http::status_text(599), "599");
}

TEST(HttpHeaders, LookUpIgnoresLetterCase) {
  // Two entries differ only in case. The lookup returns the first in order, and an absent name
  // gives an empty result.
  http::Headers headers{{"Content-Type", "a"}, {"ETag", "\"x\""}, {"etag", "second"}};
  EXPECT_EQ(http::find_header(headers, "content-type"), "a");
  EXPECT_EQ(http::find_header(headers, "ETAG"), "\"x\"");
  EXPECT_FALSE(http::find_header(headers, "Content-Length"));
}

TEST(HttpRequest, BodiesOfTheConvenienceForms) {
  auto json = http::Request::post_json("https://a.example/", Json{{"b", 1}, {"a", "ü"}});
  EXPECT_EQ(json.method, "POST");
  // The serialized body lists keys in sorted order, a before b, and keeps ü as raw UTF-8 rather
  // than escaping it.
  EXPECT_EQ(json.body, R"({"a":"ü","b":1})");
  EXPECT_EQ(http::find_header(json.headers, "Content-Type"), "application/json");

  auto form = http::Request::post_form("https://a.example/", {{"content", "a b&c=d"}, {"x", "ş"}});
  // A space becomes +, while & and = are percent-encoded so they cannot split fields. ş is encoded
  // as its two UTF-8 bytes, C5 and 9F.
  EXPECT_EQ(form.body, "content=a+b%26c%3Dd&x=%C5%9F");
  EXPECT_EQ(http::find_header(form.headers, "Content-Type"), "application/x-www-form-urlencoded");
}

}  // namespace
