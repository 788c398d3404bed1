// The friendships table: one row per unordered pair of players (user_low_id, user_high_id), with its
// status and the player who sent the request or set the block. Reads, the relation of two players,
// and writes that only succeed on the state they were decided on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "server_api/db_helpers.h"

namespace server_api {

struct UserPair {
  std::uint64_t low = 0;
  std::uint64_t high = 0;
};

// The pair's key: the smaller id first (equal ids for a player and themselves).
UserPair ordered_pair(std::uint64_t a, std::uint64_t b);

struct FriendshipRow {
  std::uint64_t id = 0;
  std::string status;  // "pending", "accepted", "rejected", "blocked"; "" when NULL
  UserPair pair;
  std::uint64_t requested_by = 0;  // who sent the request, or who blocked

  bool involves(std::uint64_t user) const { return pair.low == user || pair.high == user; }
};

// The relation of two players as one of them sees it.
enum class Relation : std::uint8_t {
  None,
  RequestedByMe,
  RequestedByOther,
  Friends,
  Rejected,  // also a status this code does not know: a new request may replace it
  BlockedByMe,
  BlockedByOther,
};

Relation relation_seen_from(const std::optional<FriendshipRow>& row, std::uint64_t me);

Result<std::optional<FriendshipRow>> find_friendship(DbConnection& connection, UserPair pair);
Result<std::optional<FriendshipRow>> find_friendship_by_id(DbConnection& connection, std::uint64_t id);
Result<Relation> relation_between(DbConnection& connection, std::uint64_t me, std::uint64_t other);
// True when either player blocked the other.
Result<bool> is_blocked(DbConnection& connection, std::uint64_t a, std::uint64_t b);

// Writes made on a state read before: each gives false, changing nothing, when another request changed
// that state first (the row appeared, changed or went), so the caller reads again and decides anew.
Result<bool> insert_friendship(DbConnection& connection, UserPair pair, std::uint64_t requested_by,
                               std::string_view status);
Result<bool> change_friendship(DbConnection& connection, const FriendshipRow& seen, std::string_view status,
                               std::uint64_t requested_by);
Result<bool> delete_friendship(DbConnection& connection, const FriendshipRow& seen);

}  // namespace server_api
