/*
 * Covers the pure helpers that read a launch request from the page and derive everything the
 * launch needs from it. read_launch_request maps the JSON into LaunchParams; any field that is
 * missing, of the wrong type or unusable falls back to its default, so even a non-object request
 * gives a complete set of parameters. The other helpers turn the version text into game version,
 * flavour, edition flag and branch, check tokens and version ids, clamp memory, classify game
 * lines, word the presence activity and assemble the JVM argument text. Most tests are tables,
 * each row tracing one input through a single helper.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/network_config.h"
#include "launch/launch_request.h"

namespace {

using launch_pipeline::Branch;
using launch_pipeline::LaunchParams;
using launch_pipeline::Resolution;

TEST(LaunchRequest, EmptyRequestTakesEveryDefault) {
  // null, an array and a string are treated exactly like an empty object, so no request shape can
  // throw here.
  for (const Json& request : {Json::object(), Json(nullptr), Json::array({1}), Json("text")}) {
    LaunchParams params = launch_pipeline::read_launch_request(request);
    EXPECT_EQ(params.version, "1.21.4-Vanilla");
    EXPECT_EQ(params.username, "Player");
    EXPECT_EQ(params.token, "0");
    EXPECT_TRUE(launch_pipeline::is_offline_session(params.token));
    EXPECT_EQ(params.memory_mb, 4096u);
    EXPECT_FALSE(params.resolution);
    EXPECT_FALSE(params.fullscreen);
    EXPECT_FALSE(params.close_on_launch);
    EXPECT_TRUE(params.discord_rpc);
    EXPECT_TRUE(params.auto_login);
    EXPECT_EQ(params.java_path, "");
    EXPECT_FALSE(params.version_name);
    EXPECT_FALSE(params.quick_play_server);
    EXPECT_EQ(params.skin, "");
    EXPECT_EQ(params.custom_skin, "");
    // When no address is sent, the auth address is the network default.
    EXPECT_EQ(params.ostrel_url, network_config::auth_default_url());
  }
  EXPECT_TRUE(network_config::auth_default_url().starts_with("http://"));
  EXPECT_TRUE(network_config::auth_default_url().ends_with(":8080"));
}

// Some text fields are kept byte for byte (version, username, token, javaPath, customSkin) while
// others are trimmed (versionName, quickPlayServer, skin, ostrelUrl).
TEST(LaunchRequest, PageShapedRequestIsReadAsSent) {
  Json request = {
      {"version", " 1.20.1-Sodium-x "}, {"username", " Steve "}, {"token", ""},   {"ram", 6},
      {"fullscreen", true},            {"closeOnLaunch", true},   {"discordRpc", false},
      {"javaPath", " /opt/java "},     {"resolution", "1280x720"}, {"versionName", "  Fabric 1.20.1  "},
      {"quickPlayServer", " 10.0.0.5:25566 "}, {"skin", " Notch "}, {"customSkin", " data:x "},
      {"autoLogin", false},            {"ostrelUrl", " http://auth.test:8080/ "}, {"devConsole", true},
      {"extraMods", {{"voicechat", true}}}};
  LaunchParams params = launch_pipeline::read_launch_request(request);
  EXPECT_EQ(params.version, " 1.20.1-Sodium-x ");
  EXPECT_EQ(params.username, " Steve ");
  // An empty token is kept as sent, whereas a null token falls back to "0"; both count as offline
  // sessions.
  EXPECT_EQ(params.token, "");
  // ram 6 is read as gigabytes: 6 × 1024 = 6144 MB.
  EXPECT_EQ(params.memory_mb, 6144u);
  EXPECT_TRUE(params.fullscreen);
  EXPECT_TRUE(params.close_on_launch);
  EXPECT_FALSE(params.discord_rpc);
  EXPECT_EQ(params.java_path, " /opt/java ");
  EXPECT_EQ(params.resolution, (Resolution{1280, 720}));
  EXPECT_EQ(params.version_name, "Fabric 1.20.1");
  EXPECT_EQ(params.quick_play_server, "10.0.0.5:25566");
  EXPECT_EQ(params.skin, "Notch");
  EXPECT_EQ(params.custom_skin, " data:x ");
  EXPECT_FALSE(params.auto_login);
  EXPECT_EQ(params.ostrel_url, "http://auth.test:8080/");
}

// Every value here has the wrong type or is blank after trimming, so the result must equal the
// all-defaults request field for field.
TEST(LaunchRequest, ValuesOfTheWrongTypeCountAsMissing) {
  Json request = {{"version", "   "}, {"username", 5},       {"token", nullptr},   {"fullscreen", 1},
                  {"closeOnLaunch", "true"}, {"discordRpc", 0}, {"autoLogin", nullptr}, {"javaPath", false},
                  {"versionName", "   "},   {"quickPlayServer", 7}, {"skin", true}, {"ostrelUrl", "  "}};
  EXPECT_EQ(launch_pipeline::read_launch_request(request), launch_pipeline::read_launch_request(Json::object()));
}

TEST(LaunchRequest, MemoryTable) {
  struct Case {
    Json ram;
    std::uint32_t memory_mb;
  };
  // Below 512 a number means gigabytes (511 → 511 × 1024 = 523264), from 512 up it means
  // megabytes, and 0 gives 1024. Strings take digits with an optional leading "+" only. 4294967808
  // is 2^32 + 512, so it arrives as 512 MB whether sent as a number or as text, while 2^64 does
  // not fit at all and falls back to 4096.
  const std::vector<Case> cases = {
      {4, 4096},           {0, 1024},           {511, 523'264},      {512, 512},          {4096, 4096},
      {"8", 8192},         {"+8", 8192},        {"-8", 4096},        {" 8", 4096},        {"", 4096},
      {"+", 4096},         {4.5, 4096},         {-1, 4096},          {true, 4096},        {nullptr, 4096},
      {Json::array(), 4096}, {4'294'967'808ull, 512}, {"4294967808", 512}, {"18446744073709551616", 4096},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(launch_pipeline::read_launch_request(Json{{"ram", c.ram}}).memory_mb, c.memory_mb) << c.ram.dump();
  }
}

TEST(LaunchRequest, ResolutionTable) {
  struct Case {
    Json value;
    std::optional<Resolution> resolution;
  };
  // Text takes width and height with an optional "+" and surrounding spaces; objects need both
  // width and height as integers, and a width of 2^32 + 800 comes out as 800.
  const std::vector<Case> cases = {
      {"1920x1080", Resolution{1920, 1080}},
      {"  1280 X 720  ", Resolution{1280, 720}},
      {"+800x+600", Resolution{800, 600}},
      {"1024X768x2", std::nullopt},  // split at the first "x": "1024X768" does not read
      {"AUTO", std::nullopt},
      {"auto", std::nullopt},
      {"1920x", std::nullopt},
      {"x", std::nullopt},
      {"1920", std::nullopt},
      {"-1x600", std::nullopt},
      {"4294967296x600", std::nullopt},
      {Json{{"width", 800}, {"height", 600}}, Resolution{800, 600}},
      {Json{{"width", 4'294'968'096ull}, {"height", 600}}, Resolution{800, 600}},
      {Json{{"width", 800}}, std::nullopt},
      {Json{{"width", -1}, {"height", 600}}, std::nullopt},
      {Json{{"width", "800"}, {"height", 600}}, std::nullopt},
      {Json::array({800, 600}), std::nullopt},
      {42, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(launch_pipeline::read_resolution(c.value), c.resolution) << c.value.dump();
  }
}

// A quote, a space or a control character could break out of the quoted JVM argument the address
// is placed in, so such an address is replaced by the default.
TEST(LaunchRequest, AuthAddressThatWouldSplitTheJvmTextFallsBackToTheDefault) {
  for (const char* url : {"http://a.test/\" -javaagent:x.jar \"", "http://a b.test", "http://a.test/\x01"}) {
    EXPECT_EQ(launch_pipeline::read_launch_request(Json{{"ostrelUrl", url}}).ostrel_url,
              network_config::auth_default_url())
        << url;
  }
}

// The game version is the first dash-separated part after trimming, the flavour is the second
// part, or "Vanilla" when there is none. The branch depends on the exact flavour: "OptiFine_HD"
// and "Fabric" stay plain, "sodium" in either case goes to fabric. Edition launches on 26.x take
// the edition profile, while on 1.21.4 they go to fabric.
TEST(LaunchRequest, VersionTextGivesGameVersionFlavourAndBranch) {
  struct Case {
    std::string version;
    std::string game_version;
    std::string flavour;
    bool edition;
    Branch branch;
  };
  // Edition launches are recognised by the "-pack-default" ending or the "TexturePack" flavour;
  // ids that merely contain "texture" elsewhere do not count.
  const std::vector<Case> cases = {
      {" 1.20.1-OptiFine_HD ", "1.20.1", "OptiFine_HD", false, Branch::plain},
      {"1.20.1-OptiFine", "1.20.1", "OptiFine", false, Branch::optifine},
      {"1.21.4", "1.21.4", "Vanilla", false, Branch::plain},
      {"1.21.4-Sodium-Extra", "1.21.4", "Sodium", false, Branch::fabric},
      {"1.21.4-sodium-abc", "1.21.4", "sodium", false, Branch::fabric},
      {"1.21.4-Fabric-0", "1.21.4", "Fabric", false, Branch::plain},
      {"1.21.4-Sodium-zarno-pack-default", "1.21.4", "Sodium", true, Branch::fabric},
      {"26.1-Sodium-zarno-pack-default", "26.1", "Sodium", true, Branch::edition_profile},
      {"1.21.4-TexturePack-1", "1.21.4", "TexturePack", true, Branch::fabric},
      {"1.21.4-TexturePack", "1.21.4", "TexturePack", true, Branch::fabric},
      {"26.2-Sodium-zarno-pack-default", "26.2", "Sodium", true, Branch::edition_profile},
      // A user's own instance keeps its packs, whatever its id or uuid spells.
      {"26.2-Vanilla-MyTextures", "26.2", "Vanilla", false, Branch::plain},
      {"1.20.1-Texture-inst_texture1", "1.20.1", "Texture", false, Branch::plain},
      {"1.21.4-Sodium-inst_0texture", "1.21.4", "Sodium", false, Branch::fabric},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(launch_pipeline::game_version_of(c.version), c.game_version) << c.version;
    EXPECT_EQ(launch_pipeline::flavour_of(c.version), c.flavour) << c.version;
    EXPECT_EQ(launch_pipeline::is_edition_launch(c.version), c.edition) << c.version;
    EXPECT_EQ(launch_pipeline::choose_branch(c.edition, c.game_version, c.flavour), c.branch) << c.version;
  }
}

TEST(LaunchRequest, OfflineSessionAndUsableGameVersions) {
  // After trimming, only an empty token or a single "0" counts as offline; "00" and "0x" are real
  // tokens.
  for (const char* token : {"", "0", "  0  ", " "}) EXPECT_TRUE(launch_pipeline::is_offline_session(token)) << token;
  for (const char* token : {"0x", "00", "abc"}) EXPECT_FALSE(launch_pipeline::is_offline_session(token)) << token;

  for (const char* v : {"1.21.4", "26.1", "24w14a", "1.20.1_pre"}) EXPECT_TRUE(launch_pipeline::is_usable_game_version(v));
  // A usable version id is one path segment with no separators, dot-only names, spaces, quotes,
  // colons or control characters, because it is used in file paths and in command text.
  for (const char* v : {"", ".", "..", "../x", "a/b", "a\\b", "1.21 4", "1.2\"", "C:x", "a\tb"}) {
    EXPECT_FALSE(launch_pipeline::is_usable_game_version(v)) << v;
  }
}

// The floor is 1024 MB and the ceiling is physical memory; a physical size of 0 lifts the ceiling.
TEST(LaunchRequest, MemoryIsKeptBetweenTheJvmFlagsMinimumAndThePhysicalMemory) {
  EXPECT_EQ(launch_pipeline::clamp_memory_mb(512, 16'000), 1024u);
  EXPECT_EQ(launch_pipeline::clamp_memory_mb(4096, 16'000), 4096u);
  EXPECT_EQ(launch_pipeline::clamp_memory_mb(32'768, 16'000), 16'000u);
  EXPECT_EQ(launch_pipeline::clamp_memory_mb(32'768, 0), 32'768u);  // unknown machine size
  // When physical memory is below the floor, the floor wins: 800 → 1024.
  EXPECT_EQ(launch_pipeline::clamp_memory_mb(4096, 800), 1024u);
}

// Matching is case-sensitive: "[ERR]" as a prefix, "/ERROR]" or "Exception" anywhere; "[ERR"
// without its bracket and lowercase "exception" stay data.
TEST(LaunchRequest, GameLinesAreClassified) {
  for (const char* line : {"[ERR]", "[ERR] boom", "[Render thread/ERROR]: x", "java.lang.NullPointerException"}) {
    EXPECT_EQ(launch_pipeline::classify_game_line(line), "error") << line;
  }
  for (const char* line : {"[ERR", "[Render thread/error]: x", "exception", "", "[main/INFO]: ok"}) {
    EXPECT_EQ(launch_pipeline::classify_game_line(line), "data") << line;
  }
}

// A quick-play server is shown as "<server> - v<game version>"; without one, a fixed network name
// takes its place.
TEST(LaunchRequest, PresenceActivity) {
  EXPECT_EQ(launch_pipeline::presence_activity(std::string("10.0.0.5:25566"), "1.21.4"), "10.0.0.5:25566 - v1.21.4");
  EXPECT_EQ(launch_pipeline::presence_activity(std::nullopt, "1.21.4"), "Zarno Network - v1.21.4");
}

// G1 garbage-collector tuning shared by both modes; each expected string is this base plus
// mode-specific flags.
constexpr const char* kBase =
    "-XX:+UnlockExperimentalVMOptions -XX:+UseG1GC -XX:G1NewSizePercent=25 -XX:G1MaxNewSizePercent=40 "
    "-XX:G1ReservePercent=20 -XX:MaxGCPauseMillis=30 -XX:G1HeapRegionSize=32M -XX:InitiatingHeapOccupancyPercent=15 "
    "-XX:G1MixedGCLiveThresholdPercent=90 -XX:SurvivorRatio=32";

// Outside core-folder mode the deduplication and IPv4 flags are added; compact object headers
// appear only with Java 25, and the pack-lock property only for an edition.
TEST(LaunchRequest, JvmTextOutsideCoreFolderMode) {
  const std::string tail = " -XX:+UseStringDeduplication -XX:+PerfDisableSharedMem -Djava.net.preferIPv4Stack=true";
  launch_pipeline::JvmTextInputs inputs;
  inputs.java_major = 21;
  EXPECT_EQ(launch_pipeline::compose_jvm_text(inputs), kBase + tail + " -Dminecraft.launcher.brand=zarno-launcher");
  inputs.java_major = 25;
  inputs.edition = true;
  EXPECT_EQ(launch_pipeline::compose_jvm_text(inputs),
            kBase + tail + " -XX:+UseCompactObjectHeaders -Dminecraft.launcher.brand=zarno-launcher -Dzarno.pack.locked=true");
}

// Core-folder mode drops the deduplication, IPv4 and compact-header flags even on Java 25. Values
// that may hold spaces (the mods folder, the auth address, the ticket, the pack path) are wrapped
// whole in double quotes, while the edition id is not.
TEST(LaunchRequest, JvmTextInCoreFolderMode) {
  launch_pipeline::JvmTextInputs inputs;
  inputs.edition = true;
  inputs.core_folder_mode = true;
  inputs.java_major = 25;
  inputs.core_dir = "/home/a b/.morvadi/zarno-core/26.1";
  inputs.launch_version_id = "zarno-26.1";
  inputs.ostrel_url = "http://auth.test:8080";
  const std::string head = std::string(kBase) +
                           " -XX:+PerfDisableSharedMem -Dminecraft.launcher.brand=zarno-launcher -Dzarno.pack.locked=true"
                           " \"-Dfabric.modsFolder=/home/a b/.morvadi/zarno-core/26.1\" -Dzarno.auth.edition=zarno-26.1"
                           " \"-Dzarno.ostrel.url=http://auth.test:8080\"";
  EXPECT_EQ(launch_pipeline::compose_jvm_text(inputs), head);
  // Ticket and pack path are added only once they are set, and always after the base core-folder
  // text.
  inputs.ticket = "T-1.x_y";
  inputs.internal_pack_path = "/c/morvadi_pack.bin";
  EXPECT_EQ(launch_pipeline::compose_jvm_text(inputs),
            head + " \"-Dzarno.auth.ticket=T-1.x_y\" \"-Dzarno.internalPackPath=/c/morvadi_pack.bin\"");
}

}  // namespace
