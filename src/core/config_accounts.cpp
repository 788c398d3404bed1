#include "core/config_accounts.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <system_error>

#include "common/failure_text.h"
#include "common/text.h"
#include "core/config.h"
#include "core/config_store_file.h"
#include "platform/file_system.h"

namespace config {

namespace {

fs::path accounts_file_path() { return game_root_dir() / "saved-accounts.json"; }

Json empty_store() { return Json{{"accounts", Json::array()}, {"activeUsername", ""}}; }

// The store as this process last read or wrote it, so the status route answers without the disk. It is
// shared, never changed, so readers hold the lock only to take their share.
struct KnownStore {
  fs::path file;
  std::shared_ptr<const Json> store;
  // The file as it was when read, so a read of an unchanged file is spared (every guarded request reads
  // the store); unset for a store this process wrote.
  std::optional<platform::RegularFileStat> read_as;
};

std::mutex known_store_mutex;
KnownStore known_store;

void remember_store(const fs::path& file, const Json& store,
                    std::optional<platform::RegularFileStat> read_as = std::nullopt) {
  KnownStore replaced{file, std::make_shared<const Json>(store), read_as};
  std::lock_guard lock(known_store_mutex);
  std::swap(known_store, replaced);
}  // the replaced store is released after the lock

// The remembered store when it is this file's, else no store.
KnownStore remembered_store(const fs::path& file) {
  std::lock_guard lock(known_store_mutex);
  if (known_store.file != file) return {};
  return {{}, known_store.store, known_store.read_as};
}

Json parse_store(const fs::path& file) {
  auto text = store::read_text(file);
  if (!text) return empty_store();
  auto parsed = json_io::parse_lenient(*text);
  if (!parsed || !parsed->is_object()) return empty_store();
  return std::move(*parsed);
}

// Stat before the read: a change racing the read leaves a stat that no longer matches, so it is read again.
Json read_store(const fs::path& file, std::optional<platform::RegularFileStat> read_as) {
  Json store = parse_store(file);
  remember_store(file, store, read_as);
  return store;
}

Json read_store() {
  fs::path file = accounts_file_path();
  return read_store(file, platform::regular_file_stat(file));
}

std::string credits_text(const Json& credits) {
  if (credits.is_string()) return credits.get<std::string>();
  if (credits.is_number_integer() && !credits.is_number_unsigned()) return std::to_string(credits.get<std::int64_t>());
  if (credits.is_number_unsigned() &&
      credits.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return std::to_string(credits.get<std::uint64_t>());
  }
  return "0";
}

std::string trimmed_string_member(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return "";
  return std::string(text::trim(it->get_ref<const std::string&>()));
}

// Only the four known members survive; the first spelling of a name wins.
Json normalized_accounts(const Json& page_accounts) {
  Json list = Json::array();
  std::set<std::string> seen;
  for (const Json& element : page_accounts) {
    if (!element.is_object()) continue;
    std::string name = trimmed_string_member(element, "username");
    if (name.empty() || !seen.insert(text::to_lower_ascii(name)).second) continue;
    std::string token = trimmed_string_member(element, "token");
    auto offline = element.find("isOffline");
    bool is_offline = (offline != element.end() && offline->is_boolean()) ? offline->get<bool>() : token.empty();
    auto credits = element.find("credits");
    list.push_back(Json{{"username", name},
                        {"token", token},
                        {"credits", credits == element.end() ? "0" : credits_text(*credits)},
                        {"isOffline", is_offline}});
  }
  return list;
}

std::string merged_active_name(const Json& page_store, const Json& stored) {
  auto page_active = page_store.find("activeUsername");
  if (page_active != page_store.end() && page_active->is_string() && !text::is_blank(page_active->get_ref<const std::string&>())) {
    return std::string(text::trim(page_active->get_ref<const std::string&>()));
  }
  auto stored_active = stored.find("activeUsername");
  if (stored_active != stored.end() && stored_active->is_string()) return stored_active->get<std::string>();
  return "";
}

// The merge itself; the caller holds the store's lock.
Status merge_and_write(const Json& page_value) {
  static const Json kNoMembers = Json::object();
  const Json& page_store = page_value.is_object() ? page_value : kNoMembers;
  Json stored = read_store();
  std::string active = merged_active_name(page_store, stored);
  Json accounts = Json::array();
  if (auto page_accounts = page_store.find("accounts"); page_accounts != page_store.end() && page_accounts->is_array()) {
    accounts = normalized_accounts(*page_accounts);
  } else if (auto kept = stored.find("accounts"); kept != stored.end() && kept->is_array()) {
    accounts = *kept;
  }
  if (active.empty() && !accounts.empty()) {
    const Json& first = accounts.front();
    if (first.is_object() && first.contains("username") && first["username"].is_string()) active = first["username"].get<std::string>();
  }
  stored["activeUsername"] = active;
  stored["accounts"] = std::move(accounts);
  const fs::path file = accounts_file_path();
  Status written = store::write_text(file, json_io::pretty(stored), true);
  if (written) remember_store(file, stored);
  return written;
}

}  // namespace

Json load_saved_accounts() {
  fs::path file = accounts_file_path();
  auto now = platform::regular_file_stat(file);
  KnownStore known = remembered_store(file);
  if (now && known.store && known.read_as == now) return *known.store;
  return read_store(file, now);
}

Json last_known_saved_accounts() {
  if (KnownStore known = remembered_store(accounts_file_path()); known.store) return *known.store;
  return read_store();
}

Status sync_saved_accounts(const Json& page_store) {
  store::FileGuard guard(accounts_file_path());
  return merge_and_write(page_store);
}

void upsert_saved_account(std::string_view username, std::string_view token, bool offline, bool make_active) {
  std::string name(text::trim(username));
  if (name.empty()) return;
  std::string trimmed_token(text::trim(token));
  bool has_token = !trimmed_token.empty() && trimmed_token != "0";

  store::FileGuard guard(accounts_file_path());
  Json stored = read_store();
  Json accounts = stored.contains("accounts") && stored["accounts"].is_array() ? stored["accounts"] : Json::array();
  auto existing = std::find_if(accounts.begin(), accounts.end(), [&](const Json& account) {
    return account.is_object() && account.contains("username") && account["username"].is_string() &&
           text::iequals_ascii(account["username"].get_ref<const std::string&>(), name);
  });
  if (existing != accounts.end()) {
    if (has_token) {
      (*existing)["token"] = trimmed_token;
      (*existing)["isOffline"] = offline;
    }
  } else {
    std::string stored_token = has_token ? trimmed_token : "";
    accounts.push_back(Json{{"username", name},
                            {"token", stored_token},
                            {"credits", "0"},
                            {"isOffline", offline || stored_token.empty()}});
  }
  stored["accounts"] = std::move(accounts);
  if (make_active) stored["activeUsername"] = name;
  (void)merge_and_write(stored);  // callers carry on without the store; the failure is logged
}

std::optional<Json> get_login_credentials() {
  auto text = store::read_text(session_file_path());
  if (!text) return std::nullopt;
  return json_io::parse_lenient(*text);
}

// Plain replacements need no lock: the atomic rename already keeps the file whole.
Status save_login_credentials(const Json& credentials) {
  return store::write_text(session_file_path(), json_io::pretty(credentials), true);
}

Status clear_login_credentials() {
  std::error_code ec;
  fs::file_status status = fs::symlink_status(session_file_path(), ec);
  if (ec || !fs::exists(status)) return ok_status();
  fs::remove(session_file_path(), ec);
  if (ec) return fail(failure_text::system_text(ec));
  return ok_status();
}

}  // namespace config
