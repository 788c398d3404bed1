#include "core/debug_log.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <system_error>

#include "common/clock.h"
#include "common/redact.h"
#include "platform/file_system.h"
#include "platform/time.h"

namespace debug_log {

namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t kMaxLogBytes = 5'242'880;

std::mutex& log_mutex() {
  static std::mutex m;
  return m;
}

// Under the log lock: the log becomes zarno-debug.old.log, or is emptied when it cannot be renamed.
void rotate_locked(const fs::path& log) {
  fs::path old = log.parent_path() / "zarno-debug.old.log";
  std::error_code ec;
  fs::remove(old, ec);
  fs::rename(log, old, ec);
  if (!ec) return;
  if (fs::exists(log, ec)) std::ofstream(log, std::ios::trunc | std::ios::binary);
}

// A write that would take the log over its limit starts a new one first.
void append_line(const std::string& line) {
  std::lock_guard lock(log_mutex());
  const fs::path log = path();
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(log, ec);
  if (!ec && size > 0 && size + line.size() + 1 > kMaxLogBytes) rotate_locked(log);
  (void)platform::append_private(log, line + '\n');
}

void append_hex(std::string& out, std::string_view prefix, unsigned value, int digits) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out += prefix;
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 0xF];
}

struct EncodedCharacter {
  unsigned code;
  std::size_t length;
};

// The two- or three-byte UTF-8 character at the start of text, when it is well formed.
std::optional<EncodedCharacter> multibyte_character(std::string_view text) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  auto continuation = [&](std::size_t i) { return i < text.size() && (byte(i) & 0xC0) == 0x80; };
  if (text.empty() || !continuation(1)) return std::nullopt;
  if ((byte(0) & 0xE0) == 0xC0) return EncodedCharacter{((byte(0) & 0x1Fu) << 6) | (byte(1) & 0x3Fu), 2};
  if ((byte(0) & 0xF0) != 0xE0 || !continuation(2)) return std::nullopt;
  return EncodedCharacter{((byte(0) & 0x0Fu) << 12) | ((byte(1) & 0x3Fu) << 6) | (byte(2) & 0x3Fu), 3};
}

// The C1 controls (U+0085 among them), U+2028 and U+2029, and every bidirectional control (the
// marks U+061C, U+200E, U+200F, the embeddings and overrides U+202A-U+202E, the isolates
// U+2066-U+2069): they break a line or reorder what a reader of the log sees.
bool breaks_or_reorders(unsigned code) {
  return (code >= 0x80 && code <= 0x9F) || code == 0x061C || code == 0x200E || code == 0x200F ||
         (code >= 0x2028 && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

std::string stamped(std::string_view prefix, std::string_view message) {
  std::string line = "[" + platform::format_local_time(clocks::wall_now(), "%Y-%m-%d %H:%M:%S") + "] ";
  line += prefix;
  line += escape_control_characters(redact::secrets(message));
  return line;
}

}  // namespace

fs::path path() {
  for (const char* name : {"USERPROFILE", "HOME"}) {
    if (const char* value = std::getenv(name)) return fs::path(value) / "zarno-debug.log";
  }
  return fs::path("zarno-debug.log");
}

void info(std::string_view message) {
  try {
    append_line(stamped("", message));
  } catch (...) {
  }
}

void error(std::string_view message) {
  try {
    append_line(stamped("[ERROR] ", message));
  } catch (...) {
  }
}

void rotate_if_oversized() {
  try {
    std::lock_guard lock(log_mutex());
    fs::path log = path();
    std::error_code ec;
    std::uintmax_t size = fs::file_size(log, ec);
    if (ec || size <= kMaxLogBytes) return;
    rotate_locked(log);
  } catch (...) {
  }
}

std::string escape_control_characters(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\n') out += "\\n";
    else if (byte == '\r') out += "\\r";
    else if (byte == '\t') out += "\\t";
    else if (byte < 0x20 || byte == 0x7F) append_hex(out, "\\x", byte, 2);
    else if (auto character = multibyte_character(text.substr(i)); character && breaks_or_reorders(character->code)) {
      append_hex(out, "\\u", character->code, 4);
      i += character->length - 1;
    } else {
      out += static_cast<char>(byte);
    }
  }
  return out;
}

}  // namespace debug_log
