#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "common/json.h"

namespace {

TEST(JsonDump, InvalidUtf8BecomesReplacementCharacter) {
  Json value = {{"name", std::string("a\xff" "b")}};
  EXPECT_EQ(json_io::dump(value), "{\"name\":\"a\xEF\xBF\xBD" "b\"}");
}

TEST(JsonDump, PrettyUsesTwoSpacesAndOrderedKeepsFieldOrder) {
  OrderedJson record;
  record["zeta"] = 1;
  record["alpha"] = 2;
  EXPECT_EQ(json_io::pretty(record), "{\n  \"zeta\": 1,\n  \"alpha\": 2\n}");
  Json sorted = {{"zeta", 1}, {"alpha", 2}};
  EXPECT_EQ(json_io::dump(sorted), "{\"alpha\":2,\"zeta\":1}");
}

TEST(JsonMember, FoundMemberOrFallback) {
  const Json object = {{"role", "Kurucu"}, {"credits", nullptr}};
  EXPECT_EQ(json_io::member_or(object, "role", "Oyuncu"), "Kurucu");
  EXPECT_EQ(json_io::member_or(object, "credits", 0), nullptr);  // a present null is the member's value
  EXPECT_EQ(json_io::member_or(object, "playtime", 0), 0);
  for (const Json& not_object : {Json(nullptr), Json::array({"role"}), Json("role")}) {
    EXPECT_EQ(json_io::member_or(not_object, "role", "Oyuncu"), "Oyuncu") << not_object.dump();
  }
}

TEST(JsonLenient, UnreadableTextIsNullopt) {
  EXPECT_FALSE(json_io::parse_lenient("{oops").has_value());
  EXPECT_EQ(json_io::parse_lenient("[1,2]")->size(), 2u);
}

struct StrictCase {
  const char* text;
  const char* error;  // nullptr: accepted
};

class StrictRead : public ::testing::TestWithParam<StrictCase> {};

TEST_P(StrictRead, AcceptsOrRejectsWithPosition) {
  auto result = json_io::parse_strict(GetParam().text);
  if (GetParam().error == nullptr) {
    EXPECT_TRUE(result.ok()) << result.error();
  } else {
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), GetParam().error);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StrictRead,
    ::testing::Values(StrictCase{" \r\n\t{\"a\": [1, -2, 3.5e1, true, null, \"x\\u00e7\"]}\n ", nullptr},
                      StrictCase{"{\"a\": 1,\n \"a\": 2}", "duplicate field `a` at line 2 column 5"},
                      StrictCase{"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
                      StrictCase{"", "EOF while parsing a value at line 1 column 1"},
                      StrictCase{"{} {}", "trailing characters at line 1 column 4"},
                      StrictCase{"{\"a\": 01}", "invalid number at line 1 column 8"},
                      StrictCase{"{\"a\": \"\xff\"}", "invalid UTF-8 in string at line 1 column 10"},
                      StrictCase{"[1,]", "expected value at line 1 column 4"},
                      StrictCase{"\"\\ud800\"", "lone leading surrogate in hex escape at line 1 column 8"}));

TEST(StrictRead, RecordsWhereEachValueBeginsAndEnds) {
  auto doc = json_io::parse_strict("{\n  \"libs\": [\n    {\"name\": \"x\"}\n  ]\n}");
  ASSERT_TRUE(doc.ok()) << doc.error();
  EXPECT_EQ(doc->begin_of("/libs/0/name").line, 3);
  EXPECT_EQ(doc->begin_of("/libs/0/name").column, 14);
  EXPECT_EQ(doc->end_of("/libs/0").column, 18);
  EXPECT_EQ(doc->root["libs"][0]["name"], "x");
}

TEST(StrictRead, KeepsLargeIntegersAndNegativeNumbersTyped) {
  auto doc = json_io::parse_strict("[18446744073709551615, -5, 17, 17.0]");
  ASSERT_TRUE(doc.ok());
  EXPECT_TRUE(doc->root[0].is_number_unsigned());
  EXPECT_TRUE(doc->root[1].is_number_integer());
  EXPECT_FALSE(doc->root[1].is_number_unsigned());
  EXPECT_TRUE(doc->root[2].is_number_unsigned());
  EXPECT_TRUE(doc->root[3].is_number_float());
}

// Numbers a double cannot hold: too large is refused where the number begins, too small reads as
// zero (with its sign), and integers past 64 bits read as floating point.
TEST(StrictRead, ReadsNumbersOutOfRangeByItsOwnRule) {
  const std::string digits400 = "1" + std::string(399, '0');
  struct Case {
    std::string text;
    Json value;         // when accepted
    std::string error;  // when refused
  };
  const std::vector<Case> cases = {
      {"1e999", nullptr, "number out of range at line 1 column 1"},
      {"[0, -1E+999]", nullptr, "number out of range at line 1 column 5"},
      {"{\"payload\":\n 1.8e308}", nullptr, "number out of range at line 2 column 2"},
      {digits400, nullptr, "number out of range at line 1 column 1"},
      {"-" + digits400, nullptr, "number out of range at line 1 column 1"},
      {"0.00001e99999999999999999999", nullptr, "number out of range at line 1 column 1"},
      {"1e-400", 0.0, ""},
      {"0.000001e-320", 0.0, ""},
      {"1e-99999999999999999999", 0.0, ""},
      {"0e999999", 0.0, ""},
      {"1.7976931348623157e308", 1.7976931348623157e308, ""},
      {"4.9e-324", 4.9e-324, ""},
      {"18446744073709551616", 18446744073709551616.0, ""},
      {"-9223372036854775809", -9223372036854775809.0, ""},
      {"-9223372036854775808", std::numeric_limits<std::int64_t>::min(), ""},
  };
  for (const Case& c : cases) {
    auto doc = json_io::parse_strict(c.text);
    auto tree = json_io::parse_strict_tree(c.text);
    if (!c.error.empty()) {
      ASSERT_FALSE(doc.ok()) << c.text;
      EXPECT_EQ(doc.error(), c.error) << c.text;
      ASSERT_FALSE(tree.ok()) << c.text;
      EXPECT_EQ(tree.error(), c.error) << c.text;
      continue;
    }
    ASSERT_TRUE(doc.ok()) << c.text << ": " << doc.error();
    EXPECT_EQ(doc->root, c.value) << c.text;
    EXPECT_EQ(doc->root.type(), c.value.type()) << c.text;
    ASSERT_TRUE(tree.ok()) << c.text;
    EXPECT_EQ(*tree, c.value) << c.text;
  }
  auto negative_zero = json_io::parse_strict("-1e-400");
  ASSERT_TRUE(negative_zero.ok());
  EXPECT_TRUE(std::signbit(negative_zero->root.get<double>()));
}

}  // namespace
