/*
 * Reads and posts shoutbox messages in the launcher database. The GET side returns the 50 newest
 * messages, oldest first. The POST side checks the body, then inserts the message under the
 * sender's user id.
 */
#include "server_api/shoutbox_routes.h"

#include "server_api/db_helpers.h"
#include "server_api/social_common.h"

namespace server_api {

namespace {

// A plain query: "time" keeps the database's own text ("2025-01-31 14:05:09"). Messages of the same
// second keep their posting order.
const char* const kNewestMessages =
    "SELECT sb.id, u.username, sb.message_text, sb.created_at FROM shoutbox_messages sb "
    "JOIN users u ON u.id = sb.sender_id ORDER BY sb.created_at DESC, sb.id DESC LIMIT 50";

const char* const kInsertShout = "INSERT INTO shoutbox_messages (sender_id, message_text) VALUES (?, ?)";

// A failed list still carries an empty messages array.
JsonAnswer list_failure(const std::string& message) {
  return JsonAnswer{500, {{"success", false}, {"message", message}, {"messages", Json::array()}}};
}

JsonAnswer post_shout(const std::string& username, const std::string& text) {
  // The sender's id is ids[0], resolved on the same connection that the insert then uses.
  auto opened = open_for_users({username});
  if (!opened) return json_failure(500, opened.error());
  auto inserted = opened->connection.execute(kInsertShout, {opened->ids[0], text});
  if (!inserted) return json_failure(500, db_err_message(inserted.error()));
  return JsonAnswer{200, {{"success", true}}};
}

}  // namespace

JsonAnswer route_get_shoutbox() {
  auto connection = launcher_connection();
  if (!connection) return list_failure("MySQL bağlantısı başarısız.");
  // A failed read would look like an empty room: it is reported instead.
  auto rows = connection->query(kNewestMessages);
  if (!rows) return list_failure(db_err_message(rows.error()));
  Json messages = Json::array();
  // The query gives newest first; walking its rows backwards gives oldest first, so the newest
  // message is last.
  for (auto row = rows->rows.rbegin(); row != rows->rows.rend(); ++row) {
    messages.push_back({{"id", row_i64(*row, 0)},
                        {"sender", row_str(*row, 1)},
                        {"text", row_str(*row, 2)},
                        {"time", row_text_or_null(*row, 3)}});
  }
  return JsonAnswer{200, {{"success", true}, {"messages", std::move(messages)}}};
}

JsonAnswer route_post_shoutbox(const Json& body) {
  auto name = body_user_name(body, "username");
  auto text = body_trimmed_text(body, "text");
  // Both a valid user name and trimmed text are required; without either the answer is 400.
  if (!name || !text) return json_failure(400, "Geçersiz parametreler.");
  if (auto too_long = message_too_long(*text)) return json_failure(400, *too_long);
  return post_shout(*name, *text);
}

// The request itself is not read.
HttpAnswer route_get_shoutbox(const RouteRequest&) { return respond_json(route_get_shoutbox()); }

}  // namespace server_api
