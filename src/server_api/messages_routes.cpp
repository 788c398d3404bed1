/*
 * Serves direct messages between two players: reading a conversation, sending, toggling emoji
 * reactions, listing and marking unread messages, and sending server invitations as specially
 * formatted messages. Every action opens a connection with open_for_users, which gives one id per
 * name in the given order, and runs its statements on it. Lists of message ids become IN lists
 * through in_list, whose padding keeps the number of distinct statement texts small. The route
 * functions at the end check the request's fields and hand valid values to these actions.
 */
#include "server_api/messages_routes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <map>
#include <string_view>
#include <vector>

#include "server_api/db_helpers.h"
#include "server_api/friendship_store.h"
#include "server_api/social_common.h"
#include "server_api/typing_flags.h"

namespace server_api {

namespace {

// Read marks name their messages one by one; a long unread list goes in slices of this many ids.
constexpr std::size_t kIdsPerStatement = 500;
const char* const kDefaultServerName = "Zarno Network";

// Exactly these texts, byte for byte: 😂 👍 🔥 🎉 ❤️ (the heart with U+FE0F).
constexpr std::array<std::string_view, 5> kReactionEmoji = {"\xF0\x9F\x98\x82", "\xF0\x9F\x91\x8D", "\xF0\x9F\x94\xA5",
                                                            "\xF0\x9F\x8E\x89", "\xE2\x9D\xA4\xEF\xB8\x8F"};

// Marks read only the messages the partner sent to this player.
const char* const kMarkConversationRead =
    "UPDATE messages SET is_read = 1 WHERE sender_id = ? AND receiver_id = ? AND is_read = 0";

// The newest 100 messages of the pair, oldest first; messages of the same second keep their sending order.
const char* const kConversationQuery =
    "SELECT recent.id, recent.sender, recent.receiver, recent.text, recent.is_read, recent.time FROM ( "
    "SELECT m.id, us.username AS sender, ur.username AS receiver, m.message_text AS text, m.is_read, "
    "m.created_at AS time FROM messages m JOIN users us ON us.id = m.sender_id JOIN users ur ON ur.id = m.receiver_id "
    "WHERE (m.sender_id = ? AND m.receiver_id = ?) OR (m.sender_id = ? AND m.receiver_id = ?) "
    "ORDER BY m.created_at DESC, m.id DESC LIMIT 100 ) recent ORDER BY recent.time ASC, recent.id ASC";

// For each message and emoji, this gives the count and whether this player is among the reactors;
// the IN list goes between the head and the tail.
const char* const kReactionsHead =
    "SELECT mr.message_id, mr.emoji, COUNT(*) AS cnt, MAX(CASE WHEN mr.user_id = ? THEN 1 ELSE 0 END) AS "
    "reacted_by_me FROM message_reactions mr WHERE mr.message_id IN (";
const char* const kReactionsTail = ") GROUP BY mr.message_id, mr.emoji";

const char* const kInsertDirectMessage = "INSERT INTO messages (sender_id, receiver_id, message_text) VALUES (?, ?, ?)";

// Finds the message only if it passed between these two players, in either direction.
const char* const kMessageOfPair =
    "SELECT id FROM messages WHERE id = ? AND ((sender_id = ? AND receiver_id = ?) OR (sender_id = ? AND "
    "receiver_id = ?)) LIMIT 1";
const char* const kFindReaction =
    "SELECT message_id FROM message_reactions WHERE message_id = ? AND user_id = ? AND emoji = ? LIMIT 1";
const char* const kDeleteReaction = "DELETE FROM message_reactions WHERE message_id = ? AND user_id = ? AND emoji = ?";
const char* const kInsertReaction = "INSERT INTO message_reactions (message_id, user_id, emoji) VALUES (?, ?, ?)";

// All unread messages for this player, oldest first, with each sender's name.
const char* const kUnreadQuery =
    "SELECT m.id, us.username, m.message_text, m.created_at FROM messages m JOIN users us ON us.id = m.sender_id "
    "WHERE m.receiver_id = ? AND m.is_read = 0 ORDER BY m.created_at ASC, m.id ASC";
// Having receiver_id in the condition limits the marks to this player's own messages.
const char* const kMarkListedRead = "UPDATE messages SET is_read = 1 WHERE receiver_id = ? AND id IN (";

// The "?,?,..." of an IN list made of params[first..]. The list is padded to a power of two by repeating its
// last value, which matches the same rows: a handful of statement texts, which the connection keeps,
// instead of one per list length.
std::string in_list(std::vector<DbValue>& params, std::size_t first) {
  // Pads the list after first up to the next power of two: 3 ids become 4 and 5 become 8, so ids
  // 11, 12, 13 become 11, 12, 13, 13. Both callers pass at least one value after first.
  std::size_t count = std::bit_ceil(params.size() - first);
  params.resize(first + count, params.back());
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += i == 0 ? "?" : ",?";
  return out;
}

// Reaction objects by message id, in the order the database gives them; none when the query fails.
std::map<std::int64_t, Json> reactions_of(DbConnection& connection, std::uint64_t me, const std::vector<DbRow>& rows) {
  // params[0] is this player, for the reactedByMe column; the message ids follow from index 1.
  std::vector<DbValue> params{me};
  for (const DbRow& row : rows) {
    // Rows with a non-positive id are left out of the list.
    if (row_i64(row, 0) > 0) params.emplace_back(row_i64(row, 0));
  }
  std::map<std::int64_t, Json> out;
  // With no ids, no query is run.
  if (params.size() == 1) return out;
  const std::string sql = std::string(kReactionsHead) + in_list(params, 1) + kReactionsTail;
  auto found = connection.execute(sql, params);
  // A failed query leaves every message without reactions instead of failing the conversation.
  if (!found) return out;
  for (const DbRow& row : found->rows) {
    // try_emplace creates an empty array the first time a message id appears, and each emoji row
    // is then appended to it.
    Json& list = out.try_emplace(row_i64(row, 0), Json::array()).first->second;
    list.push_back({{"emoji", row_str(row, 1)}, {"count", row_i64(row, 2)}, {"reactedByMe", row_i64(row, 3) != 0}});
  }
  return out;
}

Json conversation_item(const DbRow& row, std::map<std::int64_t, Json>& reactions) {
  // The reaction list is moved out of the map when its message is built.
  auto found = reactions.find(row_i64(row, 0));
  return {{"id", row_i64(row, 0)},
          {"sender", row_str(row, 1)},
          {"receiver", row_str(row, 2)},
          {"text", row_str(row, 3)},
          {"is_read", row_i64(row, 4) != 0},
          {"time", row_text_or_null(row, 5)},
          {"reactions", found != reactions.end() ? std::move(found->second) : Json::array()}};
}

// Marks exactly the listed messages read: one that arrived after the listing stays unread.
void mark_listed_read(DbConnection& connection, std::uint64_t me, const std::vector<std::uint64_t>& ids) {
  // Ids go in slices of kIdsPerStatement: 1200 ids take statements of 500, 500 and 200, with the
  // last padded to 256.
  for (std::size_t start = 0; start < ids.size(); start += kIdsPerStatement) {
    const std::size_t count = std::min(kIdsPerStatement, ids.size() - start);
    std::vector<DbValue> params{me};
    for (std::size_t i = start; i < start + count; ++i) params.emplace_back(ids[i]);
    const std::string sql = std::string(kMarkListedRead) + in_list(params, 1) + ")";
    (void)connection.execute(sql, params);
  }
}

// Conversation failures still carry an empty messages array.
JsonAnswer conversation_failure(const std::string& message) {
  return JsonAnswer{500, {{"success", false}, {"message", message}, {"messages", Json::array()}}};
}

bool allowed_reaction(const std::string& emoji) {
  return std::find(kReactionEmoji.begin(), kReactionEmoji.end(), emoji) != kReactionEmoji.end();
}

}  // namespace

JsonAnswer conversation_between(const std::string& username, const std::string& partner) {
  auto opened = open_for_users({username, partner});
  if (!opened) return conversation_failure(opened.error());
  DbConnection& connection = opened->connection;
  // The partner's messages are marked read before the read, so the returned messages already show
  // is_read true; the result of the mark is not checked.
  const std::uint64_t me = opened->ids[0], other = opened->ids[1];

  (void)connection.execute(kMarkConversationRead, {other, me});
  // An empty list here would show a conversation as empty: a failed read is reported.
  auto rows = connection.execute(kConversationQuery, {me, other, other, me});
  if (!rows) return conversation_failure(db_err_message(rows.error()));
  auto reactions = reactions_of(connection, me, rows->rows);
  Json messages = Json::array();
  for (const DbRow& row : rows->rows) messages.push_back(conversation_item(row, reactions));

  // The typing flag is keyed by partner, then reader, so it tells whether the partner is typing to
  // this player, judged against the current time in milliseconds.
  const bool partner_typing =
      is_typing(typing_flags(), typing_key(partner, username), static_cast<std::uint64_t>(now_ms()));
  return JsonAnswer{200, {{"success", true}, {"messages", std::move(messages)}, {"isTyping", partner_typing}}};
}

JsonAnswer send_direct_message(const std::string& sender, const std::string& receiver, const std::string& text) {
  auto opened = open_for_users({sender, receiver});
  if (!opened) return json_failure(500, opened.error());
  DbConnection& connection = opened->connection;
  const std::uint64_t from = opened->ids[0], to = opened->ids[1];
  // A block, by either player, ends the conversation.
  auto blocked = is_blocked(connection, from, to);
  // If the block check fails, the answer is 500 and nothing is sent.
  if (!blocked) return json_failure(500, db_err_message(blocked.error()));
  if (*blocked) return json_failure(403, "Bu kullanıcıya mesaj gönderemezsiniz.");
  auto inserted = connection.execute(kInsertDirectMessage, {from, to, text});
  if (!inserted) return json_failure(500, db_err_message(inserted.error()));
  return JsonAnswer{200, {{"success", true}}};
}

JsonAnswer react_to_message(const std::string& username, const std::string& partner, std::uint64_t message_id,
                               const std::string& emoji) {
  auto opened = open_for_users({username, partner});
  if (!opened) return json_failure(500, opened.error());
  DbConnection& connection = opened->connection;
  const std::uint64_t me = opened->ids[0], other = opened->ids[1];
  // Reacting is allowed only on a message of this pair, and a failed lookup answers 404 just like
  // a missing message.
  auto message = connection.execute(kMessageOfPair, {message_id, me, other, other, me});
  if (!message || message->rows.empty()) return json_failure(404, "Mesaj bulunamadı.");
  auto existing = connection.execute(kFindReaction, {message_id, me, emoji});
  // The same emoji from the same player toggles: an existing reaction is deleted, otherwise one is
  // added, and active reports the state after the call.
  const bool had_reaction = existing && !existing->rows.empty();
  (void)connection.execute(had_reaction ? kDeleteReaction : kInsertReaction, {message_id, me, emoji});
  return JsonAnswer{200, {{"success", true}, {"active", !had_reaction}}};
}

JsonAnswer unread_messages_of(const std::string& username) {
  auto opened = open_for_users({username});
  if (!opened) return json_failure(500, opened.error());
  DbConnection& connection = opened->connection;
  const std::uint64_t me = opened->ids[0];
  auto rows = connection.execute(kUnreadQuery, {me});
  if (!rows) return json_failure(500, db_err_message(rows.error()));
  Json messages = Json::array();
  // Ids are collected during the listing, so only these exact messages are marked read afterwards.
  std::vector<std::uint64_t> listed;
  for (const DbRow& row : rows->rows) {
    listed.push_back(static_cast<std::uint64_t>(row_i64(row, 0)));
    messages.push_back(
        {{"id", row_i64(row, 0)}, {"sender", row_str(row, 1)}, {"text", row_str(row, 2)}, {"time", row_text_or_null(row, 3)}});
  }
  // The results of the marks are not checked; the answer lists the messages either way.
  mark_listed_read(connection, me, listed);
  return JsonAnswer{200, {{"success", true}, {"messages", std::move(messages)}}};
}

JsonAnswer invite_to_server(const std::string& username, const std::string& friend_name,
                               const std::string& server_name) {
  auto opened = open_for_users({username, friend_name});
  if (!opened) return json_failure(500, opened.error());
  DbConnection& connection = opened->connection;
  const std::uint64_t me = opened->ids[0], other = opened->ids[1];
  // Only accepted friends may be invited, and a failed relation read also answers 403.
  auto relation = relation_between(connection, me, other);
  if (!relation || *relation != Relation::Friends) return json_failure(403, "Yalnızca arkadaşlarını davet edebilirsin.");
  // The invitation is an ordinary message whose text is "[INVITE:" plus the server name plus "]",
  // which invitation_server reads back.
  auto inserted = connection.execute(kInsertDirectMessage, {me, other, "[INVITE:" + server_name + "]"});
  if (!inserted) return json_failure(500, db_err_message(inserted.error()));
  return JsonAnswer{200, {{"success", true}, {"message", friend_name + ", " + server_name + " sunucusuna davet edildi."}}};
}

JsonAnswer route_get_friends_messages(std::string_view username, std::string_view friend_name) {
  // Both names must pass the user-name rule, or the answer is 400.
  auto name = user_name(std::string(username));
  auto partner = user_name(std::string(friend_name));
  if (!name || !partner) return json_failure(400, "Eksik parametre.");
  return conversation_between(*name, *partner);
}

HttpAnswer route_get_friends_messages(const RouteRequest& request) {
  const QueryMap& query = request.target.query;
  return respond_json(route_get_friends_messages(query_value(query, "username").value_or(""),
                                                 query_value(query, "friendUsername").value_or("")));
}

JsonAnswer route_post_friends_messages(const Json& body) {
  auto name = body_user_name(body, "username");
  auto partner = body_user_name(body, "friendUsername");
  auto text = body_trimmed_text(body, "text");
  if (!name || !partner || !text) return json_failure(400, "Eksik parametre.");
  // A text that message_too_long objects to is refused with the text it returns.
  if (auto too_long = message_too_long(*text)) return json_failure(400, *too_long);
  return send_direct_message(*name, *partner, *text);
}

JsonAnswer route_friends_messages_react(const Json& body) {
  auto name = body_user_name(body, "username");
  auto partner = body_user_name(body, "friendUsername");
  auto message_id = body_positive_integer(body, "messageId");
  auto emoji = body_text(body, "emoji");
  // Only the five emoji in kReactionEmoji are accepted, compared byte for byte.
  if (!name || !partner || !message_id || !emoji || !allowed_reaction(*emoji)) {
    return json_failure(400, "Geçersiz tepki.");
  }
  return react_to_message(*name, *partner, *message_id, *emoji);
}

HttpAnswer route_friends_messages_unread(const RouteRequest& request) {
  auto name = user_name(query_value(request.target.query, "username"));
  // The failure is built here as an HttpAnswer directly, since there is no JsonAnswer to convert.
  if (!name) return failure_answer(400, "Eksik parametre.");
  return respond_json(unread_messages_of(*name));
}

JsonAnswer route_friends_invite(const Json& body) {
  auto name = body_user_name(body, "username");
  auto friend_name = body_user_name(body, "friendUsername");
  if (!name || !friend_name) return json_failure(400, "Eksik parametre.");
  // When body_trimmed_text gives nothing, the default server name is used; a given name is cut to
  // kMaxServerNameCharacters characters.
  auto server = body_trimmed_text(body, "serverName");
  return invite_to_server(*name, *friend_name,
                          server ? first_chars(*server, kMaxServerNameCharacters) : kDefaultServerName);
}

}  // namespace server_api
