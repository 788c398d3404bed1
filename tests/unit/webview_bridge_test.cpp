/*
 * Tests the message layer between page and host. parse_ipc_message reads page JSON into a send or
 * invoke message, fills defaults for a missing payload or args, and refuses malformed text with
 * errors naming the field or position. readable_invoke_id recovers an invoke's id from text that
 * fails full parsing. The script builders wrap events and answers in JavaScript calls with compact
 * JSON, and the injected script is bound to a freshly made key.
 */
#include <gtest/gtest.h>

#include "app/webview_bridge.h"

namespace {

using webview_bridge::InvokeMessage;
using webview_bridge::parse_ipc_message;
using webview_bridge::SendMessage;

// Field order and unknown keys do not matter; a missing payload reads as null and missing args as
// an empty array.
TEST(ParseIpcMessage, AcceptsSendsAndInvokesWithTheirDefaults) {
  auto send = parse_ipc_message(R"({"kind": "send", "channel": "close-app"})");
  ASSERT_TRUE(send.ok()) << send.error();
  EXPECT_EQ(std::get<SendMessage>(*send).channel, "close-app");
  EXPECT_TRUE(std::get<SendMessage>(*send).payload.is_null());

  auto reordered = parse_ipc_message(R"({"channel": "x", "payload": {"a": [1, "ş"]}, "extra": 1, "kind": "send"})");
  ASSERT_TRUE(reordered.ok()) << reordered.error();
  EXPECT_EQ(std::get<SendMessage>(*reordered).payload, Json::parse(R"({"a": [1, "ş"]})"));

  auto invoke = parse_ipc_message(R"({"kind": "invoke", "id": 3, "channel": "get-config"})");
  ASSERT_TRUE(invoke.ok()) << invoke.error();
  EXPECT_EQ(std::get<InvokeMessage>(*invoke).id, 3u);
  EXPECT_EQ(std::get<InvokeMessage>(*invoke).args, Json::array());

  // Invoke ids take the full unsigned 64-bit range, and args may hold any values, null included.
  auto largest = parse_ipc_message(R"({"kind": "invoke", "id": 18446744073709551615, "channel": "c", "args": [1, null]})");
  ASSERT_TRUE(largest.ok()) << largest.error();
  EXPECT_EQ(std::get<InvokeMessage>(*largest).id, 18446744073709551615u);
  EXPECT_EQ(std::get<InvokeMessage>(*largest).args, Json::parse("[1, null]"));
}

TEST(ParseIpcMessage, RefusesMalformedMessages) {
  struct Case {
    const char* text;
    const char* error_part;
  };
  // Each row checks only part of the error: a field name, a position or a type word. A negative,
  // fractional, textual or 2^64 id is refused, args must be an array (null included), and a
  // repeated channel key is refused too.
  const Case cases[] = {
      {R"({"kind": "invoke", "channel": "get-config"})", "missing field `id`"},
      {R"({"kind": "send"})", "missing field `channel`"},
      {R"({"channel": "x"})", "missing field `kind`"},
      {R"({"kind": "shout", "channel": "x"})", "unknown variant `shout`"},
      {R"({"kind": 1, "channel": "x"})", "`kind`"},
      {R"({"kind": "send", "channel": 5})", "`channel`"},
      {R"({"kind": "invoke", "id": -1, "channel": "x"})", "`id`"},
      {R"({"kind": "invoke", "id": 1.5, "channel": "x"})", "`id`"},
      {R"({"kind": "invoke", "id": "1", "channel": "x"})", "`id`"},
      {R"({"kind": "invoke", "id": 18446744073709551616, "channel": "x"})", "`id`"},
      {R"({"kind": "invoke", "id": 1, "channel": "x", "args": {}})", "`args`"},
      {R"({"kind": "invoke", "id": 1, "channel": "x", "args": null})", "`args`"},
      {R"({"kind": "send", "channel": "a", "channel": "b"})", "line 1"},
      {R"(["send"])", "object"},
      {"{\"kind\": \"send\",\n \"channel\": }", "line 2"},
      {"", "line 1"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_ipc_message(c.text);
    ASSERT_FALSE(parsed.ok()) << c.text;
    EXPECT_NE(parsed.error().find(c.error_part), std::string::npos) << c.text << " -> " << parsed.error();
  }
}

// The id is found even when other fields are wrong, but only for the invoke kind and a
// non-negative integer id.
TEST(ReadableInvokeId, FindsTheIdOfAnInvokeThatFailedToParse) {
  EXPECT_EQ(webview_bridge::readable_invoke_id(R"({"kind": "invoke", "id": 7, "channel": 3})"), 7u);
  EXPECT_EQ(webview_bridge::readable_invoke_id(R"({"kind": "invoke", "id": 8, "args": "x"})"), 8u);
  EXPECT_FALSE(webview_bridge::readable_invoke_id(R"({"kind": "send", "id": 7})"));
  EXPECT_FALSE(webview_bridge::readable_invoke_id(R"({"kind": "invoke", "id": -7})"));
  EXPECT_FALSE(webview_bridge::readable_invoke_id("not json"));
}

// Output has no spaces. alpha comes before zeta although it was inserted second. Quotes,
// backslashes and newlines are escaped, while </script> and non-ASCII letters are left as they
// are.
TEST(BridgeScripts, EmbedNamesAndValuesAsCompactJson) {
  Json payload = {{"zeta", 1}, {"alpha", "a \"q\" \\ \n ğ </script>"}};
  EXPECT_EQ(webview_bridge::push_event_js("game-log", payload),
            "if (window.__zarnoEmit) { window.__zarnoEmit(\"game-log\", "
            "{\"alpha\":\"a \\\"q\\\" \\\\ \\n ğ </script>\",\"zeta\":1}); }");
  EXPECT_EQ(webview_bridge::resolve_rpc_js(18446744073709551615u, nullptr),
            "if (window.__zarnoResolveRpc) { window.__zarnoResolveRpc(18446744073709551615, null); }");
  // Bytes that are not UTF-8 never make the answer undeliverable.
  std::string script = webview_bridge::resolve_rpc_js(1, Json("bad \xff byte"));
  // The invalid byte becomes the replacement character U+FFFD, whose UTF-8 bytes EF BF BD the
  // check looks for.
  EXPECT_NE(script.find("bad \xEF\xBF\xBD byte"), std::string::npos);
}

// Each key is 32 characters long, and two calls give different keys. The script embeds the key and
// the app protocol as compact JSON.
TEST(BridgeScripts, InjectedScriptIsBoundToItsKey) {
  std::string key = webview_bridge::new_message_key();
  EXPECT_EQ(key.size(), 32u);
  EXPECT_NE(key, webview_bridge::new_message_key());
  std::string script = webview_bridge::injected_script(key);
  EXPECT_NE(script.find("window.__zarnoBridgeInitialized"), std::string::npos);
  EXPECT_NE(script.find("\"key\":\"" + key + "\""), std::string::npos);
  EXPECT_NE(script.find("\"protocol\":\"zarevuvo:\""), std::string::npos);
}

}  // namespace
