/*
 * Checks for a newer launcher by reading an update manifest from a list of candidate addresses and
 * building the page's JSON answer. candidate_urls gathers the custom address, an environment
 * variable, the config's "updateUrls" and the default address, deduplicated by
 * build_update_candidate_urls. check_for_updates_with_options tries them in that order and answers
 * from the first one returning valid JSON, while driving the shared web back-off. success_answer
 * compares versions with is_semver_newer, resolves the setup address and records the manifest's
 * digest in a process-wide, mutex-guarded map that named_setup reads later.
 */
#include "services/update_check.h"

#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <mutex>
#include <vector>

#include "common/environment.h"
#include "common/network_config.h"
#include "common/text.h"
#include "core/assets.h"
#include "services/zarno_api_http.h"

namespace zarno_api {

namespace {

constexpr std::string_view kDefaultChangeLog = "Performans iyileştirmeleri ve hata düzeltmeleri.";
constexpr std::string_view kNoConnection = "Güncelleme sunucusuna bağlanılamadı.";

struct NamedSetups {
  std::mutex mutex;
  // std::less<> lets named_setup look up a string_view without building a string.
  std::map<std::string, NamedSetup, std::less<>> by_url;
};

NamedSetups& named_setups() {
  static NamedSetups named;
  return named;
}

bool is_http_address(std::string_view address) {
  return address.starts_with("https://") || address.starts_with("http://");
}

std::string default_manifest_url() { return std::string(network_config::web_origin()) + "/launcher/download/update.json"; }

std::uint32_t leading_number(std::string_view piece) {
  // Only the leading digits count: "10-beta" gives 10, "x1" gives 0, and a value past UINT32_MAX
  // gives 0.
  std::uint64_t value = 0;
  std::size_t digits = 0;
  for (char c : piece) {
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > std::numeric_limits<std::uint32_t>::max()) return 0;
    ++digits;
  }
  return digits == 0 ? 0 : static_cast<std::uint32_t>(value);
}

std::array<std::uint32_t, 3> version_numbers(std::string_view version) {
  std::vector<std::string> pieces = text::split(version, '.');
  std::array<std::uint32_t, 3> numbers{0, 0, 0};
  for (std::size_t i = 0; i < numbers.size() && i < pieces.size(); ++i) numbers[i] = leading_number(pieces[i]);
  return numbers;
}

std::vector<std::string> candidate_urls(const std::optional<std::string>& custom_url) {
  std::vector<std::string> candidates;
  // Order sets priority: custom address, environment variable, config list, then the default; a
  // repeated address keeps its first place.
  if (custom_url) build_update_candidate_urls(candidates, *custom_url);
  if (auto from_env = environment::text("ZARNO_UPDATE_JSON_URL")) build_update_candidate_urls(candidates, *from_env);
  Json config = assets::load_config_json();
  if (config.is_object() && config.contains("updateUrls") && config["updateUrls"].is_array()) {
    for (const Json& address : config["updateUrls"]) {
      if (address.is_string()) build_update_candidate_urls(candidates, address.get<std::string>());
    }
  }
  build_update_candidate_urls(candidates, default_manifest_url());
  return candidates;
}

std::string manifest_text(const Json& manifest, const char* key) {
  auto found = manifest.find(key);
  return found != manifest.end() && found->is_string() ? found->get<std::string>() : std::string();
}

std::string change_log(const Json& manifest) {
  // When "changeLog" exists at all it is used, even if blank or not a string, and "changelog" is
  // then not consulted.
  const char* key = manifest.contains("changeLog") ? "changeLog" : "changelog";
  std::string log = manifest_text(manifest, key);
  return text::is_blank(log) ? std::string(kDefaultChangeLog) : log;
}

// The self-update downloads only what a checked manifest named, and checks it against its digest.
void remember_setup(const std::string& setup_url, const Json& manifest) {
  NamedSetup setup;
  auto found = manifest.find("sha256");
  if (found != manifest.end() && found->is_string()) setup.sha256 = found->get<std::string>();
  auto& named = named_setups();
  std::lock_guard lock(named.mutex);
  // Each check overwrites the entry for this address, so a later manifest without "sha256" clears
  // a digest recorded earlier.
  named.by_url[setup_url] = std::move(setup);
}

Json success_answer(const std::string& source_url, const Json& document) {
  // A manifest that is not an object is read as empty: current version, default setup address,
  // default change log, not mandatory.
  const Json manifest = document.is_object() ? document : Json::object();
  std::string version(text::trim(manifest_text(manifest, "version")));
  // A blank version falls back to the running version, which makes updateAvailable false.
  if (version.empty()) version = network_config::launcher_version();
  auto url = manifest.find("url");
  std::string setup_url = resolve_setup_url(source_url, url == manifest.end() ? Json() : *url);
  remember_setup(setup_url, manifest);
  auto mandatory = manifest.find("mandatory");
  return Json{{"success", true},
              {"updateAvailable", is_semver_newer(version, network_config::launcher_version())},
              {"currentVersion", network_config::launcher_version()},
              {"version", version},
              {"url", setup_url},
              {"sourceUrl", source_url},
              {"changeLog", change_log(manifest)},
              {"mandatory", mandatory != manifest.end() && mandatory->is_boolean() && mandatory->get<bool>()}};
}

Json failure_answer(std::string_view error) {
  return Json{{"success", false},
              {"updateAvailable", false},
              {"currentVersion", network_config::launcher_version()},
              {"error", error}};
}

}  // namespace

bool is_semver_newer(std::string_view candidate, std::string_view current) {
  // std::array compares lexicographically: {1,10,0} is newer than {1,9,5}, and equal versions are
  // not newer.
  return version_numbers(candidate) > version_numbers(current);
}

void build_update_candidate_urls(std::vector<std::string>& candidates, std::string_view address) {
  std::string_view trimmed = text::trim(address);
  if (!is_http_address(trimmed)) return;
  for (const std::string& listed : candidates) {
    // A duplicate that differs only in ASCII case is skipped.
    if (text::iequals_ascii(listed, trimmed)) return;
  }
  candidates.emplace_back(trimmed);
}

std::string default_setup_url() { return std::string(network_config::web_origin()) + "/launcher/download/ZarnoSetup"; }

std::string resolve_setup_url(std::string_view manifest_url, const Json& url_value) {
  std::string url(text::trim(url_value.is_string() ? url_value.get<std::string>() : std::string()));
  if (is_http_address(url)) return url;
  if (url.empty() || url.find("://") != std::string::npos) return default_setup_url();
  std::string_view relative = url;
  while (relative.starts_with("./")) relative.remove_prefix(2);
  while (relative.starts_with("/")) relative.remove_prefix(1);
  std::size_t last_slash = manifest_url.rfind('/');
  // With a manifest at ".../download/update.json", "./files/Setup.exe" and "/files/Setup.exe" both
  // resolve to ".../download/files/Setup.exe"; a manifest address with no slash leaves the folder
  // empty and the result starts with "/".
  std::string_view folder = manifest_url.substr(0, last_slash == std::string_view::npos ? 0 : last_slash);
  return std::string(folder) + "/" + std::string(relative);
}

std::optional<NamedSetup> named_setup(std::string_view setup_url) {
  auto& named = named_setups();
  std::lock_guard lock(named.mutex);
  auto found = named.by_url.find(setup_url);
  if (found == named.by_url.end()) return std::nullopt;
  return found->second;
}

Json check_for_updates_with_options(bool force, const std::optional<std::string>& custom_url) {
  const bool custom_is_http = custom_url && is_http_address(text::trim(*custom_url));
  // A forced check or an http(s) custom address goes ahead during the back-off.
  if (!force && !custom_is_http && zarno_web_in_cooldown()) {
    return failure_answer("Sunucu geçici bekleme modunda, birazdan tekrar denenecek.");
  }
  auto client = http_client(4);
  if (!client) return failure_answer("HTTP istemcisi başlatılamadı.");
  std::string last_error(kNoConnection);
  bool web_answered = false;  // a server that answers, even 404, is reachable: no back-off for it
  // Only a response that is both successful and valid JSON stops the loop; otherwise last_error
  // keeps the latest candidate's failure.
  for (const std::string& candidate : candidate_urls(custom_url)) {
    auto response = client->send(
        http::Request::get(candidate).with_header("Cache-Control", "no-cache").with_header("Pragma", "no-cache"));
    if (!response) {
      last_error = kNoConnection;
      continue;
    }
    web_answered = true;
    if (!response->success()) {
      last_error = "Güncelleme sunucusu yanıt vermedi (HTTP " + std::to_string(response->status) + ").";
      continue;
    }
    // The back-off is cleared only on a successful status; other answers just mark the web as
    // reachable.
    clear_zarno_web_cooldown();
    auto manifest = response->json();
    if (!manifest) {
      last_error = "Güncelleme yanıtı geçerli JSON değil.";
      continue;
    }
    return success_answer(candidate, *manifest);
  }
  // The back-off is tripped only when no candidate answered at all and no http(s) custom address
  // was given.
  if (!custom_is_http && !web_answered) trip_zarno_web_cooldown();
  return failure_answer(last_error);
}

}  // namespace zarno_api
