/*
 * Builds the JSON answers of a user's friends page: pending requests, accepted friends with
 * presence and unread counts, recent game invitations, and the users this user blocked. Each route
 * refuses a name user_name rejects with 400, then opens a connection and gets the user's id
 * through open_for_users, and runs fixed queries keyed by that id. Rows become items by column
 * position, so a query's SELECT order and its item builder must change together. A pair's
 * friendship row holds the two ids as user_low_id and user_high_id, so queries test both columns
 * and take the other one as the friend.
 */
#include "server_api/friend_lists.h"

#include "common/text.h"
#include "server_api/db_helpers.h"
#include "server_api/social_common.h"

namespace server_api {

namespace {

// Invitation texts are this prefix, a server name and a closing "]"; the SQL LIKE filter and
// invitation_server both rely on that shape.
constexpr std::string_view kInvitePrefix = "[INVITE:";

// Requests sent to this user: the requester is not this user, who may sit on either side of the
// pair; newest update first, id breaking ties, at most 50.
const char* const kRequestsQuery =
    "SELECT f.id, u.username FROM friendships f JOIN users u ON u.id = f.requested_by_user_id "
    "WHERE f.status = 'pending' AND f.requested_by_user_id <> ? AND (f.user_low_id = ? OR f.user_high_id = ?) "
    "ORDER BY f.updated_at DESC, f.id DESC LIMIT 50";

// All four placeholders are the caller's id: the unread count's receiver, the CASE picking the
// other user, and both sides of the WHERE. recently_seen is 1 only when the last presence update
// is at most 45 seconds old; a friend without a presence row gets NULL presence columns and 0.
const char* const kFriendsQuery =
    "SELECT u.username, p.status, p.activity, p.server_name, p.last_seen, "
    "CASE WHEN p.last_seen IS NOT NULL AND TIMESTAMPDIFF(SECOND, p.last_seen, NOW()) <= 45 THEN 1 ELSE 0 END "
    "AS recently_seen, "
    "(SELECT COUNT(*) FROM messages m WHERE m.sender_id = u.id AND m.receiver_id = ? AND m.is_read = 0) "
    "AS unread_count "
    "FROM friendships f JOIN users u ON u.id = (CASE WHEN f.user_low_id = ? THEN f.user_high_id ELSE f.user_low_id END) "
    "LEFT JOIN presence p ON p.user_id = u.id "
    "WHERE f.status = 'accepted' AND (f.user_low_id = ? OR f.user_high_id = ?) ORDER BY u.username ASC";

// Invitations of the last 20 whole minutes from players who are still friends, newest first.
const char* const kInvitationsQuery =
    "SELECT m.id, us.username, m.message_text, m.is_read, m.created_at FROM messages m "
    "JOIN users us ON us.id = m.sender_id "
    "JOIN friendships f ON (f.user_low_id = LEAST(m.sender_id, m.receiver_id) "
    "AND f.user_high_id = GREATEST(m.sender_id, m.receiver_id)) "
    "WHERE m.receiver_id = ? AND f.status = 'accepted' AND m.message_text LIKE '[INVITE:%]' "
    "AND TIMESTAMPDIFF(MINUTE, m.created_at, NOW()) <= 20 ORDER BY m.created_at DESC, m.id DESC LIMIT 10";

// Only blocks this user made: the row's requested_by_user_id must be this user, so someone who
// blocked this user is not listed.
const char* const kBlockedQuery =
    "SELECT u.username FROM friendships f "
    "JOIN users u ON u.id = (CASE WHEN f.user_low_id = ? THEN f.user_high_id ELSE f.user_low_id END) "
    "WHERE f.status = 'blocked' AND f.requested_by_user_id = ?";

JsonAnswer state_failure(const std::string& message) {
  return JsonAnswer{500, {{"success", false},
                            {"message", message},
                            {"friends", Json::array()},
                            {"requests", Json::array()}}};
}

Json request_item(const DbRow& row) { return {{"id", row_i64(row, 0)}, {"fromUsername", row_str(row, 1)}}; }

Json friend_item(const DbRow& row) {
  // Positions follow kFriendsQuery: 1 status, 2 activity, 3 server_name, 5 recently_seen; any
  // non-zero recently_seen counts as seen.
  FriendPresence presence{row_opt_str(row, 1), row_opt_str(row, 2), row_opt_str(row, 3), row_i64(row, 5) != 0};
  Json item = presence_summary(presence);
  item["username"] = row_str(row, 0);
  item["serverName"] = row_text_or_null(row, 3);
  item["lastSeen"] = row_text_or_null(row, 4);
  item["unreadCount"] = row_i64(row, 6);
  return item;
}

std::optional<Json> invitation_item(const DbRow& row) {
  // A row the SQL LIKE let through but whose server part is blank after trimming is dropped here.
  auto server = invitation_server(row_str(row, 2));
  if (!server) return std::nullopt;
  return Json{{"id", row_i64(row, 0)},
              {"fromUsername", row_str(row, 1)},
              {"serverName", *server},
              {"isRead", row_i64(row, 3) != 0},
              {"createdAt", row_text_or_null(row, 4)}};
}

}  // namespace

Json presence_summary(const FriendPresence& presence) {
  // Without recently_seen the stored status and activity are ignored.
  if (!presence.recently_seen) return {{"status", "offline"}, {"activity", "menu"}, {"subtitle", "Çevrimdışı"}};
  // Any status other than "away", including none, shows as online.
  Json out = {{"status", presence.status == "away" ? "away" : "online"}};
  const std::string activity = presence.activity.value_or("");
  if (activity == "server") {
    out["activity"] = "server";
    // A server activity without a server name falls back to the generic text.
    out["subtitle"] = presence.server_name.value_or("Sunucuda");
  } else if (activity == "game") {
    out["activity"] = "game";
    out["subtitle"] = "Oyunda";
  } else {
    out["activity"] = "menu";
    out["subtitle"] = "Ana Menü";
  }
  return out;
}

std::optional<std::string> invitation_server(const std::string& message_text) {
  if (message_text.size() < kInvitePrefix.size() + 1 || !message_text.starts_with(kInvitePrefix) ||
      !message_text.ends_with(']')) {
    return std::nullopt;
  }
  std::string_view inner(message_text);
  // Drops the 8-byte prefix and the final "]", then trims: "[INVITE: Lobby ]" gives "Lobby", while
  // "[INVITE:]" passes the size check but is empty here and refused.
  inner = text::trim(inner.substr(kInvitePrefix.size(), inner.size() - kInvitePrefix.size() - 1));
  if (inner.empty()) return std::nullopt;
  return std::string(inner);
}

namespace {

JsonAnswer friends_state_of(const std::string& username) {
  auto opened = open_for_users({username});
  if (!opened) return state_failure(opened.error());
  DbConnection& connection = opened->connection;
  const std::uint64_t me = opened->ids[0];

  // A failed list would empty the page's friends list: it is a failure, not an empty list.
  auto requests = connection.execute(kRequestsQuery, {me, me, me});
  if (!requests) return state_failure(db_err_message(requests.error()));
  auto friends = connection.execute(kFriendsQuery, {me, me, me, me});
  if (!friends) return state_failure(db_err_message(friends.error()));
  auto invitations = connection.execute(kInvitationsQuery, {me});
  if (!invitations) return state_failure(db_err_message(invitations.error()));

  // pendingInvites appears only in a success answer; state_failure leaves it out.
  Json answer = {{"success", true}, {"requests", Json::array()}, {"friends", Json::array()},
                 {"pendingInvites", Json::array()}};
  for (const DbRow& row : requests->rows) answer["requests"].push_back(request_item(row));
  for (const DbRow& row : friends->rows) answer["friends"].push_back(friend_item(row));
  for (const DbRow& row : invitations->rows) {
    // Rows that do not parse as an invitation are skipped, so fewer than 10 may be listed.
    if (auto item = invitation_item(row)) answer["pendingInvites"].push_back(std::move(*item));
  }
  return JsonAnswer{200, answer};
}

JsonAnswer blocked_users_of(const std::string& username) {
  auto opened = open_for_users({username});
  if (!opened) return json_failure(500, opened.error());
  const std::uint64_t me = opened->ids[0];
  auto blocked = opened->connection.execute(kBlockedQuery, {me, me});
  if (!blocked) return json_failure(500, db_err_message(blocked.error()));
  Json names = Json::array();
  for (const DbRow& row : blocked->rows) names.push_back(row_str(row, 0));
  return JsonAnswer{200, {{"success", true}, {"blockedUsers", std::move(names)}}};
}

}  // namespace

JsonAnswer route_friends_state(std::string_view username) {
  // A name user_name refuses is answered 400 before any database work.
  auto name = user_name(std::string(username));
  if (!name) return json_failure(400, "Geçersiz kullanıcı adı.");
  return friends_state_of(*name);
}

JsonAnswer route_friends_blocked(std::string_view username) {
  auto name = user_name(std::string(username));
  if (!name) return json_failure(400, "Geçersiz kullanıcı adı.");
  return blocked_users_of(*name);
}

HttpAnswer route_friends_state(const RouteRequest& request) {
  // A missing username parameter becomes an empty name and goes through the same check.
  return respond_json(route_friends_state(query_value(request.target.query, "username").value_or("")));
}

HttpAnswer route_friends_blocked(const RouteRequest& request) {
  return respond_json(route_friends_blocked(query_value(request.target.query, "username").value_or("")));
}

}  // namespace server_api
