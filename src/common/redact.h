// Hides secrets (tokens, passwords, tickets) in text that leaves the launcher's control:
// crash summaries shown to the page, log uploads, debug lines.
#pragma once

#include <string>
#include <string_view>

namespace redact {

inline constexpr std::string_view kMask = "***";

// Replaces the value after a secret-looking key ("accessToken=", "--password x", "token:",
// "Authorization: Bearer x", JSON "ticket": "x"), any JSON web token, and in links the user-info
// ("zarno://user:pass@host") and secret-looking path segments ("/token/x", long opaque keys) with kMask.
std::string secrets(std::string_view text);

}  // namespace redact
