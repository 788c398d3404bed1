// Whether a newer launcher exists: the update manifest ({"version", "url", "changeLog" or "changelog",
// "mandatory", optionally "sha256"}) read from the first of several addresses that answers.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"

namespace zarno_api {

// The page's update answer: on success "success", "updateAvailable", "currentVersion", "version", "url",
// "sourceUrl", "changeLog", "mandatory"; on failure "success", "updateAvailable", "currentVersion", "error".
// Unforced checks without an http(s) custom address answer at once while the web back-off runs.
Json check_for_updates_with_options(bool force, const std::optional<std::string>& custom_url);

// Dotted decimal versions, three numbers (missing or unreadable pieces are 0).
bool is_semver_newer(std::string_view candidate, std::string_view current);

// Appends the trimmed address when it is http(s) and not already listed (ASCII case ignored).
void build_update_candidate_urls(std::vector<std::string>& candidates, std::string_view address);

// The manifest's "url" as an absolute address: http(s) as it stands, relative to the manifest's
// folder, or the default setup address.
std::string resolve_setup_url(std::string_view manifest_url, const Json& url_value);
std::string default_setup_url();

// What the last checked manifest naming this exact setup address said of it.
struct NamedSetup {
  std::optional<std::string> sha256;  // as written there, when it gave one
};
// Nothing when no manifest checked in this run named the address.
std::optional<NamedSetup> named_setup(std::string_view setup_url);

}  // namespace zarno_api
