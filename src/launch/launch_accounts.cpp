/*
 * Runs the account-side work around a launch: a launch-ticket request over HTTP, a skin-texture
 * lookup saved to a network database, and an insert that records the player in a pack table. Each
 * piece runs on its own thread or async task started by a start_* function, wrapped in guarded so
 * an exception is only logged. Database access goes through one pool holder whose settings come
 * from environment variables with built-in defaults. Every step returns quietly, with nullopt or
 * nothing, on a failed request, a missing field or an unavailable connection.
 */
#include "launch/launch_accounts.h"

#include <atomic>

#include "common/environment.h"
#include "common/network_config.h"
#include "common/text.h"
#include "core/config.h"
#include "core/debug_log.h"
#include "services/http.h"
#include "services/zarno_api_http.h"

namespace launch_pipeline {

namespace {

// Built-in database defaults; nw_db_settings lets an environment variable replace each one.
constexpr const char* kNwDbUser = "morvadi1_nw";
constexpr const char* kNwDbPassword = "DornVelik.83";
constexpr const char* kNwDbName = "morvadi1_nw";
// Placeholder of the deployment's shared value (24 characters: upper-case letters, digits, '_').
constexpr const char* kBuiltInTicketSecret = "ZARNO_TICKET_SECRET_0000";
// A custom skin given in this data-URI form is decoded and uploaded, not looked up by name.
constexpr std::string_view kPngDataUri = "data:image/png;base64,";

constexpr const char* kCreateSkinTable =
    "CREATE TABLE IF NOT EXISTS zarno_user_skins (username VARCHAR(64) PRIMARY KEY, texture_value LONGTEXT, "
    "texture_signature LONGTEXT, updated_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP)";
// The key is the lower-cased username, so a later sync for the same player replaces both texture
// fields.
constexpr const char* kUpsertSkin =
    "INSERT INTO zarno_user_skins (username, texture_value, texture_signature) VALUES (?, ?, ?) "
    "ON DUPLICATE KEY UPDATE texture_value = VALUES(texture_value), texture_signature = VALUES(texture_signature)";
// One statement, so the row is never missing in between (as it would be after a DELETE and before an
// INSERT); it relies on no key of the table, which the launcher does not own.
constexpr const char* kRegisterPackActive =
    "INSERT INTO zarno_pack_active (username) SELECT ? FROM DUAL "
    "WHERE NOT EXISTS (SELECT 1 FROM zarno_pack_active WHERE username = ?)";

// Set after the first CREATE attempt whatever its result, so later syncs skip it; only
// reset_network_db_for_tests clears it.
std::atomic<bool> skin_table_ready{false};

// Strict standard Base64: canonical padding and no stray bits (it must encode back to the same text).
std::optional<std::string> decode_canonical_base64(std::string_view encoded) {
  // Decoding and re-encoding must give back the same text. "QQ==" decodes to "A" and passes, while
  // "QR==" would re-encode as "QQ==" and is refused.
  if (encoded.size() % 4 != 0) return std::nullopt;
  auto bytes = text::base64_decode(encoded);
  if (!bytes || text::base64_encode(*bytes) != encoded) return std::nullopt;
  return bytes;
}

// Returns the value only when the pointer exists and holds a string; numbers are not converted.
std::optional<std::string> text_at(const Json& json, const char* pointer) {
  const Json::json_pointer at(pointer);
  if (!json.contains(at) || !json.at(at).is_string()) return std::nullopt;
  return json.at(at).get<std::string>();
}

// A transport failure and an unparsable body both give nullopt; the HTTP status is not checked
// here.
std::optional<Json> fetch_json(const http::Client& client, const http::Request& request) {
  auto answer = client.send(request);
  if (!answer) return std::nullopt;
  auto json = answer->json();
  if (!json) return std::nullopt;
  return std::move(*json);
}

// Uses a 15-second client and uploads to the skin-upload service; only its texture value and
// signature are kept.
std::optional<SkinTextures> upload_custom_skin(std::string_view png) {
  auto client = zarno_api::http_client(15);
  if (!client) return std::nullopt;
  auto json = fetch_json(*client, http::Request::post_multipart(
                                      std::string(network_config::mineskin_api_base()) + "/generate/upload",
                                      {{"visibility", "0", "", ""}, {"file", std::string(png), "skin.png", "image/png"}}));
  if (!json) return std::nullopt;
  auto value = text_at(*json, "/data/texture/value");
  auto signature = text_at(*json, "/data/texture/signature");
  if (!value || !signature) return std::nullopt;
  return SkinTextures{*value, *signature};
}

std::optional<SkinTextures> skin_textures(std::string_view skin_name, std::string_view custom_skin) {
  // The data URI takes priority over skin_name. A bad payload gives nullopt with no fallback to
  // the name, and a URI with nothing after the prefix is not treated as custom.
  if (custom_skin.size() > kPngDataUri.size() && custom_skin.starts_with(kPngDataUri)) {
    auto png = decode_canonical_base64(text::trim(custom_skin.substr(kPngDataUri.size())));
    if (!png) return std::nullopt;
    return upload_custom_skin(*png);
  }
  if (skin_name.empty()) return std::nullopt;
  auto client = zarno_api::http_client(8);
  if (!client) return std::nullopt;
  return fetch_mojang_skin_textures(*client, skin_name);
}

// Logs any exception with the label what; nothing is rethrown, so a thread body never ends by
// throwing.
template <class Body>
void guarded(const char* what, Body body) {
  try {
    body();
  } catch (const std::exception& error) {
    debug_log::info(std::string(what) + " failed: " + error.what());
  } catch (...) {
    debug_log::info(std::string(what) + " failed");
  }
}

}  // namespace

database::DbSettings nw_db_settings() {
  database::DbSettings settings;
  settings.host = environment::text_or("ZARNO_NW_DB_HOST", std::string(network_config::database_host()));
  // The port falls back to 3306 when the variable is unset or unreadable.
  settings.port = database::parse_port_setting(environment::text("ZARNO_NW_DB_PORT"), 3306);
  settings.user = environment::text_or("ZARNO_NW_DB_USER", kNwDbUser);
  settings.password = environment::text_or("ZARNO_NW_DB_PASSWORD", kNwDbPassword);
  settings.database = environment::text_or("ZARNO_NW_DB_NAME", kNwDbName);
  // TLS is always on; a CA file is used only when its variable is set.
  settings.tls = true;
  settings.tls_ca_file = environment::text_or("ZARNO_NW_DB_SSL_CA", "");
  return settings;
}

std::string launch_ticket_secret() { return environment::text_or("ZARNO_LAUNCH_TICKET_SECRET", kBuiltInTicketSecret); }

namespace {

database::KeptPool& nw_pool_holder() {
  // A function-local static is built once on first call, even with concurrent callers, and is
  // given nw_db_settings to supply its settings.
  static database::KeptPool holder(nw_db_settings);
  return holder;
}

}  // namespace

Result<database::DbPoolHandle> zarno_nw_pool() { return nw_pool_holder().get(); }

void reset_network_db_for_tests() {
  nw_pool_holder().reset();
  skin_table_ready = false;
}

void register_zarno_bypass(std::string_view player_name) {
  auto pool = zarno_nw_pool();
  if (!pool) return;
  auto connection = (*pool)->get();
  if (!connection) return;
  // The same lower-cased name fills both placeholders, so the insert happens only if no row has
  // that name; the result is ignored.
  const std::string name = text::to_lower_unicode(player_name);
  (void)connection->execute(kRegisterPackActive, {name, name});
  debug_log::info("[Bypass] Registered zarno_pack_active for: " + std::string(player_name));
}

// Accepts 1 to 256 characters, each an ASCII letter, digit, '-', '.' or '_'.
bool is_usable_ticket(std::string_view ticket) {
  if (ticket.empty() || ticket.size() > 256) return false;
  for (char c : ticket) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                         c == '.' || c == '_';
    if (!allowed) return false;
  }
  return true;
}

std::optional<std::string> request_zarno_launch_ticket(std::string_view auth_base_url, std::string_view player_name,
                                                       std::string_view token, std::string_view edition) {
  std::string_view base = text::trim(auth_base_url);
  while (!base.empty() && base.back() == '/') base.remove_suffix(1);
  if (base.empty() || text::is_blank(player_name) || text::is_blank(token)) return std::nullopt;
  const std::string url = std::string(base) + "/api/launch-ticket";

  auto client = zarno_api::http_client(5);
  if (!client) {
    debug_log::info("[ZarnoAuth] Ticket HTTP client unavailable: " + client.error());
    return std::nullopt;
  }
  // The token is sent under both "password" and "token", together with the edition and the ticket
  // secret.
  const Json body{{"username", std::string(text::trim(player_name))},
                  {"password", std::string(token)},
                  {"token", std::string(token)},
                  {"edition", std::string(edition)},
                  {"secret", launch_ticket_secret()}};
  auto answer = client->send(http::Request::post_json(url, body));
  if (!answer) {
    debug_log::info("[ZarnoAuth] Could not reach Ostrel ticket endpoint (" + url + "): " + answer.error());
    return std::nullopt;
  }
  if (!answer->success()) {
    debug_log::info("[ZarnoAuth] Server declined launch ticket (" + answer->status_text() +
                     "); in-game login required.");
    return std::nullopt;
  }
  auto json = answer->json();
  if (!json) {
    debug_log::info("[ZarnoAuth] Invalid launch-ticket JSON: " + json.error());
    return std::nullopt;
  }
  // success must be the boolean true; a body that is not an object yields null, which fails the
  // check.
  const Json& success = json->is_object() ? json->value("success", Json()) : Json();
  auto ticket = text_at(*json, "/ticket");
  // The ticket is trimmed both before the character check and in the returned value.
  if (success.is_boolean() && success.get<bool>() && ticket && is_usable_ticket(text::trim(*ticket))) {
    debug_log::info("[ZarnoAuth] Acquired verified session ticket for " + std::string(player_name) + " (" +
                     std::string(edition) + ").");
    return std::string(text::trim(*ticket));
  }
  debug_log::info("[ZarnoAuth] Ticket response lacked usable ticket.");
  return std::nullopt;
}

std::optional<SkinTextures> fetch_mojang_skin_textures(const http::Client& client, std::string_view skin_name) {
  // The name is percent-encoded because it becomes part of the request path.
  auto profile = fetch_json(client, http::Request::get(std::string(network_config::mojang_api_base()) +
                                                       "/users/profiles/minecraft/" + text::percent_encode(skin_name)));
  if (!profile) return std::nullopt;
  auto id = text_at(*profile, "/id");
  // The id goes into the next address: only a plain profile id may.
  if (!id || !text::is_hex_of_length(*id, 32)) return std::nullopt;

  auto session = fetch_json(client, http::Request::get(std::string(network_config::mojang_session_base()) +
                                                       "/session/minecraft/profile/" + *id + "?unsigned=false"));
  // A session answer needs a properties array, or there are no textures to read.
  if (!session || !session->is_object() || !session->contains("properties") || !(*session)["properties"].is_array()) {
    return std::nullopt;
  }
  // The first "textures" property decides the result; if it lacks a value or signature, later
  // entries are not tried.
  for (const Json& property : (*session)["properties"]) {
    if (!property.is_object() || property.value("name", Json()) != "textures") continue;
    auto value = text_at(property, "/value");
    auto signature = text_at(property, "/signature");
    if (!value || !signature) return std::nullopt;
    return SkinTextures{*value, *signature};
  }
  return std::nullopt;
}

void sync_user_skin_db(std::string_view player_name, std::string_view skin_name, std::string_view custom_skin) {
  auto textures = skin_textures(skin_name, custom_skin);
  if (!textures) return;
  auto pool = zarno_nw_pool();
  if (!pool) return;
  auto connection = (*pool)->get();
  if (!connection) return;
  // Two threads can both run the CREATE before the flag is set; IF NOT EXISTS makes the repeat
  // harmless.
  if (!skin_table_ready.load()) {
    (void)connection->query(kCreateSkinTable);
    skin_table_ready = true;
  }
  (void)connection->execute(kUpsertSkin, {text::to_lower_unicode(player_name), textures->value, textures->signature});
}

// The caller must join or detach the returned thread, since destroying a joinable std::thread
// terminates the program.
std::thread start_pack_active_thread(std::string player_name) {
  return std::thread([name = std::move(player_name)] {
    guarded("[Bypass] registration", [&] { register_zarno_bypass(name); });
  });
}

std::thread start_skin_thread(std::string player_name, std::string skin_name, std::string custom_skin) {
  return std::thread([name = std::move(player_name), skin = std::move(skin_name), custom = std::move(custom_skin)] {
    guarded("[ZarnoAuth] skin sync", [&] { sync_user_skin_db(name, skin, custom); });
  });
}

std::future<std::optional<std::string>> start_ticket_thread(std::string auth_base_url, std::string player_name,
                                                            std::string token, std::string edition) {
  // Captures by copy so the task owns its strings. An exception inside is logged and yields
  // nullopt, and this future's destructor waits for the task to finish.
  return std::async(std::launch::async, [=] {
    std::optional<std::string> ticket;
    guarded("[ZarnoAuth] ticket request", [&] { ticket = request_zarno_launch_ticket(auth_base_url, player_name, token, edition); });
    return ticket;
  });
}

}  // namespace launch_pipeline
