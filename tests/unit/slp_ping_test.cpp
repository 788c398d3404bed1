/*
 * Checks the varint codec and the description flattening in slp_ping. Each value must survive a
 * write and a read and use up the whole cursor. Over-long or cut input must fail. JSON
 * descriptions must come out as one plain line with no formatting codes.
 */
#include <gtest/gtest.h>

#include "services/slp_ping.h"

namespace {

TEST(SlpPingVarInt, RoundTripsAndRefusesBrokenInput) {
  for (std::int32_t value : {0, 1, 127, 128, 770, 2097151, INT32_MAX, -1, INT32_MIN}) {
    std::string bytes = slp_ping::write_varint(value);
    std::string_view cursor = bytes;
    auto read = slp_ping::read_varint(cursor);
    ASSERT_TRUE(read.ok()) << value;
    EXPECT_EQ(*read, value);
    EXPECT_TRUE(cursor.empty());
  }
  // 770 is 6 × 128 + 2. The low group 2 is written with its continuation bit set (0x82), and then
  // 6 ends the number.
  EXPECT_EQ(slp_ping::write_varint(770), "\x82\x06");
  EXPECT_EQ(slp_ping::write_varint(-1).size(), 5u);

  std::string_view six_bytes = "\xff\xff\xff\xff\xff\x01";
  EXPECT_FALSE(slp_ping::read_varint(six_bytes).ok());
  std::string_view cut = "\x80\x80";
  // Both bytes ask for a following byte, so the input runs out before the number ends.
  EXPECT_FALSE(slp_ping::read_varint(cut).ok());
}

TEST(SlpPingMotd, FlattensComponentsAndStripsFormatting) {
  struct Case {
    const char* description;
    const char* motd;
  } cases[] = {
      {R"("§aBirinci satır\n§l§cİkinci satır")", "Birinci satır • İkinci satır"},
      {R"({"text": "A", "extra": [{"text": "B"}, "C"]})", "ABC"},
      {R"({"translate": "x", "extra": {"text": "yalnız"}})", "yalnız"},
      {R"([{"text": 5}, true, null, "  metin \r\n\n"])", "metin"},
      {R"("§a §b\n  ")", ""},
      {R"("sonda §")", "sonda"},
      {R"("§ğyarım")", "yarım"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(slp_ping::flatten_motd(Json::parse(c.description)), c.motd) << c.description;
  }
  EXPECT_EQ(slp_ping::strip_mc_formatting("§6Zarno §r1.21"), "Zarno 1.21");
}

}  // namespace
