#include "core/config.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <system_error>

#include "common/clock.h"
#include "common/digest.h"
#include "common/redact.h"
#include "common/text.h"
#include "platform/file_system.h"

namespace config {

namespace {

constexpr std::uintmax_t kMaxLogBytes = 5'242'880;

std::optional<std::string> env(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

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
  const fs::path log = debug_log_path();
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

// U+2028, U+2029 and the bidirectional embeddings, overrides and isolates (U+202A-U+202E,
// U+2066-U+2069): they break a line or reorder what a reader of the log sees.
std::optional<unsigned> line_or_direction_mark(std::string_view at) {
  if (at.size() < 3 || static_cast<unsigned char>(at[0]) != 0xE2) return std::nullopt;
  const auto second = static_cast<unsigned char>(at[1]);
  const auto third = static_cast<unsigned char>(at[2]);
  const unsigned code = 0x2000u | ((second & 0x3Fu) << 6) | (third & 0x3Fu);
  if ((second & 0xC0) != 0x80 || (third & 0xC0) != 0x80) return std::nullopt;
  if ((code >= 0x2028 && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069)) return code;
  return std::nullopt;
}

std::string stamped(std::string_view prefix, std::string_view message) {
  std::string line = "[" + clocks::format_local(clocks::wall_now(), "%Y-%m-%d %H:%M:%S") + "] ";
  line += prefix;
  line += escape_control_characters(redact::secrets(message));
  return line;
}

}  // namespace

fs::path game_root_dir() {
  for (const char* name : {"APPDATA", "USERPROFILE", "HOME"}) {
    if (auto value = env(name)) return fs::path(*value) / ".morvadi";
  }
  return fs::path(".morvadi");
}

std::string normalize_instance_id(std::string_view instance_id) {
  std::string id(text::trim(instance_id));
  if (id.empty()) return "default";
  for (char& c : id) {
    if (c == '-' || c == ':' || c == '/' || c == '\\' || c == '\0') c = '_';
  }
  // A whole "." or ".." would name instances itself or its parent.
  if (id == "." || id == "..") id.assign(id.size(), '_');
  return id;
}

fs::path instance_dir(std::string_view instance_id) {
  return game_root_dir() / "instances" / normalize_instance_id(instance_id);
}

fs::path session_file_path() { return game_root_dir() / "launcher-session.json"; }
fs::path instances_file_path() { return game_root_dir() / "instances.json"; }

fs::path debug_log_path() {
  for (const char* name : {"USERPROFILE", "HOME"}) {
    if (auto value = env(name)) return fs::path(*value) / "zarno-debug.log";
  }
  return fs::path("zarno-debug.log");
}

void log_info(std::string_view message) {
  try {
    append_line(stamped("", message));
  } catch (...) {
  }
}

void log_error(std::string_view message) {
  try {
    append_line(stamped("[ERROR] ", message));
  } catch (...) {
  }
}

void rotate_debug_log_if_oversized() {
  try {
    std::lock_guard lock(log_mutex());
    fs::path log = debug_log_path();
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
    const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0u;
    if (byte == '\n') out += "\\n";
    else if (byte == '\r') out += "\\r";
    else if (byte == '\t') out += "\\t";
    else if (byte < 0x20 || byte == 0x7F) append_hex(out, "\\x", byte, 2);
    else if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {  // C1 controls in UTF-8
      append_hex(out, "\\u", next, 4);
      ++i;
    } else if (auto mark = line_or_direction_mark(text.substr(i))) {
      append_hex(out, "\\u", *mark, 4);
      i += 2;
    } else {
      out += static_cast<char>(byte);
    }
  }
  return out;
}

std::string friends_api_base() {
  std::string base = "http://127.0.0.1:4545";
  if (auto value = env("ZARNO_FRIENDS_API_BASE"); value && text::is_valid_utf8(*value) && !text::is_blank(*value)) {
    base = *value;
  }
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

std::string offline_uuid(std::string_view player_name) {
  std::string bytes = digest::md5_raw("OfflinePlayer:" + std::string(player_name));
  bytes[6] = static_cast<char>((static_cast<unsigned char>(bytes[6]) & 0x0F) | 0x30);
  bytes[8] = static_cast<char>((static_cast<unsigned char>(bytes[8]) & 0x3F) | 0x80);
  return text::hex_lower(bytes);
}

}  // namespace config
