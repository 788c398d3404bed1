/*
 * Checks the request helpers of the local HTTP API: splitting and decoding a request target,
 * choosing the client address, reading a JSON body and pulling typed fields from it, trimming user
 * names and cutting text by characters. Every helper is a pure function of its inputs, so each
 * test feeds values straight in and compares the results.
 */
#include <gtest/gtest.h>

#include "server_api/request_parts.h"

namespace {

using server_api::QueryMap;

// The path is never percent-decoded; the query is split at the first "?", then into pairs at "&"
// and at the first "=", and each key and value is decoded after the split.
TEST(LocalApiRequest, TargetKeepsThePathRawAndDecodesTheQuery) {
  struct Case {
    const char* target;
    const char* path;
    QueryMap query;
  };
  const Case cases[] = {
      {"/health", "/health", {}},
      {"/health?x=1", "/health", {{"x", "1"}}},
      {"/api/a%20b/?q=1?2", "/api/a%20b/", {{"q", "1?2"}}},
      {"/p?username=Ali%20Veli", "/p", {{"username", "Ali Veli"}}},
      {"/p?username=Ali+Veli", "/p", {{"username", "Ali+Veli"}}},
      {"/p?a=%zz&b=%&c=%C3&d=%c3%bc", "/p", {{"a", "%zz"}, {"b", "%"}, {"c", "%C3"}, {"d", "ü"}}},
      {"/p?a=1&&a=2&b", "/p", {{"a", "2"}, {"b", ""}}},
      {"/p?=x", "/p", {{"", "x"}}},
      {"/p?k%3D=v%26w", "/p", {{"k=", "v&w"}}},
  };
  for (const auto& c : cases) {
    auto parsed = server_api::parse_request_target(c.target);
    EXPECT_EQ(parsed.path, c.path) << c.target;
    EXPECT_EQ(parsed.query, c.query) << c.target;
  }
}

TEST(LocalApiRequest, ClientAddressPrefersTheForwardedHeaderAsReceived) {
  EXPECT_EQ(server_api::client_address(std::string("10.0.0.1, 10.0.0.2"), "127.0.0.1"), "10.0.0.1, 10.0.0.2");
  EXPECT_EQ(server_api::client_address(std::nullopt, "::1"), "::1");
  EXPECT_EQ(server_api::client_address(std::nullopt, ""), "127.0.0.1");
}

// Empty, malformed or non-UTF-8 bodies all read as an empty object; valid JSON of any other shape
// is returned as parsed.
TEST(LocalApiRequest, UnusableBodiesAreEmptyObjects) {
  EXPECT_EQ(server_api::parse_request_body(""), Json::object());
  EXPECT_EQ(server_api::parse_request_body("not json"), Json::object());
  EXPECT_EQ(server_api::parse_request_body("{\"a\": \"\xff\"}"), Json::object());
  EXPECT_EQ(server_api::parse_request_body("[1]"), Json::array({1}));
  EXPECT_EQ(server_api::parse_request_body(R"({"username": 5})"), (Json{{"username", 5}}));
}

// Trimming removes Unicode spaces such as the no-break and ideographic space; the 1 to 32 limit
// counts bytes of the trimmed name, so 33 × 'a' is refused.
TEST(LocalApiRequest, UserNamesAreTrimmedAndOneTo32Bytes) {
  struct Case {
    std::optional<std::string> raw;
    std::optional<std::string> name;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt},
      {"", std::nullopt},
      {" \t ", std::nullopt},
      {"  Ali  ", "Ali"},
      {std::string(32, 'a'), std::string(32, 'a')},
      {std::string(33, 'a'), std::nullopt},
      {"\u00a0Şeyma\u3000", "Şeyma"},
  };
  for (const auto& c : cases) EXPECT_EQ(server_api::user_name(c.raw), c.name) << c.raw.value_or("(absent)");
}

// body_text accepts only JSON strings and an object body; body_positive_integer accepts only
// integers above zero, so strings, fractions, 0 and negatives give nullopt.
TEST(LocalApiRequest, BodyFieldsTakeOnlyTheirOwnJsonType) {
  const Json body = {{"name", "Ali"}, {"number", 5}, {"negative", -3}, {"fraction", 2.5}, {"text", "7"}, {"zero", 0}};
  EXPECT_EQ(server_api::body_text(body, "name"), "Ali");
  EXPECT_EQ(server_api::body_text(body, "number"), std::nullopt);
  EXPECT_EQ(server_api::body_text(body, "missing"), std::nullopt);
  EXPECT_EQ(server_api::body_text(Json::array({"name"}), "name"), std::nullopt);
  EXPECT_EQ(server_api::body_positive_integer(body, "number"), 5u);
  for (const char* key : {"negative", "fraction", "text", "zero", "missing"}) {
    EXPECT_EQ(server_api::body_positive_integer(body, key), std::nullopt) << key;
  }
  // The full unsigned 64-bit range is accepted up to its maximum.
  EXPECT_EQ(server_api::body_positive_integer(Json{{"id", 18446744073709551615u}}, "id"), 18446744073709551615u);
}

// "şçğüö" is ten bytes but five characters; cutting at 3 keeps three whole characters, six bytes.
TEST(LocalApiRequest, FirstCharsCountsCharactersNotBytes) {
  EXPECT_EQ(server_api::first_chars("şçğüö", 3), "şçğ");
  EXPECT_EQ(server_api::first_chars("abc", 5), "abc");
  EXPECT_EQ(server_api::first_chars("abc", 0), "");
}

}  // namespace
