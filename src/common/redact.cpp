#include "common/redact.h"

#include <array>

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
