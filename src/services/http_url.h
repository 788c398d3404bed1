// Address handling of the HTTP layer: parsing, redirect targets and the test/staging rewrite.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace http {

struct Url {
  std::string scheme;  // lower case
  std::string host;    // lower case
  int port = 0;        // the scheme's default when the address names none
  std::string path;    // at least "/"
  std::string query;   // without '?'; empty when absent

  // "scheme://host" plus ":port" when it is not the scheme's default.
  std::string origin() const;
  // Path and query as sent on the request line.
  std::string target() const;
};

// Absolute http or https addresses only; anything else (other schemes, relative, malformed) is nullopt.
std::optional<Url> parse_url(std::string_view url);

// A redirect's Location resolved against the address that answered; nullopt when unusable.
std::optional<std::string> resolve_url(std::string_view base, std::string_view reference);

// ZARNO_URL_REWRITE names a JSON file mapping origins to replacements, for example
// {"https://piston-meta.mojang.com": "http://127.0.0.1:41234"} (a replacement may end in a path prefix).
// An address whose origin is listed keeps its path and query on the replacement; others are unchanged.
// A set variable whose file cannot be read is an error, so tests never silently reach the real service.
Result<std::string> rewrite_url(const std::string& url);

}  // namespace http
