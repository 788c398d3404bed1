// The self-update check against fake manifest servers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "commands/app_backend.h"
#include "common/network_config.h"
#include "fakes/fake_server.h"
#include "services/update_check.h"
#include "services/zarno_api_http.h"
#include "support/test_support.h"
#include "support/webdriver.h"

namespace {

using fakes::FakeServer;
using fakes::Reply;
using fakes::UrlRewrite;

// Path on the web origin where the built-in update address points.
constexpr const char* kManifestPath = "/launcher/download/update.json";

struct UpdateCheckTest : ::testing::Test {
  FakeServer site;    // the network's web site, also the built-in and config.json address
  FakeServer mirror;  // an address of the user's or the environment's
  UrlRewrite rewrite;
  // Clears the environment override for each test, so the machine's environment cannot add a
  // candidate address.
  testkit::ScopedEnv no_env_url{"ZARNO_UPDATE_JSON_URL", std::nullopt};

  UpdateCheckTest() {
    rewrite.add(std::string(network_config::web_origin()), site);
    rewrite.add("https://updates.example", mirror);
    // The back-off is shared process state, so it is cleared at setup and at teardown to keep one
    // test's back-off out of the next.
    zarno_api::clear_zarno_web_cooldown();
  }
  ~UpdateCheckTest() override { zarno_api::clear_zarno_web_cooldown(); }

  std::string site_manifest() const { return std::string(network_config::web_origin()) + kManifestPath; }
  // force and custom go straight to check_for_updates_with_options; by default there is no custom
  // address.
  Json check(bool force = false, std::optional<std::string> custom = std::nullopt) {
    return zarno_api::check_for_updates_with_options(force, custom);
  }
};

TEST_F(UpdateCheckTest, ManifestVersionsDecideWhetherAnUpdateIsAvailable) {
  struct Case {
    Json version;
    std::string shown;
    bool available;
  };
  // Against the current 2.7.3, versions compare numerically part by part, so 2.10.0 is newer and
  // 2.8 counts as newer. A fourth part or a dash suffix does not make 2.7.3 newer, yet 2.7.4-beta
  // is. v2.8.0 is not seen as newer, outer spaces are trimmed, and a null version is shown as the
  // current one.
  const std::vector<Case> cases = {
      {"2.7.3", "2.7.3", false},  {"2.7.3.9", "2.7.3.9", false}, {"2.7.3-hotfix", "2.7.3-hotfix", false},
      {"2.8", "2.8", true},       {"2.10.0", "2.10.0", true},    {"v2.8.0", "v2.8.0", false},
      {" 2.7.4 ", "2.7.4", true}, {"2.7.2", "2.7.2", false},     {nullptr, "2.7.3", false},
      {"2.7.4-beta", "2.7.4-beta", true},
  };
  for (const Case& c : cases) {
    site.on_get(kManifestPath, Reply::json({{"version", c.version}}));
    Json answer = check();
    EXPECT_EQ(answer["success"], true) << c.shown;
    EXPECT_EQ(answer["version"], c.shown);
    EXPECT_EQ(answer["updateAvailable"], c.available) << c.shown;
    EXPECT_EQ(answer["currentVersion"], "2.7.3");
  }
}

TEST_F(UpdateCheckTest, SuccessAnswerCarriesTheResolvedManifest) {
  site.on_get(kManifestPath, Reply::json({{"version", "2.8.0"},
                                          {"url", "./ZarnoSetup"},
                                          {"changeLog", "  Yeni  özellikler "},
                                          {"mandatory", true}}));
  // The relative url resolves against the manifest's folder, sourceUrl names the address that
  // answered, and the change log is kept untrimmed.
  Json answer = check();
  EXPECT_EQ(answer, (Json{{"success", true},
                          {"updateAvailable", true},
                          {"currentVersion", "2.7.3"},
                          {"version", "2.8.0"},
                          {"url", std::string(network_config::web_origin()) + "/launcher/download/ZarnoSetup"},
                          {"sourceUrl", site_manifest()},
                          {"changeLog", "  Yeni  özellikler "},
                          {"mandatory", true}}));
  auto sent = site.requests_to(kManifestPath);
  ASSERT_EQ(sent.size(), 1u);  // config.json lists the built-in address too: asked once
  // Both headers go out on each manifest request, asking intermediaries not to hand back a cached
  // copy.
  EXPECT_EQ(sent[0].header("Cache-Control"), "no-cache");
  EXPECT_EQ(sent[0].header("Pragma"), "no-cache");
}

TEST_F(UpdateCheckTest, OddManifestsFallBackToTheDefaults) {
  const std::string default_log = "Performans iyileştirmeleri ve hata düzeltmeleri.";
  // A body that is valid JSON but not an object still succeeds. It falls back to the current
  // version, the default setup address, the default change log and not mandatory.
  for (const std::string& body : {std::string("[]"), std::string("\"metin\"")}) {
    site.on_get(kManifestPath, Reply::text(body));
    Json answer = check();
    EXPECT_EQ(answer["success"], true) << body;
    EXPECT_EQ(answer["version"], "2.7.3");
    EXPECT_EQ(answer["url"], zarno_api::default_setup_url());
    EXPECT_EQ(answer["changeLog"], default_log);
    EXPECT_EQ(answer["mandatory"], false);
  }
  struct Case {
    Json manifest;
    std::string change_log;
  };
  // changeLog wins over changelog whenever it is present, even as null, and then falls to the
  // default. changelog is used only when changeLog is missing, and a blank log also gives the
  // default.
  const std::vector<Case> cases = {
      {{{"changeLog", nullptr}, {"changelog", "ikinci"}}, default_log},
      {{{"changelog", "ikinci"}}, "ikinci"},
      {{{"changeLog", " \t "}}, default_log},
  };
  for (const Case& c : cases) {
    site.on_get(kManifestPath, Reply::json(c.manifest));
    EXPECT_EQ(check()["changeLog"], c.change_log) << c.manifest.dump();
  }
  site.on_get(kManifestPath, Reply::json({{"mandatory", "true"}}));
  // Only a JSON true makes the update mandatory; the string "true" does not.
  EXPECT_EQ(check()["mandatory"], false);
}

TEST_F(UpdateCheckTest, CandidatesInOrderWithoutDuplicatesOrOtherSchemes) {
  mirror.on_get("/custom.json", Reply::status_only(404));
  mirror.on_get("/env.json", Reply::text("<html/>"));
  site.on_get(kManifestPath, Reply::json({{"version", "2.7.4"}}));
  // The environment address is trimmed before use.
  testkit::ScopedEnv env_url("ZARNO_UPDATE_JSON_URL", " https://updates.example/env.json ");

  Json answer = check(false, "HTTPS://UPDATES.EXAMPLE/custom.json");  // not http(s): not offered
  // The environment address answered non-JSON, so the site's built-in address answered last; the
  // upper-case custom address was never requested.
  EXPECT_EQ(answer["sourceUrl"], site_manifest());
  EXPECT_EQ(mirror.count("/env.json"), 1u);
  EXPECT_EQ(mirror.count("/custom.json"), 0u);

  mirror.clear_requests();
  answer = check(false, "https://updates.example/custom.json");
  EXPECT_EQ(answer["sourceUrl"], site_manifest());
  // With a valid custom address the order is custom first, then the environment address, then the
  // site.
  auto order = mirror.requests();
  ASSERT_EQ(order.size(), 2u);
  EXPECT_EQ(order[0].path, "/custom.json");
  EXPECT_EQ(order[1].path, "/env.json");
}

TEST_F(UpdateCheckTest, SameAddressInOtherLetterCaseIsAskedOnce) {
  site.on_get(kManifestPath, Reply::json({{"version", "2.7.4"}}));
  std::string shouted = site_manifest();
  std::transform(shouted.begin() + 8, shouted.begin() + static_cast<long>(network_config::web_origin().size()),
                 shouted.begin() + 8, [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  ASSERT_NE(shouted, site_manifest());
  Json answer = check(false, shouted);
  // The custom spelling is asked first and answers. The built-in address equals it once host case
  // is ignored, so it is not asked again.
  EXPECT_EQ(answer["sourceUrl"], shouted);
  EXPECT_EQ(site.count(kManifestPath), 1u);
}

TEST_F(UpdateCheckTest, LastCandidatesErrorIsReported) {
  testkit::ScopedEnv env_url("ZARNO_UPDATE_JSON_URL",
                             "http://127.0.0.1:" + std::to_string(testkit::free_loopback_port()) + "/u.json");
  site.on_get(kManifestPath, Reply::status_only(404));
  mirror.on_get("/custom.json", Reply::text("{bozuk"));
  // Candidates fail in turn: the custom address with bad JSON, the environment address with a
  // refused connection, and the site with 404. Only the last error is reported, and the failure
  // answer carries just these four fields.
  Json answer = check(true, "https://updates.example/custom.json");
  EXPECT_EQ(answer, (Json{{"success", false},
                          {"updateAvailable", false},
                          {"currentVersion", "2.7.3"},
                          {"error", "Güncelleme sunucusu yanıt vermedi (HTTP 404)."}}));

  // This inner override hides the earlier one until the test ends, leaving only the custom and
  // site addresses, both answering bad JSON.
  testkit::ScopedEnv no_env("ZARNO_UPDATE_JSON_URL", std::nullopt);
  mirror.on_get("/only.json", Reply::text("{bozuk"));
  site.on_get(kManifestPath, Reply::text("{bozuk"));
  EXPECT_EQ(check(true, "https://updates.example/only.json")["error"], "Güncelleme yanıtı geçerli JSON değil.");
}

TEST_F(UpdateCheckTest, BackOffRules) {
  site.on_get(kManifestPath, Reply::status_only(500));
  zarno_api::trip_zarno_web_cooldown();
  const std::string waiting = "Sunucu geçici bekleme modunda, birazdan tekrar denenecek.";
  // While the back-off is on, a check that is not forced answers at once without any request.
  EXPECT_EQ(check()["error"], waiting);
  EXPECT_EQ(check(false, "update.json")["error"], waiting);  // no scheme: not an http(s) address
  EXPECT_EQ(site.total_count(), 0u);

  // A forced check asks. A server that answers, even 500 or 404, is reachable: no back-off.
  zarno_api::clear_zarno_web_cooldown();
  // An HTTP error status shows the server is reachable, so it does not start the back-off.
  EXPECT_EQ(check(true)["error"], "Güncelleme sunucusu yanıt vermedi (HTTP 500).");
  EXPECT_FALSE(zarno_api::zarno_web_in_cooldown());
  site.on_get(kManifestPath, Reply::status_only(404));
  EXPECT_EQ(check()["error"], "Güncelleme sunucusu yanıt vermedi (HTTP 404).");
  EXPECT_FALSE(zarno_api::zarno_web_in_cooldown());
  // A check that reaches no server starts it.
  site.on_get(kManifestPath, Reply::status_only(200)).failure = fakes::Failure::reset;
  EXPECT_EQ(check()["error"], "Güncelleme sunucusuna bağlanılamadı.");
  EXPECT_TRUE(zarno_api::zarno_web_in_cooldown());

  // An http(s) custom address ignores the back-off and never starts it.
  zarno_api::clear_zarno_web_cooldown();
  mirror.on_get("/custom.json", Reply::status_only(503));
  EXPECT_EQ(check(false, "https://updates.example/custom.json")["success"], false);
  EXPECT_FALSE(zarno_api::zarno_web_in_cooldown());
  zarno_api::trip_zarno_web_cooldown();
  mirror.on_get("/custom.json", Reply::json({{"version", "2.7.3"}}));
  // The custom address is asked even though the back-off was just tripped.
  EXPECT_EQ(check(false, "https://updates.example/custom.json")["success"], true);
  EXPECT_FALSE(zarno_api::zarno_web_in_cooldown());  // a 2xx answer clears it
}

TEST_F(UpdateCheckTest, TheNamedSetupAddressIsRememberedWithItsSha256) {
  const std::string named = "https://updates.example/ZarnoSetup";
  // Before any check names it, an address with a query string is unknown.
  EXPECT_FALSE(zarno_api::named_setup(named + "?other").has_value());
  const std::string digest(64, 'a');
  site.on_get(kManifestPath, Reply::json({{"version", "2.8.0"}, {"url", named}, {"sha256", digest}}));
  // This check records the manifest's url together with its sha256.
  check();
  ASSERT_TRUE(zarno_api::named_setup(named).has_value());
  EXPECT_EQ(zarno_api::named_setup(named)->sha256, digest);
  site.on_get(kManifestPath, Reply::json({{"version", "2.8.0"}, {"url", named}}));
  // A later manifest naming the same address without sha256 replaces the record, leaving no
  // digest. Lookups match the address exactly, so a different query string still finds nothing.
  check();
  ASSERT_TRUE(zarno_api::named_setup(named).has_value());
  EXPECT_EQ(zarno_api::named_setup(named)->sha256, std::nullopt);
  EXPECT_FALSE(zarno_api::named_setup(named + "?other").has_value());
}

TEST_F(UpdateCheckTest, PageChannelForcesOnlyForTrueAndTrimsTheCustomAddress) {
  mirror.on_get("/custom.json", Reply::json({{"version", "2.8.0"}}));
  zarno_api::trip_zarno_web_cooldown();
  // The backend gets sinks that drop everything, so only the invoke path is exercised.
  commands::AppBackend backend{DiscordRpcHandle::start_with_sink([](const RpcCmd&) {}),
                                   [](const std::string&, const Json&) {}, {}, make_running_game_slot()};
  // force "yes" is not taken as true, yet the custom address is asked despite the back-off and
  // answers; its surrounding spaces are trimmed first.
  Json answer = backend.handle_invoke(
      "check-for-updates", Json::parse(R"([{"force": "yes", "customUrl": "  https://updates.example/custom.json "}])"));
  EXPECT_EQ(answer["sourceUrl"], "https://updates.example/custom.json");
  zarno_api::trip_zarno_web_cooldown();  // the answer above cleared it
  // force 1 does not force either, and a customUrl of only spaces counts as none, so the back-off
  // answers and the site is never asked.
  Json waiting = backend.handle_invoke("check-for-updates", Json::parse(R"([{"force": 1, "customUrl": " "}])"));
  EXPECT_EQ(waiting["error"], "Sunucu geçici bekleme modunda, birazdan tekrar denenecek.");
  EXPECT_EQ(site.total_count(), 0u);
}

}  // namespace
