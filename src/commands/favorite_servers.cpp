/*
 * Reads, cleans and writes the page's favourite servers in favorite_servers.json. Reading and
 * saving both pass through sanitize_favorite_servers. It keeps the first 24 entries, drops those
 * without a usable host, removes repeats of host and port, and fills in names, ids and ports. Each
 * per-field helper gives nullopt or a default for malformed input. A missing, unparsable or
 * non-array file reads as the default list. A save writes the cleaned list atomically and echoes
 * it back.
 */
#include "commands/favorite_servers.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <system_error>

#include "commands/invoke_args.h"
#include "common/files.h"
#include "common/network_config.h"
#include "common/text.h"
#include "platform/atomic_write.h"

namespace commands {

namespace {

namespace fs = std::filesystem;

// Elements past the 24th are never looked at, not even for their ids.
constexpr std::size_t kMaxServers = 24;
constexpr std::size_t kMaxHostChars = 120;
constexpr std::size_t kMaxNameChars = 48;
constexpr std::size_t kMaxIdChars = 40;
constexpr std::string_view kFileName = "favorite_servers.json";

// A text member that is not blank, cut to max_chars characters (the cut keeps the untrimmed text).
std::optional<std::string> filled_entry_text(const Json& entry, const char* key, std::size_t max_chars) {
  auto found = entry.find(key);
  if (found == entry.end() || !found->is_string()) return std::nullopt;
  const auto& value = found->get_ref<const std::string&>();
  // A whitespace-only value counts as missing, so a name of "   " falls back to the host.
  if (text::is_blank(value)) return std::nullopt;
  return text::cut_chars(value, max_chars);
}

std::optional<std::string> host_of(const Json& entry) {
  auto found = entry.find("host");
  if (found == entry.end() || !found->is_string()) return std::nullopt;
  // The host is trimmed before the cut, so "  a.b  " becomes "a.b". A host of only spaces gives
  // nullopt, and the whole entry is skipped.
  std::string host = text::cut_chars(text::trim(found->get_ref<const std::string&>()), kMaxHostChars);
  if (host.empty()) return std::nullopt;
  return host;
}

std::uint16_t port_of(const Json& entry) {
  auto found = entry.find("port");
  // A missing, fractional or non-numeric port gives kDefaultGamePort.
  if (found == entry.end() || !found->is_number_integer()) return kDefaultGamePort;
  // Numbers beyond the signed range are unsigned and out of range anyway.
  if (found->is_number_unsigned() && found->get<std::uint64_t>() > 65535) return kDefaultGamePort;
  auto port = found->get<std::int64_t>();
  // For example, 0, -5 and 70000 all give the default port, while 8080 is kept.
  return port >= 1 && port <= 65535 ? static_cast<std::uint16_t>(port) : kDefaultGamePort;
}

bool pinned_of(const Json& entry) {
  auto found = entry.find("pinned");
  // Only a real boolean true pins an entry; the text "true" or the number 1 does not.
  return found != entry.end() && found->is_boolean() && found->get<bool>();
}

// The ids the page gave, so that generated ones can avoid them.
std::set<std::string> given_ids(const std::vector<Json>& considered) {
  std::set<std::string> ids;
  for (const Json& entry : considered) {
    if (!entry.is_object()) continue;
    // Ids are collected cut to 40 characters, the same form in which they are stored, so a
    // generated id cannot match any kept id. Ids of entries dropped later are still counted as
    // taken.
    if (auto id = filled_entry_text(entry, "id", kMaxIdChars)) ids.insert(*id);
  }
  return ids;
}

std::string fresh_id(std::size_t position, std::set<std::string>& taken) {
  // Tries "srv-<position>" and counts up until an id is free. The chosen id is inserted into
  // taken, so later generated ids skip it. For example, position 2 with "srv-2" taken gives
  // "srv-3".
  for (std::size_t n = position;; ++n) {
    std::string id = "srv-" + std::to_string(n);
    if (taken.insert(id).second) return id;
  }
}

}  // namespace

std::vector<Json> default_favorite_servers() {
  return {Json{{"id", "zarno-main"},
               {"name", "Zarno Network"},
               {"host", network_config::game_host()},
               {"port", kDefaultGamePort},
               {"pinned", true}}};
}

std::vector<Json> sanitize_favorite_servers(const std::vector<Json>& page_list) {
  std::vector<Json> considered(page_list.begin(), page_list.begin() + std::min(page_list.size(), kMaxServers));
  std::set<std::string> taken_ids = given_ids(considered);
  std::set<std::string> seen_servers;
  std::vector<Json> records;
  for (const Json& entry : considered) {
    if (!entry.is_object()) continue;
    auto host = host_of(entry);
    if (!host) continue;
    std::uint16_t port = port_of(entry);
    // The key is the lower-cased host plus the port. "A.b:80" and "a.B:80" therefore match and the
    // later one is dropped, while the same host on another port is kept.
    if (!seen_servers.insert(text::to_lower_ascii(*host) + ":" + std::to_string(port)).second) continue;
    std::string name = filled_entry_text(entry, "name", kMaxNameChars).value_or(*host);
    std::string id = filled_entry_text(entry, "id", kMaxIdChars).value_or("");
    // The position is the number of kept records plus one, so numbering follows the kept records,
    // not the page's indexes.
    if (id.empty()) id = fresh_id(records.size() + 1, taken_ids);
    records.push_back(Json{{"id", id}, {"name", name}, {"host", *host}, {"port", port}, {"pinned", pinned_of(entry)}});
  }
  // An empty result, such as when every host is blank, gives the default list, so the answer
  // always holds at least one server.
  return records.empty() ? default_favorite_servers() : records;
}

Json handle_get_favorite_servers(const fs::path& game_root) {
  std::vector<Json> servers = default_favorite_servers();
  if (auto text = files::read_all(game_root / kFileName)) {
    auto stored = json_io::parse_lenient(*text);
    // Stored entries are sanitised again on read, so a hand-edited file follows the same rules as
    // a saved list.
    if (stored && stored->is_array()) servers = sanitize_favorite_servers(stored->get<std::vector<Json>>());
  }
  return Json{{"success", true}, {"servers", servers}};
}

Json handle_save_favorite_servers(const fs::path& game_root, const std::vector<Json>& page_list) {
  std::vector<Json> servers = sanitize_favorite_servers(page_list);
  std::error_code ignored;
  // A failure to create the folder is ignored; write_atomic then reports any resulting error.
  fs::create_directories(game_root, ignored);
  Json list(servers);
  Status written = files::write_atomic(game_root / kFileName, json_io::pretty(list));
  if (!written) return Json{{"success", false}, {"error", written.error()}};
  // The answer carries the list as saved, so the page sees the generated ids and filled-in names.
  return Json{{"success", true}, {"servers", list}};
}

}  // namespace commands
