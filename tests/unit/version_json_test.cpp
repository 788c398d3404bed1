/*
 * Checks how read_version_json turns version JSON text into a typed record. A table of named cases
 * gives each input text and either acceptance or the start of the expected error message. Every
 * refused case must also report a position containing " at line ". Standalone tests cover values
 * at the edge of their integer ranges, an empty javaVersion object, the exact line and column in
 * error messages, and read_rule_list on an already parsed Json value.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/version_json.h"

namespace {

using version::read_version_json;

// One table row. name becomes the test's suffix through the name generator at the end of the
// instantiation, so every row needs a distinct name that is a valid identifier.
struct ReadCase {
  const char* name;
  std::string text;
  const char* error;  // nullptr: accepted; otherwise the expected message start
};

// Wraps one library object as the only element of a top-level libraries array, so library-level
// cases stay short; for example "{}" becomes {"libraries": [{}]}.
std::string with_library(const std::string& library) { return R"({"libraries": [)" + library + "]}"; }

class VersionFileRead : public ::testing::TestWithParam<ReadCase> {};

// On an accepted case that fails, the reader's error is printed. On a refused case, failure is
// asserted first, so error() is only read from a failed result.
TEST_P(VersionFileRead, AcceptsOrRejects) {
  const ReadCase& c = GetParam();
  auto result = read_version_json(c.text);
  if (c.error == nullptr) {
    EXPECT_TRUE(result.ok()) << result.error();
  } else {
    ASSERT_FALSE(result.ok());
    // rfind with start position 0 can only match at index 0, so this is a prefix test. An empty
    // expected text, as in ByteOrderMark and EmptyFile, matches every message, so those rows only
    // require a failure that carries a position.
    EXPECT_EQ(result.error().rfind(c.error, 0), 0u) << result.error();
    // Even refusals with no offending field, such as empty input or trailing characters, must
    // carry a line/column suffix.
    EXPECT_NE(result.error().find(" at line "), std::string::npos) << result.error();
  }
}

// A null where a list is expected is refused, but a null for an optional record reads as absent
// (NullReadsAsAbsent). majorVersion must be a non-negative integer no larger than 4294967295;
// 4294967296 is one past that, and 17.0 and 1e1 count as floating point although they are whole. A
// rule without action is refused in a library but accepted in an argument item. Duplicate keys are
// refused only for fields the reader stores, and may repeat in unknown keys or inside skipped
// values.
INSTANTIATE_TEST_SUITE_P(
    Cases, VersionFileRead,
    ::testing::Values(
        ReadCase{"EmptyObject", "{}", nullptr},
        ReadCase{"SurroundingWhiteSpace", " \r\n\t{}\n ", nullptr},
        ReadCase{"LibrariesNull", R"({"libraries": null})", "invalid type: null"},
        ReadCase{"LibraryRulesNull", with_library(R"({"name": "a:b:1", "rules": null})"), "invalid type: null"},
        ReadCase{"ClassifiersNull", with_library(R"({"name": "a:b:1", "downloads": {"classifiers": null}})"),
                 "invalid type: null"},
        ReadCase{"ExcludeNull", with_library(R"({"name": "a:b:1", "extract": {"exclude": null}})"), "invalid type: null"},
        ReadCase{"GameNull", R"({"arguments": {"game": null}})", "invalid type: null"},
        ReadCase{"JvmNull", R"({"arguments": {"jvm": null}})", "invalid type: null"},
        ReadCase{"NullReadsAsAbsent",
                 R"({"assetIndex": null, "downloads": null, "libraries": [{"name": "a:b:1", "downloads": null,
                     "natives": null, "rules": [{"action": "allow", "os": null, "features": null}]}]})",
                 nullptr},
        ReadCase{"MajorVersionFraction", R"({"javaVersion": {"majorVersion": 17.0}})", "invalid type: floating point"},
        ReadCase{"MajorVersionString", R"({"javaVersion": {"majorVersion": "17"}})", "invalid type: string"},
        ReadCase{"MajorVersionNegative", R"({"javaVersion": {"majorVersion": -17}})", "invalid value: integer"},
        ReadCase{"MajorVersionTooLarge", R"({"javaVersion": {"majorVersion": 4294967296}})", "invalid value: integer"},
        ReadCase{"MajorVersionExponent", R"({"javaVersion": {"majorVersion": 1e1}})", "invalid type: floating point"},
        ReadCase{"AssetIndexWithoutUrl", R"({"assetIndex": {"id": "5"}})", "missing field `url`"},
        ReadCase{"LibraryWithoutName", with_library("{}"), "missing field `name`"},
        ReadCase{"LoggingFileWithoutId", R"({"logging": {"client": {"file": {"url": "u"}}}})", "missing field `id`"},
        ReadCase{"RuleWithoutAction", with_library(R"({"name": "a:b:1", "rules": [{"os": {"name": "linux"}}]})"),
                 "missing field `action`"},
        ReadCase{"ArgumentRuleWithoutAction", R"({"arguments": {"game": [{"rules": [{}], "value": "x"}]}})", nullptr},
        ReadCase{"SkippedKeys",
                 R"({"id": 5, "downloads": {"client": {"size": "big", "url": "u"}, "server": 1}, "unknown": [null],
                     "javaVersion": {"component": 3}, "libraries": [{"name": "a:b:1", "sha1": 7, "size": {}}]})",
                 nullptr},
        ReadCase{"WrongTypeMainClass", R"({"mainClass": 3})", "invalid type: integer"},
        ReadCase{"FeatureNotBoolean",
                 with_library(R"({"name": "a:b:1", "rules": [{"action": "allow", "features": {"x": 1}}]})"),
                 "invalid type: integer"},
        ReadCase{"RecordNotObject", R"({"downloads": "yes"})", "invalid type: string"},
        ReadCase{"DuplicateListedKey", R"({"mainClass": "a", "mainClass": "b"})", "duplicate field `mainClass`"},
        ReadCase{"DuplicateListedNullKey", R"({"assetIndex": null, "assetIndex": null})", "duplicate field `assetIndex`"},
        ReadCase{"DuplicateNestedListedKey", with_library(R"({"name": "a:b:1", "name": "a:b:2"})"),
                 "duplicate field `name`"},
        ReadCase{"DuplicateListKey", R"({"libraries": [], "libraries": []})", "duplicate field `libraries`"},
        ReadCase{"DuplicateSkippedKey", R"({"id": "a", "id": "b", "time": 1, "time": 2})", nullptr},
        ReadCase{"DuplicateInsideSkippedValue", R"({"unknown": {"a": 1, "a": {"b": 2, "b": 3}}})", nullptr},
        ReadCase{"DuplicateSkippedKeyOfRecord",
                 R"({"javaVersion": {"component": "a", "component": "b", "majorVersion": 17},
                     "downloads": {"server": {}, "server": {}, "client": {"size": 1, "size": 2}}})",
                 nullptr},
        ReadCase{"DuplicateInsideArgumentItem", R"({"arguments": {"game": [{"value": "a", "value": "b"}]}})", nullptr},
        ReadCase{"ByteOrderMark", "\xEF\xBB\xBF{}", ""},
        ReadCase{"EmptyFile", "", ""},
        ReadCase{"SecondValue", "{} {}", "trailing characters"},
        ReadCase{"NotAnObject", "[]", "invalid type: sequence"}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

// The input is a temporary string that ends with the call, so every check below reads the result
// after its source text is gone.
TEST(VersionFileRead, KeepsValuesAndOwnsThem) {
  auto v = read_version_json(R"({
    "id": "other", "type": "snapshot", "inheritsFrom": "1.20.1", "jar": "1.20.1", "mainClass": "M",
    "assets": "8", "assetIndex": {"id": "5", "sha1": "ab", "size": 18446744073709551615, "totalSize": 0, "url": "u"},
    "javaVersion": {"majorVersion": 4294967295}, "minecraftArguments": "--a b",
    "logging": {"client": {"argument": "-D=${path}", "file": {"id": "c.xml"}}},
    "libraries": [{"name": "a:b:1", "natives": {"windows": "natives-windows-${arch}"}, "extract": {},
                   "downloads": {"classifiers": {"n": {"path": "p"}}},
                   "rules": [{"action": "allow", "os": {"name": "windows", "arch": "x86", "version": "^10"},
                              "features": {"f": false}}]}],
    "arguments": {"game": ["x", 1, {"value": "y"}]}
  })");
  // ASSERT stops the test here, so the v-> accesses below never run on a failed result.
  ASSERT_TRUE(v.ok()) << v.error();
  EXPECT_EQ(v->type, "snapshot");
  EXPECT_EQ(v->inherits_from, "1.20.1");
  // 18446744073709551615 is the largest unsigned 64-bit value, so asset sizes take the full 64-bit
  // range, while majorVersion stops at 4294967295.
  EXPECT_EQ(v->asset_index->size, 18446744073709551615ull);
  EXPECT_EQ(v->java_version->major_version, 4294967295u);
  EXPECT_EQ(v->logging->client->file->id, "c.xml");
  ASSERT_EQ(v->libraries.size(), 1u);
  const auto& lib = v->libraries[0];
  EXPECT_EQ(lib.natives->at("windows"), "natives-windows-${arch}");
  // An empty extract object still yields a present record, whose exclude list is empty.
  EXPECT_TRUE(lib.extract->exclude.empty());
  EXPECT_EQ(lib.downloads->classifiers.at("n").path, "p");
  EXPECT_EQ(lib.rules[0].os->arch, "x86");
  EXPECT_FALSE(lib.rules[0].features->at("f"));
  // Three items means the number 1 and the object are kept as well, so game items are not filtered
  // by type when read; an absent jvm list reads as empty.
  EXPECT_EQ(v->arguments->game.size(), 3u);
  EXPECT_TRUE(v->arguments->jvm.empty());
}

// A present but empty javaVersion stays distinct from an absent one: the record exists and only
// its major version is unset.
TEST(VersionFileRead, EmptyJavaVersionHasNoMajor) {
  auto v = read_version_json(R"({"javaVersion": {}})");
  ASSERT_TRUE(v.ok());
  ASSERT_TRUE(v->java_version.has_value());
  EXPECT_FALSE(v->java_version->major_version.has_value());
}

TEST(VersionFileRead, FaultNamesThePosition) {
  auto v = read_version_json("{\n  \"assetIndex\": {\"id\": \"5\"}\n}");
  ASSERT_FALSE(v.ok());
  EXPECT_EQ(v.error(), "missing field `url` at line 2 column 28");
  auto wrong = read_version_json("{\n\n  \"type\": 12}");
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(wrong.error(), "invalid type: integer `12`, expected a string at line 3 column 13");
  auto twice = read_version_json("{\"jar\": \"a\",\n \"jar\": \"b\"}");
  ASSERT_FALSE(twice.ok());
  EXPECT_EQ(twice.error(), "duplicate field `jar` at line 2 column 7");
}

// Rules with an action are read in order. A rule lacking action is refused, and so is an object
// given where the rule array should be.
TEST(RuleListRead, ReadsRulesAndRejectsFaults) {
  auto ok = version::read_rule_list(Json::parse(R"([{"action": "allow", "os": {"name": "linux"}}])"));
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(ok->at(0).os->name, "linux");
  EXPECT_FALSE(version::read_rule_list(Json::parse(R"([{"os": {}}])")).ok());
  EXPECT_FALSE(version::read_rule_list(Json::parse(R"({"action": "allow"})")).ok());
}

}  // namespace
