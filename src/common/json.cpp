/*
 * Serialises JSON and parses it in two ways: leniently through the library's own parser, or
 * strictly through StrictParser, which can also record where each value lies in the text.
 * StrictParser reads the text once with a single position index; parse_value dispatches on the
 * first character to the object, array, string, literal and number readers. Any reader that fails
 * stores its message with line and column in error_ and returns false, and every caller passes
 * that false straight up to run. When spans are recorded, each value's JSON Pointer maps to its
 * start and end positions in StrictDocument::spans, and a repeated key either fails the parse or
 * is noted in the caller's map.
 */
#include "common/json.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <system_error>

#include "common/json_record.h"
#include "common/text.h"

namespace json_io {

std::string dump(const Json& value, int indent) {
  // With error_handler_t::replace, invalid UTF-8 in strings is written as U+FFFD instead of
  // raising an exception.
  return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

std::string dump(const OrderedJson& value, int indent) {
  return value.dump(indent, ' ', false, OrderedJson::error_handler_t::replace);
}

std::optional<Json> parse_lenient(std::string_view text) {
  // With exceptions off, malformed text yields a discarded value, which is turned into nullopt
  // here.
  Json parsed = Json::parse(text.begin(), text.end(), nullptr, false);
  if (parsed.is_discarded()) return std::nullopt;
  return parsed;
}

std::optional<OrderedJson> parse_lenient_ordered(std::string_view text) {
  OrderedJson parsed = OrderedJson::parse(text.begin(), text.end(), nullptr, false);
  if (parsed.is_discarded()) return std::nullopt;
  return parsed;
}

std::string at_position(const std::string& message, SourcePos pos) {
  return message + " at line " + std::to_string(pos.line) + " column " + std::to_string(pos.column);
}

// Escapes a key as a JSON Pointer token: "~" becomes "~0" and "/" becomes "~1", so key "a/b" under
// root "" gives "/a~1b"; going character by character keeps the "~1" from being escaped again.
std::string pointer_child(const std::string& pointer, std::string_view key) {
  std::string out = pointer + "/";
  for (char c : key) {
    if (c == '~') out += "~0";
    else if (c == '/') out += "~1";
    else out += c;
  }
  return out;
}

std::string pointer_child(const std::string& pointer, std::size_t index) {
  return pointer + "/" + std::to_string(index);
}

SourcePos StrictDocument::begin_of(const std::string& pointer) const {
  auto it = spans.find(pointer);
  // An unknown pointer yields a default SourcePos rather than a failure.
  return it == spans.end() ? SourcePos{} : it->second.first;
}

SourcePos StrictDocument::end_of(const std::string& pointer) const {
  auto it = spans.find(pointer);
  return it == spans.end() ? SourcePos{} : it->second.second;
}

namespace {

// Bounds the recursion of parse_value through objects and arrays, so deeply nested input fails
// with a message instead of exhausting the stack.
constexpr int kMaxDepth = 256;

class StrictParser {
 public:
  // Without duplicates a key written twice is a fault; with it the key is noted there and the later value kept.
  // Without spans no pointer is built and no position kept per value: the same rules, several times faster.
  StrictParser(std::string_view text, std::map<std::string, SourcePos>* duplicates, bool record_spans = true)
      : text_(text), duplicates_(duplicates), record_spans_(record_spans || duplicates) {}

  Result<StrictDocument> run() {
    StrictDocument doc;
    skip_space();
    if (at_end()) return failure("EOF while parsing a value");
    if (!parse_value(doc.root, "", doc, 0)) return Error{error_};
    skip_space();
    if (!at_end()) return failure("trailing characters");
    return doc;
  }

 private:
  bool at_end() const { return pos_ >= text_.size(); }
  // Does not check bounds; every caller checks at_end first, and run, parse_object and parse_array
  // do so before each call to parse_value.
  char peek() const { return text_[pos_]; }

  // Line and column are counted only when asked for, from where they were last counted: positions are
  // asked for in order, and most readings ask only for a fault's.
  SourcePos here() const {
    // counted_ only moves forward, so a position asked for earlier than the last one counted would
    // come back as the later one.
    for (; counted_ < pos_; ++counted_) {
      const char c = text_[counted_];
      if (c == '\n') {
        ++line_;
        column_ = 1;
      } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
        ++column_;
      }
    }
    return {line_, column_};
  }

  void advance() { ++pos_; }

  void skip_space() {
    while (!at_end() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) advance();
  }

  Error failure(const std::string& what) { return Error{at_position(what, here())}; }

  bool fail_with(const std::string& what) {
    error_ = at_position(what, here());
    return false;
  }

  bool parse_value(Json& out, const std::string& pointer, StrictDocument& doc, int depth) {
    if (depth > kMaxDepth) return fail_with("recursion limit exceeded");
    // Taken before any character of the value is consumed, so the span starts at the value's first
    // character.
    const SourcePos begin = record_spans_ ? here() : SourcePos{};
    bool ok = false;
    switch (peek()) {
      case '{': ok = parse_object(out, pointer, doc, depth); break;
      case '[': ok = parse_array(out, pointer, doc, depth); break;
      case '"': {
        std::string s;
        ok = parse_string(s);
        if (ok) out = std::move(s);
        break;
      }
      case 't': ok = parse_literal("true", Json(true), out); break;
      case 'f': ok = parse_literal("false", Json(false), out); break;
      case 'n': ok = parse_literal("null", Json(nullptr), out); break;
      default: ok = parse_number(out); break;
    }
    // The end position is the character after the value; a key met twice overwrites its span with
    // the later value's.
    if (ok && record_spans_) doc.spans[pointer] = {begin, here()};
    return ok;
  }

  bool parse_literal(std::string_view word, Json value, Json& out) {
    // substr stops at the end of the text, so a truncated word such as "tru" fails here instead of
    // reading past the end.
    if (text_.substr(pos_, word.size()) != word) return fail_with("expected value");
    for (std::size_t i = 0; i < word.size(); ++i) advance();
    out = std::move(value);
    return true;
  }

  bool parse_number(Json& out) {
    std::size_t start = pos_;
    auto digits = [&] {
      std::size_t n = 0;
      while (!at_end() && peek() >= '0' && peek() <= '9') {
        advance();
        ++n;
      }
      return n;
    };
    bool negative = false;
    if (!at_end() && peek() == '-') {
      negative = true;
      advance();
    }
    // A digit is required first, so "-" alone, ".5" and "+1" fail.
    if (at_end() || peek() < '0' || peek() > '9') return fail_with("expected value");
    if (peek() == '0') {
      advance();
      // Leading zeros are refused: "01" fails, while "0" and "0.5" pass.
      if (!at_end() && peek() >= '0' && peek() <= '9') return fail_with("invalid number");
    } else {
      digits();
    }
    bool is_float = false;
    if (!at_end() && peek() == '.') {
      is_float = true;
      advance();
      if (digits() == 0) return fail_with("invalid number");
    }
    if (!at_end() && (peek() == 'e' || peek() == 'E')) {
      is_float = true;
      advance();
      if (!at_end() && (peek() == '+' || peek() == '-')) advance();
      if (digits() == 0) return fail_with("invalid number");
    }
    const std::string_view token = text_.substr(start, pos_ - start);
    // 18446744073709551615 fits uint64 and stays an integer; one more falls through to double.
    if (!is_float && read_integer(token, negative, out)) return true;
    double value = 0;
    // from_chars reports out of range both for overflow and for underflow, so above_one decides
    // which of the two it was.
    if (std::from_chars(token.data(), token.data() + token.size(), value).ec == std::errc::result_out_of_range) {
      if (above_one(token)) {
        // Rewinding makes the error position point at the first character of the number.
        pos_ = start;
        return fail_with("number out of range");
      }
      value = negative ? -0.0 : 0.0;  // too small for a double: zero, as any reader rounds it
    }
    out = value;
    return true;
  }

  // Integers that fit 64 bits stay integers; larger ones are read as floating point.
  static bool read_integer(std::string_view token, bool negative, Json& out) {
    const char* first = token.data();
    const char* last = first + token.size();
    if (negative) {
      std::int64_t value = 0;
      // The token still holds its '-', and from_chars for int64 reads the sign, so
      // -9223372036854775808 fits.
      if (std::from_chars(first, last, value).ec != std::errc()) return false;
      out = value;
    } else {
      std::uint64_t value = 0;
      if (std::from_chars(first, last, value).ec != std::errc()) return false;
      out = value;
    }
    return true;
  }

  // For a number out of a double's range: whether it is too large (at least 1) rather than too small,
  // from the place of its first significant digit and its exponent.
  static bool above_one(std::string_view token) {
    constexpr std::int64_t kFar = 1'000'000'000;  // beyond any double either way; keeps the sums small
    std::size_t i = token.starts_with('-') ? 1 : 0;
    std::int64_t place = 0;  // decimal exponent of the first significant digit
    bool found = false;
    // Before a nonzero digit is found, place stays 0; each integer digit after it adds one.
    // "123e306" gives place 2, and 2 + 306 >= 0 means too large.
    for (; i < token.size() && is_digit(token[i]); ++i) {
      if (found) ++place;
      else if (token[i] != '0') found = true;
    }
    if (i < token.size() && token[i] == '.') {
      // Each fraction digit up to and including the first nonzero one lowers place: "0.0001" gives
      // -4, and with "e-400" the sum -404 means too small.
      for (++i; i < token.size() && is_digit(token[i]); ++i) {
        if (found) continue;
        --place;
        found = token[i] != '0';
      }
    }
    std::int64_t exponent = 0;
    if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
      ++i;
      const bool below = i < token.size() && token[i] == '-';
      if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
      // Capped at kFar so an exponent with many digits cannot overflow int64.
      for (; i < token.size(); ++i) exponent = std::min(exponent * 10 + (token[i] - '0'), kFar);
      if (below) exponent = -exponent;
    }
    return place + exponent >= 0;
  }

  static bool is_digit(char c) { return c >= '0' && c <= '9'; }

  bool parse_hex4(unsigned& code) {
    code = 0;
    for (int i = 0; i < 4; ++i) {
      if (at_end()) return fail_with("EOF while parsing a string");
      char c = peek();
      int v = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
      if (v < 0) return fail_with("invalid escape");
      code = code * 16 + static_cast<unsigned>(v);
      advance();
    }
    return true;
  }

  bool parse_escape(std::string& out) {
    advance();  // backslash
    if (at_end()) return fail_with("EOF while parsing a string");
    char c = peek();
    advance();
    switch (c) {
      case '"': out += '"'; return true;
      case '\\': out += '\\'; return true;
      case '/': out += '/'; return true;
      case 'b': out += '\b'; return true;
      case 'f': out += '\f'; return true;
      case 'n': out += '\n'; return true;
      case 'r': out += '\r'; return true;
      case 't': out += '\t'; return true;
      case 'u': break;
      default: return fail_with("invalid escape");
    }
    unsigned code = 0;
    if (!parse_hex4(code)) return false;
    if (code >= 0xD800 && code <= 0xDBFF) {
      if (text_.substr(pos_, 2) != "\\u") return fail_with("lone leading surrogate in hex escape");
      advance();
      advance();
      unsigned low = 0;
      if (!parse_hex4(low)) return false;
      if (low < 0xDC00 || low > 0xDFFF) return fail_with("invalid unicode code point");
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    } else if (code >= 0xDC00 && code <= 0xDFFF) {
      return fail_with("invalid unicode code point");
    }
    out += text::utf8_encode(code);
    return true;
  }

  bool parse_string(std::string& out) {
    advance();  // opening quote
    // Plain characters are copied in runs between escapes rather than one at a time.
    std::size_t run_start = pos_;
    while (true) {
      if (at_end()) return fail_with("EOF while parsing a string");
      char c = peek();
      if (c == '"') break;
      if (c == '\\') {
        out.append(text_.substr(run_start, pos_ - run_start));
        if (!parse_escape(out)) return false;
        run_start = pos_;
        continue;
      }
      // Raw characters below 0x20 must be escaped inside JSON strings.
      if (static_cast<unsigned char>(c) < 0x20) return fail_with("control character while parsing a string");
      advance();
    }
    out.append(text_.substr(run_start, pos_ - run_start));
    advance();  // closing quote
    // Checked after the escapes are decoded, over the whole string, so raw bytes and decoded
    // escapes are both covered.
    if (!text::is_valid_utf8(out)) return fail_with("invalid UTF-8 in string");
    return true;
  }

  bool parse_object(Json& out, const std::string& pointer, StrictDocument& doc, int depth) {
    advance();
    out = Json::object();
    skip_space();
    if (!at_end() && peek() == '}') {
      advance();
      return true;
    }
    while (true) {
      skip_space();
      if (at_end()) return fail_with("EOF while parsing an object");
      // After a comma this also refuses "}", so a trailing comma in an object fails.
      if (peek() != '"') return fail_with("key must be a string");
      std::string key;
      if (!parse_string(key)) return false;
      if (out.contains(key)) {
        if (!duplicates_) return fail_with("duplicate field `" + key + "`");
        // The note is keyed by the pointer of the repeated key, with the position just after the
        // key; emplace leaves the first note in place if the key appears a third time.
        duplicates_->emplace(pointer_child(pointer, key), here());
      }
      skip_space();
      if (at_end() || peek() != ':') return fail_with("expected `:`");
      advance();
      skip_space();
      if (at_end()) return fail_with("EOF while parsing a value");
      // operator[] reuses the existing slot for a repeated key, so parse_value overwrites it and
      // the later value is kept.
      Json& slot = out[key];
      if (!parse_value(slot, child_pointer(pointer, key), doc, depth + 1)) return false;
      skip_space();
      if (at_end()) return fail_with("EOF while parsing an object");
      if (peek() == ',') {
        advance();
        continue;
      }
      if (peek() == '}') {
        advance();
        return true;
      }
      return fail_with("expected `,` or `}`");
    }
  }

  bool parse_array(Json& out, const std::string& pointer, StrictDocument& doc, int depth) {
    advance();
    out = Json::array();
    skip_space();
    if (!at_end() && peek() == ']') {
      advance();
      return true;
    }
    while (true) {
      skip_space();
      if (at_end()) return fail_with("EOF while parsing a list");
      Json item;
      // out.size() before push_back is the index the new item will take; a trailing comma before
      // "]" reaches parse_number and fails there.
      if (!parse_value(item, child_pointer(pointer, out.size()), doc, depth + 1)) return false;
      out.push_back(std::move(item));
      skip_space();
      if (at_end()) return fail_with("EOF while parsing a list");
      if (peek() == ',') {
        advance();
        continue;
      }
      if (peek() == ']') {
        advance();
        return true;
      }
      return fail_with("expected `,` or `]`");
    }
  }

  template <class Key>
  std::string child_pointer(const std::string& pointer, Key key) const {
    // With spans off, no pointer strings are built at all.
    return record_spans_ ? pointer_child(pointer, key) : std::string();
  }

  std::string_view text_;
  std::map<std::string, SourcePos>* duplicates_;
  bool record_spans_;
  std::size_t pos_ = 0;
  // These are mutable because the const here() advances them as it counts.
  mutable std::size_t counted_ = 0;
  mutable int line_ = 1;
  mutable int column_ = 1;
  std::string error_;
};

}  // namespace

// A repeated key is a failure, and every value's span is recorded.
Result<StrictDocument> parse_strict(std::string_view text) { return StrictParser(text, nullptr).run(); }

Result<Json> parse_strict_tree(std::string_view text) {
  // Spans are off, so no pointers or positions are kept and only the tree is returned.
  auto doc = StrictParser(text, nullptr, false).run();
  if (!doc) return doc.take_error();
  return std::move(doc->root);
}

Result<StrictDocument> parse_strict_noting_duplicates(std::string_view text,
                                                      std::map<std::string, SourcePos>& duplicates) {
  return StrictParser(text, &duplicates).run();
}

// Returns a copy of the member, or fallback when object is not an object or has no such key.
Json member_or(const Json& object, std::string_view key, Json fallback) {
  if (!object.is_object()) return fallback;
  auto found = object.find(key);
  return found == object.end() ? fallback : *found;
}

}  // namespace json_io
