// Pure rules of the self-update and of downloads: versions, manifest addresses, executables, Modrinth hosts.
#include <gtest/gtest.h>

#include "commands/file_downloads.h"
#include "commands/modrinth_mods.h"
#include "commands/self_update.h"
#include "services/update_check.h"

namespace {

TEST(SemverNewer, NumbersOfTheFirstThreePiecesDecide) {
  struct Case {
    const char* candidate;
    const char* current;
    bool newer;
  };
  const Case cases[] = {
      {"2.7.4", "2.7.3", true},        {"2.7.3", "2.7.3", false},     {"2.7.2", "2.7.3", false},
      {"2.10.0", "2.9.9", true},       {"2.8", "2.7.3", true},        {"3", "2.99.99", true},
      {"2.7.3.9", "2.7.3", false},     {"2.7.3-beta", "2.7.3", false}, {"2.7.4-rc1", "2.7.3", true},
      {"v2.8.0", "2.7.3", false},      {"2..5", "2.0.4", true},       {"", "0.0.0", false},
      {"4294967295.0.0", "1.0.0", true}, {"4294967296.0.0", "1.0.0", false},  // past 32 bits reads as 0
      {"2.7.3", "2.7.4-beta", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zarno_api::is_semver_newer(c.candidate, c.current), c.newer) << c.candidate << " vs " << c.current;
  }
}

TEST(UpdateCandidates, TrimmedHttpAddressesOnceIgnoringCase) {
  std::vector<std::string> list;
  for (const char* offered : {" https://a.example/u.json\t", "ftp://a.example/u.json", "update.json", "http://",
                              "HTTPS://B.example/u.json", "https://A.EXAMPLE/U.JSON", "http://b.example/u.json",
                              "file:///tmp/u.json", "https:/"}) {
    zarno_api::build_update_candidate_urls(list, offered);
  }
  EXPECT_EQ(list, (std::vector<std::string>{"https://a.example/u.json", "http://", "http://b.example/u.json"}));
}

TEST(SetupAddress, ResolvedAgainstTheManifestFolder) {
  const std::string manifest = "https://site.example/launcher/download/update.json";
  const std::string folder = "https://site.example/launcher/download/";
  const std::string fallback = zarno_api::default_setup_url();
  struct Case {
    Json url;
    std::string expected;
  };
  // A relative name is joined to the manifest's folder after leading ./ and / are stripped, but
  // ../ is kept as written. A lowercase http or https address is only trimmed. Other schemes,
  // upper-case schemes, blank text and non-string values fall back to the default setup address.
  const std::vector<Case> cases = {
      {"ZarnoSetup", folder + "ZarnoSetup"},
      {"./ZarnoSetup", folder + "ZarnoSetup"},
      {"././/ZarnoSetup", folder + "ZarnoSetup"},
      {"/ZarnoSetup", folder + "ZarnoSetup"},
      {"../x", folder + "../x"},
      {" https://cdn.example/Z ", "https://cdn.example/Z"},
      {"http://cdn.example/Z", "http://cdn.example/Z"},
      {"ftp://cdn.example/Z", fallback},
      {"HTTPS://cdn.example/Z", fallback},
      {"", fallback},
      {"   ", fallback},
      {42, fallback},
      {nullptr, fallback},
  };
  for (const Case& c : cases) EXPECT_EQ(zarno_api::resolve_setup_url(manifest, c.url), c.expected) << c.url.dump();
}

// Builds a 64-byte ELF header. The magic, class byte 2, the given data-order byte and ten zero
// bytes fill offsets 0 to 15. The 16-bit type sits at offsets 16 and 17, low byte first when
// data_order is 1 and high byte first otherwise, followed by 46 zero bytes.
std::string elf_head(char data_order, std::uint16_t type) {
  std::string head = std::string("\x7f" "ELF", 4) + '\x02' + data_order + std::string(10, '\0');
  if (data_order == '\x01') {
    head += static_cast<char>(type & 0xff);
    head += static_cast<char>(type >> 8);
  } else {
    head += static_cast<char>(type >> 8);
    head += static_cast<char>(type & 0xff);
  }
  return head + std::string(46, '\0');
}

TEST(SetupExecutable, OnlyElfProgramsPass) {
  EXPECT_TRUE(commands::is_elf_executable(elf_head('\x01', 2)));
  EXPECT_TRUE(commands::is_elf_executable(elf_head('\x01', 3)));
  EXPECT_TRUE(commands::is_elf_executable(elf_head('\x02', 2)));
  EXPECT_FALSE(commands::is_elf_executable(elf_head('\x01', 1)));  // an object file
  EXPECT_FALSE(commands::is_elf_executable(elf_head('\x01', 4)));  // a core dump
  // A data-order byte other than 1 or 2 fails even with a valid type.
  EXPECT_FALSE(commands::is_elf_executable(elf_head('\x03', 2)));
  // Cutting the header to 17 bytes leaves only half of the type field, and the header fails.
  EXPECT_FALSE(commands::is_elf_executable(elf_head('\x01', 2).substr(0, 17)));
  EXPECT_FALSE(commands::is_elf_executable("MZ" + std::string(100, '\0')));
  EXPECT_FALSE(commands::is_elf_executable("PK\x03\x04" + std::string(100, '\0')));
}

TEST(ModrinthAddress, HttpsOnTheThreeHostsOnly) {
  for (const char* good : {"https://cdn.modrinth.com/data/x.jar", " https://api.modrinth.com/v2/x ",
                           "https://modrinth.com/mod/x"}) {
    EXPECT_TRUE(commands::is_allowed_modrinth_url(good)) << good;
  }
  for (const char* bad : {"http://cdn.modrinth.com/data/x.jar", "https://cdn.modrinth.com", "https://CDN.modrinth.com/x",
                          "https://cdn.modrinth.com.evil.example/x", "https://evil.example/https://cdn.modrinth.com/",
                          "https://cdn.modrinth.com@evil.example/x", "https://modrinth.community/x", ""}) {
    EXPECT_FALSE(commands::is_allowed_modrinth_url(bad)) << bad;
  }
}

}  // namespace
