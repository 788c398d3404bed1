// Hides secrets (tokens, passwords, tickets) in text that leaves the launcher's control:
// crash summaries shown to the page, log uploads, debug lines.
#pragma once

#include <string>
#include <string_view>

namespace redact {

inline constexpr std::string_view kMask = "***";

// Replaces the value after a secret-looking key ("accessToken=", "--password x", "token:",
// "Authorization: Bearer x", JSON "ticket": "x") and any JSON web token with kMask.
std::string secrets(std::string_view text);

}  // namespace redact
