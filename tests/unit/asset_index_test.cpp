#include <gtest/gtest.h>

#include <string>

#include "game/mojang.h"

namespace {

// "name hash size; ..." of a read index, or "error: ..." with the first words of the fault.
std::string summary(const std::string& text) {
  auto index = mojang::parse_asset_index(text);
  if (!index) return "error: " + index.error().substr(0, index.error().find(' ', 10));
  std::string out;
  for (const auto& [name, object] : index->objects) out += name + " " + object.hash + " " + std::to_string(object.size) + "; ";
  out += "virtual=" + (index->is_virtual ? std::to_string(*index->is_virtual) : std::string("-"));
  out += " resources=" + (index->map_to_resources ? std::to_string(*index->map_to_resources) : std::string("-"));
  return out;
}

TEST(AssetIndexRead, UsualAndUnusualShapesReadAlike) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      // Listed in name order whatever the order written; flags kept, null ones absent.
      {R"({"objects": {"b": {"hash": "bb", "size": 2}, "a": {"size": 1, "hash": "aa"}}, "virtual": true,
          "map_to_resources": null})",
       "a aa 1; b bb 2; virtual=1 resources=-"},
      {R"({"objects": {}})", "virtual=- resources=-"},
      {R"({"objects": null, "virtual": false})", "virtual=0 resources=-"},
      // Members the lean reading does not know are left to the full reading, which ignores them.
      {R"({"objects": {"a": {"hash": "aa", "size": 1, "extra": [1]}}, "note": {"x": 1}})", "a aa 1; virtual=- resources=-"},
      // Faults are those of the full reading.
      {R"({"objects": {"a": {"hash": "aa", "size": 1}, "a": {"hash": "bb", "size": 2}}})", "error: duplicate field"},
      {R"({"objects": {"a": {"hash": "aa", "hash": "bb", "size": 1}}})", "error: duplicate field"},
      {R"({"objects": {"a": {"hash": "aa"}}})", "error: missing field"},
      {R"({"objects": {"a": {"hash": "aa", "size": -1}}})", "error: invalid value:"},
      {R"({"objects": {"a": {"hash": "aa", "size": 1.5}}})", "error: invalid type:"},
      {R"({"objects": {"a": {"hash": null, "size": 1}}})", "error: invalid type:"},
      {R"({"objects": []})", "error: invalid type:"},
      {R"({"objects": {}} x)", "error: trailing characters"},
      {"\xEF\xBB\xBF{\"objects\": {}}", "error: expected value"},
      {"{\"objects\": {\"\xFF\": {\"hash\": \"aa\", \"size\": 1}}}", "error: invalid UTF-8"},
  };
  for (const auto& c : cases) EXPECT_EQ(summary(c.text), c.expected) << c.text;
}

}  // namespace
