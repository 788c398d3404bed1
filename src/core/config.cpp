/*
 * Derives the data root and instance folders from the environment, the local API's base address,
 * and offline player ids from an MD5 digest.
 */
#include "core/config.h"

#include <cstdlib>
#include <optional>
#include <system_error>

#include "common/digest.h"
#include "common/text.h"

namespace config {

namespace {

std::optional<std::string> env(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

}  // namespace

fs::path game_root_dir() {
  for (const char* name : {"APPDATA", "USERPROFILE", "HOME"}) {
    if (auto value = env(name)) return fs::path(*value) / ".morvadi";
  }
  return fs::path(".morvadi");
}

// The id is trimmed, and "-", ":", "/", "\" and NUL become "_". Example: " a/b:c " gives "a_b_c",
// and a blank id gives "default".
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

std::string friends_api_base() {
  std::string base = "http://127.0.0.1:4545";
  // The environment value is used only when it is valid UTF-8 and not blank.
  if (auto value = env("ZARNO_FRIENDS_API_BASE"); value && text::is_valid_utf8(*value) && !text::is_blank(*value)) {
    base = *value;
  }
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

std::string offline_uuid(std::string_view player_name) {
  std::string bytes = digest::md5_raw("OfflinePlayer:" + std::string(player_name));
  // The high nibble of byte 6 becomes 3 (the version), and the top two bits of byte 8 become 10
  // (the variant).
  bytes[6] = static_cast<char>((static_cast<unsigned char>(bytes[6]) & 0x0F) | 0x30);
  bytes[8] = static_cast<char>((static_cast<unsigned char>(bytes[8]) & 0x3F) | 0x80);
  return text::hex_lower(bytes);
}

}  // namespace config
