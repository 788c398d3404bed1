/*
 * Maps friendships rows to FriendshipRow and back through parameterised statements. Reads return
 * at most one row through first_row. change_friendship and delete_friendship repeat the id, status
 * and requester that were read earlier in their WHERE clause, so changed_one_row reports false
 * when another request changed the row in between. relation_seen_from turns a row into the
 * relation as one player sees it, and relation_between and is_blocked combine a read with it.
 */
#include "server_api/friendship_store.h"

#include <algorithm>

#include "server_api/db_helpers.h"

namespace server_api {

namespace {

// The column order fixes the indexes first_row reads: 0 is the id, 1 the status, 2 and 3 the pair,
// and 4 the requester.
const char* const kColumns = "SELECT id, status, user_low_id, user_high_id, requested_by_user_id FROM friendships ";

// Ids are read as signed 64-bit values and converted to unsigned.
std::uint64_t row_u64(const DbRow& row, std::size_t column) { return static_cast<std::uint64_t>(row_i64(row, column)); }

Result<std::optional<FriendshipRow>> first_row(Result<DbResult> found) {
  if (!found) return found.take_error();
  // No matching row is a success with an empty optional, which is distinct from a database error.
  if (found->rows.empty()) return std::optional<FriendshipRow>();
  const DbRow& row = found->rows[0];
  return std::optional<FriendshipRow>(
      FriendshipRow{row_u64(row, 0), row_str(row, 1), {row_u64(row, 2), row_u64(row, 3)}, row_u64(row, 4)});
}

Result<bool> changed_one_row(Result<DbResult> written) {
  if (!written) return written.take_error();
  // Exactly one affected row counts as written; zero means the condition no longer matched.
  return written->affected_rows == 1;
}

}  // namespace

// For example, (9, 3) and (3, 9) both give {3, 9}.
UserPair ordered_pair(std::uint64_t a, std::uint64_t b) { return {std::min(a, b), std::max(a, b)}; }

Relation relation_seen_from(const std::optional<FriendshipRow>& row, std::uint64_t me) {
  if (!row) return Relation::None;
  // The requester decides the direction only for pending and blocked rows; an accepted row is
  // Friends for both players.
  bool mine = row->requested_by == me;
  if (row->status == "pending") return mine ? Relation::RequestedByMe : Relation::RequestedByOther;
  if (row->status == "accepted") return Relation::Friends;
  if (row->status == "blocked") return mine ? Relation::BlockedByMe : Relation::BlockedByOther;
  // Any status not tested above falls through to Rejected.
  return Relation::Rejected;
}

Result<std::optional<FriendshipRow>> find_friendship(DbConnection& connection, UserPair pair) {
  return first_row(
      connection.execute(std::string(kColumns) + "WHERE user_low_id = ? AND user_high_id = ?", {pair.low, pair.high}));
}

Result<std::optional<FriendshipRow>> find_friendship_by_id(DbConnection& connection, std::uint64_t id) {
  return first_row(connection.execute(std::string(kColumns) + "WHERE id = ?", {id}));
}

Result<Relation> relation_between(DbConnection& connection, std::uint64_t me, std::uint64_t other) {
  auto row = find_friendship(connection, ordered_pair(me, other));
  if (!row) return row.take_error();
  return relation_seen_from(*row, me);
}

Result<bool> is_blocked(DbConnection& connection, std::uint64_t a, std::uint64_t b) {
  auto relation = relation_between(connection, a, b);
  if (!relation) return relation.take_error();
  return *relation == Relation::BlockedByMe || *relation == Relation::BlockedByOther;
}

Result<bool> insert_friendship(DbConnection& connection, UserPair pair, std::uint64_t requested_by,
                               std::string_view status) {
  // IGNORE: a row another request inserted first for the pair leaves this one without effect.
  return changed_one_row(connection.execute(
      "INSERT IGNORE INTO friendships (user_low_id, user_high_id, requested_by_user_id, status) VALUES (?, ?, ?, ?)",
      {pair.low, pair.high, requested_by, status}));
}

Result<bool> change_friendship(DbConnection& connection, const FriendshipRow& seen, std::string_view status,
                               std::uint64_t requested_by) {
  // updated_at is set by the database clock, and the WHERE part compares against the values in
  // seen, not the new ones.
  return changed_one_row(connection.execute(
      "UPDATE friendships SET status = ?, requested_by_user_id = ?, updated_at = NOW() "
      "WHERE id = ? AND status = ? AND requested_by_user_id = ?",
      {status, requested_by, seen.id, seen.status, seen.requested_by}));
}

Result<bool> delete_friendship(DbConnection& connection, const FriendshipRow& seen) {
  return changed_one_row(connection.execute("DELETE FROM friendships WHERE id = ? AND status = ? AND requested_by_user_id = ?",
                                            {seen.id, seen.status, seen.requested_by}));
}

}  // namespace server_api
