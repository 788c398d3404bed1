-- The local API benchmark's database: 100k players with their web columns and survival profiles, 200k
-- friendships, 1M direct messages and a presence row each. Generated inside the server from MariaDB's
-- sequence tables (seq_1_to_N), so nothing goes over the wire row by row. Run after the launcher's schema
-- and tests/fixtures/statistics-tables.sql.

SET SESSION unique_checks = 0;

INSERT INTO users (id, username, role, credits, total_playtime_minutes, coins, daily_reward_streak)
SELECT seq, CONCAT('oyuncu', seq), IF(seq % 50 = 0, 'VIP', 'Oyuncu'), (seq % 1000) / 4, seq % 5000, seq % 300, seq % 7
FROM seq_1_to_100000;

-- Each player befriends the next two (wrapping round): 200k distinct pairs, one in ten still pending.
INSERT INTO friendships (user_low_id, user_high_id, requested_by_user_id, status)
SELECT LEAST(u.seq, (u.seq + s.seq - 1) % 100000 + 1), GREATEST(u.seq, (u.seq + s.seq - 1) % 100000 + 1), u.seq,
       IF((u.seq + s.seq) % 10 = 0, 'pending', 'accepted')
FROM seq_1_to_100000 u CROSS JOIN seq_1_to_2 s;

INSERT INTO messages (sender_id, receiver_id, message_text, is_read, created_at)
SELECT seq % 100000 + 1, (seq % 100000 + 1) % 100000 + 1, CONCAT('Selam, bu ', seq, '. mesaj.'), seq % 3 <> 0,
       NOW() - INTERVAL seq SECOND
FROM seq_1_to_1000000;

INSERT INTO presence (user_id, status, activity, server_name, last_seen)
SELECT seq, IF(seq % 4 = 0, 'away', 'online'), IF(seq % 3 = 0, 'server', 'menu'), NULL, NOW() - INTERVAL seq SECOND
FROM seq_1_to_100000;

INSERT INTO survival_player_profiles (uuid, username, server_id, rank_display, last_world, balance_money,
  balance_shards, survival_level, skills_json, pvp_kills, pvp_deaths, duel_seasonal_elo, playtime_minutes,
  blocks_broken, updated_at)
SELECT CONCAT('00000000-0000-0000-0000-', LPAD(seq, 12, '0')), CONCAT('oyuncu', seq), 'survival-1', 'Oyuncu', 'world',
       (seq * 7919) % 1000000 / 10, seq % 500, seq % 100, '{"mining": 3, "farming": 5}', (seq * 31) % 700,
       (seq * 17) % 500, 800 + (seq * 13) % 1400, (seq * 101) % 90000, (seq * 997) % 2000000, 1797210000000
FROM seq_1_to_100000;

INSERT INTO survival_leaderboards (category, rank_pos, entry_name, owner_name, raw_value, formatted_value, updated_at)
SELECT c.category, r.seq, CONCAT('oyuncu', r.seq * 11), NULL, 1000000 - r.seq * 1000, CONCAT(1000 - r.seq, 'k'),
       1797210000000
FROM seq_1_to_10 r
CROSS JOIN (SELECT 'money' AS category UNION ALL SELECT 'playtime' UNION ALL SELECT 'player_kills') c;

ANALYZE TABLE users, friendships, messages, presence, survival_player_profiles;
