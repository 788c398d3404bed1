/*
 * Brings the launcher's MySQL database up to the shape the local API routes read and write, on one
 * pooled connection. Four statement lists run in a fixed order: the base tables, then columns that
 * older tables lack, then lookup keys, then the web site's columns and tables. Every statement may
 * fail without effect on the others. A statement that fails because its table, column or key
 * already exists is passed over and the next one still runs, so the whole check can run again on
 * any existing database.
 */
#include "server_api/db_helpers.h"
#include "server_api/schema.h"

#include <span>
#include <string_view>

#include "core/config.h"
#include "core/debug_log.h"

namespace server_api {

namespace {

// Joined by literal concatenation to each CREATE TABLE below, so every table gets InnoDB and
// utf8mb4 with the unicode_ci collation; it is undefined after the last list, so it stays local to
// these lists.
#define ZARNO_TABLE_OPTIONS " ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci"

// IF NOT EXISTS leaves a table that already exists as it is, even when it lacks columns shown
// here, which is why the later lists add columns and keys separately. The unique and primary keys
// hold the data's rules: one users row per name, one friendships row per (user_low_id,
// user_high_id), one presence row per user, one reaction per message, user and emoji, and one
// server_player_stats row per player and server_key. That table's updated_at is a BIGINT filled in
// by its writers, not a timestamp the database sets.
constexpr std::string_view kCreateTables[] = {
    "CREATE TABLE IF NOT EXISTS users ("
    " id INT UNSIGNED NOT NULL AUTO_INCREMENT,"
    " username VARCHAR(32) NOT NULL,"
    " created_at TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,"
    " PRIMARY KEY (id),"
    " UNIQUE KEY uq_users_username (username)"
    ")" ZARNO_TABLE_OPTIONS,

    "CREATE TABLE IF NOT EXISTS friendships ("
    " id BIGINT UNSIGNED NOT NULL AUTO_INCREMENT,"
    " user_low_id INT UNSIGNED NOT NULL,"
    " user_high_id INT UNSIGNED NOT NULL,"
    " requested_by_user_id INT UNSIGNED NOT NULL,"
    " status ENUM('pending','accepted','rejected','blocked') NOT NULL DEFAULT 'pending',"
    " created_at TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,"
    " updated_at TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP,"
    " PRIMARY KEY (id),"
    " UNIQUE KEY uq_friend_pair (user_low_id, user_high_id)"
    ")" ZARNO_TABLE_OPTIONS,

    "CREATE TABLE IF NOT EXISTS presence ("
    " user_id INT UNSIGNED NOT NULL,"
    " status ENUM('online','away','offline') NOT NULL DEFAULT 'offline',"
    " activity ENUM('menu','game','server') NOT NULL DEFAULT 'menu',"
    " server_name VARCHAR(100) NULL,"
    " last_seen TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,"
    " PRIMARY KEY (user_id)"
    ")" ZARNO_TABLE_OPTIONS,

    "CREATE TABLE IF NOT EXISTS messages ("
    " id BIGINT UNSIGNED NOT NULL AUTO_INCREMENT,"
    " sender_id INT UNSIGNED NOT NULL,"
    " receiver_id INT UNSIGNED NOT NULL,"
    " message_text TEXT NOT NULL,"
    " is_read TINYINT(1) UNSIGNED NOT NULL DEFAULT 0,"
    " created_at TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,"
    " PRIMARY KEY (id)"
    ")" ZARNO_TABLE_OPTIONS,

    "CREATE TABLE IF NOT EXISTS message_reactions ("
    " message_id BIGINT UNSIGNED NOT NULL,"
    " user_id INT UNSIGNED NOT NULL,"
    " emoji VARCHAR(16) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NOT NULL,"
    " created_at TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,"
    " PRIMARY KEY (message_id, user_id, emoji)"
    ")" ZARNO_TABLE_OPTIONS,

    "CREATE TABLE IF NOT EXISTS shoutbox_messages ("
    " id BIGINT UNSIGNED NOT NULL AUTO_INCREMENT,"
    " sender_id INT UNSIGNED NOT NULL,"
    " message_text TEXT NOT NULL,"
    " created_at TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,"
    " PRIMARY KEY (id)"
    ")" ZARNO_TABLE_OPTIONS,

    "CREATE TABLE IF NOT EXISTS news ("
    " id INT UNSIGNED NOT NULL AUTO_INCREMENT,"
    " title VARCHAR(100) NOT NULL,"
    " description TEXT NOT NULL,"
    " date_string VARCHAR(32) NOT NULL,"
    " created_at TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,"
    " PRIMARY KEY (id)"
    ")" ZARNO_TABLE_OPTIONS,

    "CREATE TABLE IF NOT EXISTS server_player_stats ("
    " username VARCHAR(32) NOT NULL,"
    " server_key VARCHAR(48) NOT NULL,"
    " server_name VARCHAR(64) NOT NULL DEFAULT '',"
    " category VARCHAR(32) NOT NULL DEFAULT 'survival',"
    " is_online TINYINT(1) NOT NULL DEFAULT 0,"
    " rank_display VARCHAR(96) NOT NULL DEFAULT 'Oyuncu',"
    " last_world VARCHAR(64) NOT NULL DEFAULT '',"
    " balance_money DOUBLE NOT NULL DEFAULT 0,"
    " secondary_currency DOUBLE NOT NULL DEFAULT 0,"
    " secondary_label VARCHAR(32) NOT NULL DEFAULT 'Kristal',"
    " level_value DOUBLE NOT NULL DEFAULT 0,"
    " level_label VARCHAR(48) NOT NULL DEFAULT 'Seviye',"
    " kills INT NOT NULL DEFAULT 0,"
    " deaths INT NOT NULL DEFAULT 0,"
    " playtime_minutes BIGINT NOT NULL DEFAULT 0,"
    " mob_kills BIGINT NOT NULL DEFAULT 0,"
    " blocks_broken BIGINT NOT NULL DEFAULT 0,"
    " blocks_placed BIGINT NOT NULL DEFAULT 0,"
    " extra_json TEXT NULL,"
    " updated_at BIGINT NOT NULL DEFAULT 0,"
    " PRIMARY KEY (username, server_key),"
    " KEY idx_sps_server (server_key, updated_at)"
    ")" ZARNO_TABLE_OPTIONS,
};

// Columns older copies of the tables lack (each fails harmlessly where the column exists) or define otherwise.
constexpr std::string_view kAddColumns[] = {
    "ALTER TABLE users ADD COLUMN password_hash VARCHAR(255) NULL AFTER username",
    "ALTER TABLE users ADD COLUMN email VARCHAR(255) NULL AFTER password_hash",
    "ALTER TABLE users ADD COLUMN role VARCHAR(64) NOT NULL DEFAULT 'Oyuncu' AFTER email",
    "ALTER TABLE messages ADD COLUMN is_read TINYINT(1) UNSIGNED NOT NULL DEFAULT 0",
    "ALTER TABLE presence ADD COLUMN activity ENUM('menu','game','server') NOT NULL DEFAULT 'menu'",
    "ALTER TABLE presence ADD COLUMN server_name VARCHAR(100) NULL",
    // The table's collation takes every emoji for the same letter: a second emoji would replace the first.
    "ALTER TABLE message_reactions MODIFY emoji VARCHAR(16) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NOT NULL",
};

// Keys the routes look rows up by, so no request reads a whole table: a friendship by either member (the pair
// key serves the lower one) or by the blocking player, messages by pair and by receiver, the shoutbox by time,
// an account by e-mail at sign-in. Tables made before these keys get them too.
constexpr std::string_view kAddKeys[] = {
    "CREATE INDEX IF NOT EXISTS idx_friend_high ON friendships (user_high_id)",
    "CREATE INDEX IF NOT EXISTS idx_friend_requester ON friendships (requested_by_user_id, status)",
    "CREATE INDEX IF NOT EXISTS idx_messages_pair ON messages (sender_id, receiver_id, created_at)",
    "CREATE INDEX IF NOT EXISTS idx_messages_receiver ON messages (receiver_id, is_read, created_at)",
    "CREATE INDEX IF NOT EXISTS idx_shoutbox_time ON shoutbox_messages (created_at)",
    "CREATE INDEX IF NOT EXISTS idx_users_email ON users (email)",
};

// What the network's web site adds to users and keeps beside it, which sign-in, web sign-on, the profiles,
// presence and music read: a database of our own (such as the private one of scripts/run) gets them too.
constexpr std::string_view kWebSiteSchema[] = {
    "ALTER TABLE users"
    " ADD COLUMN IF NOT EXISTS is_banned TINYINT(1) NOT NULL DEFAULT 0,"
    " ADD COLUMN IF NOT EXISTS credits DECIMAL(12,2) NOT NULL DEFAULT 0.00,"
    " ADD COLUMN IF NOT EXISTS last_ip VARCHAR(45) NULL,"
    " ADD COLUMN IF NOT EXISTS last_login DATETIME NULL,"
    " ADD COLUMN IF NOT EXISTS total_playtime_minutes BIGINT NOT NULL DEFAULT 0,"
    " ADD COLUMN IF NOT EXISTS coins BIGINT NOT NULL DEFAULT 0,"
    " ADD COLUMN IF NOT EXISTS role_expiry DATETIME NULL,"
    " ADD COLUMN IF NOT EXISTS is_hwid_banned TINYINT(1) NOT NULL DEFAULT 0,"
    " ADD COLUMN IF NOT EXISTS daily_reward_streak INT NOT NULL DEFAULT 0,"
    " ADD COLUMN IF NOT EXISTS profile_likes INT NOT NULL DEFAULT 0,"
    " ADD COLUMN IF NOT EXISTS profile_views INT NOT NULL DEFAULT 0",

    "CREATE TABLE IF NOT EXISTS launcher_logs ("
    " id BIGINT UNSIGNED NOT NULL AUTO_INCREMENT,"
    " user_id INT UNSIGNED NULL,"
    " username VARCHAR(32) NULL,"
    " ip_address VARCHAR(45) NULL,"
    " action VARCHAR(32) NOT NULL,"
    " details VARCHAR(255) NULL,"
    " created_at TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,"
    " PRIMARY KEY (id),"
    " KEY idx_launcher_logs_username (username, created_at)"
    ")" ZARNO_TABLE_OPTIONS,

    "CREATE TABLE IF NOT EXISTS login_codes ("
    " id INT UNSIGNED NOT NULL AUTO_INCREMENT,"
    " user_id INT UNSIGNED NOT NULL,"
    " username VARCHAR(32) NOT NULL,"
    " code VARCHAR(32) NOT NULL,"
    " used_at DATETIME NULL,"
    " expires_at DATETIME NOT NULL,"
    " PRIMARY KEY (id),"
    " KEY idx_login_codes_code (code)"
    ")" ZARNO_TABLE_OPTIONS,

    "CREATE TABLE IF NOT EXISTS launcher_music ("
    " id INT UNSIGNED NOT NULL AUTO_INCREMENT,"
    " title VARCHAR(255) NOT NULL,"
    " artist VARCHAR(255) NOT NULL DEFAULT '',"
    " url VARCHAR(1024) NOT NULL,"
    " is_active TINYINT(1) NOT NULL DEFAULT 1,"
    " PRIMARY KEY (id)"
    ")" ZARNO_TABLE_OPTIONS,
};

#undef ZARNO_TABLE_OPTIONS

// Runs each statement in the given order on the same connection and discards its result. A
// failure, such as adding a column that already exists, neither stops the remaining statements nor
// reaches the caller.
void run_ignoring_failures(DbConnection& connection, std::span<const std::string_view> statements) {
  for (std::string_view statement : statements) (void)connection.query(statement);
}

}  // namespace

// The lists run in this order because each needs the one before: the ALTERs need the tables, and
// the key on users(email) needs the email column that kAddColumns adds.
void init_database_schema() {
  auto pool = database::launcher_pool();
  // Without a pool the launcher database is not available: nothing is created and nothing is
  // logged.
  if (!pool) return;
  auto connection = (*pool)->get();
  // Likewise when the pool gives no connection.
  if (!connection) return;
  run_ignoring_failures(*connection, kCreateTables);
  run_ignoring_failures(*connection, kAddColumns);
  run_ignoring_failures(*connection, kAddKeys);
  // Runs last, once users exists; its IF NOT EXISTS clauses let this list run again on a database
  // that already has these columns and tables.
  run_ignoring_failures(*connection, kWebSiteSchema);
  // Written once a connection was obtained, whether or not any statement succeeded.
  debug_log::info("[Database] Embedded Friends/API schema check finished.");
}

}  // namespace server_api
