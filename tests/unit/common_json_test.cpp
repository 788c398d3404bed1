#include <gtest/gtest.h>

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

}  // namespace
