#include "common/redact.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

#include "common/text.h"

namespace redact {
namespace {

constexpr std::array<std::string_view, 9> kSecretWords = {
    "token", "password", "passwd", "secret", "ticket", "authorization", "bearer", "apikey", "api_key"};

bool is_name_char(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || c == '_' || c == '.' ||
         c == '-';
}

bool is_base64url_char(char c) { return is_name_char(c) && c != '.'; }

bool is_quote(char c) { return c == '"' || c == '\''; }

bool is_space(char c) { return c == ' ' || c == '\t'; }

bool ends_value(char c) {
  return is_space(c) || is_quote(c) || c == '\r' || c == '\n' || c == ',' || c == ';' || c == '&' || c == ')' ||
         c == '}' || c == ']' || c == '>';
}

struct Span {
  std::size_t begin = 0;
  std::size_t end = 0;
};

std::size_t skip_while(std::string_view s, std::size_t i, bool (*pred)(char)) {
  while (i < s.size() && pred(s[i])) ++i;
  return i;
}

// The text and its ASCII-lowered copy, so that words are matched without regard to case.
struct Source {
  std::string_view s;
  std::string lowered;

  bool has_at(std::size_t i, std::string_view lower_word) const {
    return std::string_view(lowered).substr(i).starts_with(lower_word);
  }
};

// The value that follows a secret word starting at `word`, or an empty span.
Span value_after_secret_word(const Source& source, std::size_t word, std::string_view keyword) {
  const std::string_view s = source.s;
  std::size_t name_begin = word;
  while (name_begin > 0 && is_name_char(s[name_begin - 1])) --name_begin;
  const bool option = s[name_begin] == '-';  // "--accessToken value", "-Dzarno.ticket=..."
  std::size_t i = skip_while(s, word + keyword.size(), is_name_char);
  i = skip_while(s, i, is_quote);
  const std::size_t before_blank = i;
  i = skip_while(s, i, is_space);
  if (i < s.size() && (s[i] == ':' || s[i] == '=')) {
    i = skip_while(s, i + 1, is_space);
  } else if (i == before_blank || !(option || keyword == "bearer")) {
    return {};
  }
  i = skip_while(s, i, is_quote);
  // "Authorization: Bearer <secret>": the scheme is not the secret.
  for (std::string_view scheme : {std::string_view("bearer "), std::string_view("basic ")}) {
    if (keyword != "bearer" && source.has_at(i, scheme)) i = skip_while(s, i + scheme.size(), is_space);
  }
  std::size_t end = i;
  while (end < s.size() && !ends_value(s[end])) ++end;
  return {i, end};
}

// A JSON web token ("eyJ" header, three base64url parts) starting at i, or an empty span.
Span web_token_at(std::string_view s, std::size_t i) {
  if (!s.substr(i).starts_with("eyJ") || (i > 0 && is_base64url_char(s[i - 1]))) return {};
  std::size_t end = i;
  for (int part = 0; part < 3; ++part) {
    const std::size_t part_begin = end;
    end = skip_while(s, end, is_base64url_char);
    if (end - part_begin < 4) return {};
    if (part < 2) {
      if (end >= s.size() || s[end] != '.') return {};
      ++end;
    }
  }
  return {i, end};
}

bool ends_link(char c) { return is_space(c) || is_quote(c) || c == '\r' || c == '\n' || c == '<' || c == '>'; }

bool is_secret_word(std::string_view lowered) {
  return std::ranges::find(kSecretWords, lowered) != kSecretWords.end();
}

// Long enough and mixing letters and digits, as generated keys and tickets do.
bool looks_opaque(std::string_view segment) {
  constexpr std::size_t kMinOpaque = 24;
  if (segment.size() < kMinOpaque || !std::ranges::all_of(segment, is_base64url_char)) return false;
  const bool letters = std::ranges::any_of(segment, [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
  const bool digits = std::ranges::any_of(segment, [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
  return letters && digits;
}

// The secret parts of the link whose "://" is at i: its user-info ("zarno://user:pass@host"), a path
// segment after one named by a secret word ("/token/x") and opaque path segments.
std::vector<Span> secrets_of_link(const Source& source, std::size_t i) {
  const std::string_view s = source.s;
  std::vector<Span> found;
  const std::size_t begin = i + 3;
  std::size_t end = begin;
  while (end < s.size() && !ends_link(s[end])) ++end;
  const std::size_t authority_end = std::min(s.find_first_of("/?#", begin), end);
  if (const std::size_t at = s.rfind('@', authority_end - 1);
      at != std::string_view::npos && at >= begin && at < authority_end) {
    found.push_back({begin, at});
  }
  const std::size_t path_end = std::min(s.find_first_of("?#", authority_end), end);
  bool after_secret_word = false;
  for (std::size_t segment = authority_end; segment < path_end;) {
    const std::size_t next = std::min(s.find('/', segment + 1), path_end);
    const Span part{segment + 1, next};
    if (part.end > part.begin) {
      const std::string_view lowered = std::string_view(source.lowered).substr(part.begin, part.end - part.begin);
      if (after_secret_word || looks_opaque(s.substr(part.begin, part.end - part.begin))) found.push_back(part);
      after_secret_word = is_secret_word(lowered);
    }
    segment = next;
  }
  return found;
}

Span secret_at(const Source& source, std::size_t i) {
  for (std::string_view keyword : kSecretWords) {
    if (source.has_at(i, keyword)) {
      const Span value = value_after_secret_word(source, i, keyword);
      if (value.end > value.begin) return value;
    }
  }
  return web_token_at(source.s, i);
}

}  // namespace

std::string secrets(std::string_view s) {
  const Source source{s, text::to_lower_ascii(s)};
  std::string out;
  out.reserve(s.size());
  std::size_t copied = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    if (s.substr(i).starts_with("://")) {
      for (const Span& part : secrets_of_link(source, i)) {
        if (part.begin < copied) continue;
        out.append(s.substr(copied, part.begin - copied));
        out.append(kMask);
        copied = part.end;
      }
      i = std::max(i + 3, copied);
      continue;
    }
    const Span secret = secret_at(source, i);
    if (secret.end > secret.begin) {
      out.append(s.substr(copied, secret.begin - copied));
      out.append(kMask);
      copied = secret.end;
      i = secret.end;
    } else {
      ++i;
    }
  }
  out.append(s.substr(copied));
  return out;
}

}  // namespace redact
