/*
 * Carries out the four relation-changing routes on the friendships table as read-decide-write
 * loops. Each route first opens a connection and resolves player ids through open_players. It then
 * hands until_settled a lambda that reads the pair's row, chooses an answer by the relation seen,
 * and makes a conditional write through the store. When a write reports that the row changed
 * underneath it, the lambda yields nullopt and runs again, up to kAttempts times. The body-taking
 * overloads check the JSON fields and pass the values to the name-taking ones.
 */
#include "server_api/friendship_routes.h"

#include <functional>
#include <optional>
#include <vector>

#include "common/text.h"
#include "server_api/db_helpers.h"
#include "server_api/friendship_store.h"

namespace server_api {

namespace {

// Reads and conditional writes repeat while other requests keep changing the pair in between.
constexpr int kAttempts = 5;

// Texts shared by several routes; they are sent to clients as they stand.
const char* const kUserError = "Kullanıcı hatası.";
const char* const kMissingParameter = "Eksik parametre.";
const char* const kRefused = "Yetkisiz.";

// A 200 success answer with a message, used both for real changes and for no-op outcomes such as a
// request that was already sent.
JsonAnswer done(const std::string& message) { return {200, {{"success", true}, {"message", message}}}; }

// Database errors become a 500 carrying the text db_err_message builds from the error.
JsonAnswer database_failure(const std::string& error) { return json_failure(500, db_err_message(error)); }

// nullopt: the state changed before the write, decide again.
using Attempt = std::optional<JsonAnswer>;

// Turns a conditional write into an attempt outcome: a database error ends the loop with 500,
// false (no row matched the state read) gives nullopt so until_settled reads again, and true gives
// the prepared answer.
Attempt answer_if_written(const Result<bool>& written, JsonAnswer answer) {
  if (!written) return database_failure(written.error());
  if (!*written) return std::nullopt;
  return answer;
}

// Returns the first answer an attempt yields, and a failure answer also ends the loop at once.
// Only when all five attempts yield nullopt, because the pair kept changing between read and
// write, is the 500 retry message returned.
JsonAnswer until_settled(const std::function<Attempt()>& attempt) {
  for (int i = 0; i < kAttempts; ++i) {
    if (auto answer = attempt()) return std::move(*answer);
  }
  return json_failure(500, "İşlem şu anda tamamlanamadı, lütfen tekrar deneyin.");
}

// The result of open_players. On success, connection is set and ids holds one id per name. On
// failure, failure holds the answer and ids may be only partly filled.
struct Players {
  std::optional<DbConnection> connection;
  std::vector<std::uint64_t> ids;  // in the order of the names
  std::optional<JsonAnswer> failure;
};

// A connection and each named player's id (a name never seen before gets its row).
Players open_players(const std::vector<std::string>& names, const std::string& unknown_user_text) {
  Players players;
  auto connection = launcher_connection();
  if (!connection) {
    players.failure = json_failure(500, connection.error());
    return players;
  }
  // The connection is moved into the struct, so callers can hold a reference that stays valid for
  // the whole attempt loop.
  players.connection.emplace(std::move(*connection));
  for (const std::string& name : names) {
    // Any failure to get an id, whatever its cause, is reported with the caller's text.
    auto id = upsert_user_id(*players.connection, name);
    if (!id) {
      players.failure = json_failure(500, unknown_user_text);
      return players;
    }
    players.ids.push_back(*id);
  }
  return players;
}

// {"username", "friendUsername"}, both required.
JsonAnswer acting_on_friend(const Json& body, JsonAnswer (*route)(const std::string&, const std::string&)) {
  // Both fields go through the user-name rule; a field that is missing or refused gives 400 before
  // any database work.
  auto name = body_user_name(body, "username");
  auto friend_name = body_user_name(body, "friendUsername");
  if (!name || !friend_name) return json_failure(400, kMissingParameter);
  return route(*name, *friend_name);
}

}  // namespace

// Both names are resolved even if the recipient was never seen before; ids[0] is always the
// sender.
JsonAnswer route_friends_request(const std::string& from, const std::string& to) {
  Players players = open_players({from, to}, "Kullanıcı bulunamadı.");
  if (players.failure) return *players.failure;
  DbConnection& connection = *players.connection;
  const std::uint64_t sender = players.ids[0];
  // Names the request check could not tell apart (letter case beyond ASCII) are still one player.
  if (sender == players.ids[1]) return json_failure(400, "Kendine istek gönderemezsin.");
  // The row key is the ordered pair, so a request in either direction finds the same row; for
  // example, sender 42 and recipient 7 give {7, 42}.
  const UserPair pair = ordered_pair(sender, players.ids[1]);
  return until_settled([&]() -> Attempt {
    auto row = find_friendship(connection, pair);
    if (!row) return database_failure(row.error());
    // With no row yet, a pending one is inserted. If another request inserted first, INSERT IGNORE
    // affects no row, the attempt yields nullopt, and the next read sees that row.
    if (!*row) return answer_if_written(insert_friendship(connection, pair, sender, "pending"), done("İstek gönderildi."));
    const FriendshipRow& seen = **row;
    switch (relation_seen_from(seen, sender)) {
      case Relation::RequestedByOther:
        // The other player already asked, so the request becomes accepted. requested_by stays the
        // original requester, and the condition on the old status and requester makes the write
        // fail if either changed meanwhile.
        return answer_if_written(change_friendship(connection, seen, "accepted", seen.requested_by),
                                 done("İstek zaten vardı, kabul edildi."));
      case Relation::RequestedByMe:
        // Repeating an existing request, or asking an existing friend, writes nothing and still
        // answers 200.
        return done("İstek zaten gönderilmiş.");
      case Relation::Friends:
        return done("Zaten arkadaşsınız.");
      case Relation::BlockedByOther:
        return json_failure(403, "Bu kullanıcıya arkadaşlık isteği gönderemezsiniz.");
      // A rejected row, an unrecognised status, or the sender's own block is replaced by a fresh
      // pending request from the sender, which also lifts the sender's block.
      case Relation::None:
      case Relation::Rejected:
      case Relation::BlockedByMe:
        break;
    }
    return answer_if_written(change_friendship(connection, seen, "pending", sender), done("İstek gönderildi."));
  });
}

// Only the responding player's name is resolved; the request is found by its row id.
JsonAnswer route_friends_respond(const std::string& name, std::uint64_t request_id, const std::string& action) {
  Players players = open_players({name}, kUserError);
  if (players.failure) return *players.failure;
  DbConnection& connection = *players.connection;
  const std::uint64_t me = players.ids[0];
  // Any action other than "accept" becomes "rejected"; the body overload admits only the two
  // words.
  const char* new_status = action == "accept" ? "accepted" : "rejected";
  return until_settled([&]() -> Attempt {
    auto row = find_friendship_by_id(connection, request_id);
    if (!row) return database_failure(row.error());
    if (!*row) return json_failure(404, "İstek bulunamadı.");
    const FriendshipRow& seen = **row;
    // The checks run in this order: the row must involve the responder, it must still be pending
    // (otherwise 200 "already handled"), and it must have been sent by the other player.
    if (!seen.involves(me)) return json_failure(403, kRefused);
    if (seen.status != "pending") return done("İstek zaten işlem görmüş.");
    if (seen.requested_by == me) return json_failure(400, "Kendi isteğini yanıtlayamazsın.");
    // The requester stays the same, so the row still records who asked; the success answer carries
    // no message.
    return answer_if_written(change_friendship(connection, seen, new_status, seen.requested_by),
                             JsonAnswer{200, {{"success", true}}});
  });
}

JsonAnswer route_friends_remove(const std::string& name, const std::string& friend_name) {
  Players players = open_players({name, friend_name}, kUserError);
  if (players.failure) return *players.failure;
  DbConnection& connection = *players.connection;
  const std::uint64_t me = players.ids[0];
  const UserPair pair = ordered_pair(me, players.ids[1]);
  // Built once and reused: a missing row also counts as removed, so repeating the call gives the
  // same answer.
  const JsonAnswer removed = done("Arkadaş silindi.");
  return until_settled([&]() -> Attempt {
    auto row = find_friendship(connection, pair);
    if (!row) return database_failure(row.error());
    if (!*row) return removed;
    // Removing the row would lift the other player's block.
    if (relation_seen_from(*row, me) == Relation::BlockedByOther) return json_failure(403, kRefused);
    // Any other relation is deleted, including the caller's own block, a pending request either
    // way, or a rejection. The delete matches the status and requester that were read, so a
    // concurrent change leads to a retry.
    return answer_if_written(delete_friendship(connection, **row), removed);
  });
}

// Blocking records the blocker in requested_by, which relation_seen_from reports as BlockedByMe
// for them and BlockedByOther for the other player.
JsonAnswer route_friends_block(const std::string& name, const std::string& blocked_name) {
  Players players = open_players({name, blocked_name}, kUserError);
  if (players.failure) return *players.failure;
  DbConnection& connection = *players.connection;
  const std::uint64_t me = players.ids[0];
  const UserPair pair = ordered_pair(me, players.ids[1]);
  const JsonAnswer blocked = done("Kullanıcı engellendi.");
  return until_settled([&]() -> Attempt {
    auto row = find_friendship(connection, pair);
    if (!row) return database_failure(row.error());
    // With no row yet, one is inserted already blocked; losing an insert race leads to a retry.
    if (!*row) return answer_if_written(insert_friendship(connection, pair, me, "blocked"), blocked);
    switch (relation_seen_from(*row, me)) {
      case Relation::BlockedByMe:
        // Already blocked by this player, so nothing is written.
        return blocked;
      // Blocking back would make the block ours, which we could then lift.
      case Relation::BlockedByOther:
        return json_failure(403, kRefused);
      default:
        // Friends, a pending request in either direction, or a rejected row all become a block set
        // by this player.
        return answer_if_written(change_friendship(connection, **row, "blocked", me), blocked);
    }
  });
}

// The ASCII case-insensitive check refuses the obvious self-request before any database work; the
// id comparison in the other overload catches the rest.
JsonAnswer route_friends_request(const Json& body) {
  auto from = body_user_name(body, "fromUsername");
  auto to = body_user_name(body, "toUsername");
  if (!from || !to) return json_failure(400, kMissingParameter);
  if (text::iequals_ascii(*from, *to)) return json_failure(400, "Kendine istek gönderemezsin.");
  return route_friends_request(*from, *to);
}

JsonAnswer route_friends_respond(const Json& body) {
  auto name = body_user_name(body, "username");
  if (!name) return json_failure(400, "Geçersiz kullanıcı adı.");
  // requestId must be a positive integer.
  auto request_id = body_positive_integer(body, "requestId");
  if (!request_id) return json_failure(400, "Geçersiz istek.");
  auto action = body_text(body, "action");
  // The action is compared exactly, so "Accept" is refused, and a missing action fails both
  // comparisons and also gives 400.
  if (action != "accept" && action != "reject") return json_failure(400, "Geçersiz işlem.");
  return route_friends_respond(*name, *request_id, *action);
}

JsonAnswer route_friends_remove(const Json& body) {
  // Remove and block take the same body fields, so both share acting_on_friend.
  return acting_on_friend(body, route_friends_remove);
}

JsonAnswer route_friends_block(const Json& body) {
  return acting_on_friend(body, route_friends_block);
}

}  // namespace server_api
