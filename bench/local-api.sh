#!/usr/bin/env bash
# The local API under load. A private MariaDB seeded with 100k players, 200k friendships, 1M messages and
# 100k survival profiles (bench/local-api-seed.sql), the launcher's local API server (bench_local-api) and
# wrk with 2 threads and 32 connections for BENCH_DURATION (30s) per route. For each route it prints
# requests per second, p50 and p99, the answers by status and wrk's socket errors, with the server's
# threads and RSS and the database's Threads_connected taken halfway through the run: first as is, then
# with the database stopped, then with the database back and 100 idle sockets held open.
# Usage: bench/local-api.sh BUILD_DIR
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$top/build}"
duration="${BENCH_DURATION:-30s}"
command -v wrk >/dev/null || { echo "local-api: wrk is missing (scripts/install-deps)" >&2; exit 1; }
# shellcheck source=../scripts/lib/mariadb.sh
source "$top/scripts/lib/mariadb.sh"

work="$(mktemp -d /tmp/zarno-bench-local-api.XXXXXX)"
server_pid=""
idle_pid=""
cleanup() {
  [ -n "$idle_pid" ] && kill "$idle_pid" 2>/dev/null || true
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  exec 3>&- 2>/dev/null || true
  "$top/scripts/start-test-db" stop "$work/db.env" || true
  rm -rf "$work"
}
trap cleanup EXIT

"$top/scripts/start-test-db" start "$work/db.env" >/dev/null
# shellcheck disable=SC1091
source "$work/db.env"
export HOME="$work/home"
mkdir -p "$HOME"
sql() { mariadb_admin "$ZARNO_TEST_DB_DIR" "$DB_NAME" "$@"; }

# The server creates the launcher's tables before it prints its port; the seed goes in after.
mkfifo "$work/stdin"
"$build/bench/bench_local-api" <"$work/stdin" >"$work/server.out" 2>"$work/server.err" &
server_pid=$!
exec 3>"$work/stdin"
for _ in $(seq 300); do
  grep -q '^port ' "$work/server.out" 2>/dev/null && break
  kill -0 "$server_pid" 2>/dev/null || { cat "$work/server.err" >&2; exit 1; }
  sleep 0.1
done
port="$(sed -n 's/^port //p' "$work/server.out")"
[ -n "$port" ] || { echo "local-api: the server did not start" >&2; exit 1; }

seed_start=$SECONDS
sed 's/^--.*//' "$top/tests/fixtures/statistics-tables.sql" | sql
sql <"$top/bench/local-api-seed.sql" >/dev/null
counts="$(sql -N -e "SELECT CONCAT((SELECT COUNT(*) FROM users), ' users, ', (SELECT COUNT(*) FROM friendships),
  ' friendships, ', (SELECT COUNT(*) FROM messages), ' messages, ', (SELECT COUNT(*) FROM survival_player_profiles),
  ' survival profiles')")"
echo "local-api: seeded $counts in $((SECONDS - seed_start)) s; wrk 2 threads, 32 connections, $duration per route"

player="oyuncu4242"
friend="oyuncu4243"
# name|method|target|body
routes=(
  "health|GET|/health|"
  "friends state|GET|/api/friends/state?username=$player|"
  "presence ping|POST|/api/presence/ping|{\"username\":\"$player\",\"status\":\"online\",\"activity\":\"menu\"}"
  "messages|GET|/api/friends/messages?username=$player&friendUsername=$friend|"
  "profile (cached)|GET|/api/survival/profile?username=$player|"
  "profile force=1|GET|/api/survival/profile?username=$player&force=1|"
  "leaderboards|GET|/api/survival/leaderboards?category=money&username=$player|"
)

threads_connected() {
  sql -N -e "SHOW GLOBAL STATUS LIKE 'Threads_connected'" 2>/dev/null | awk '{print $2}' || true
}

# run_routes SCENARIO: one wrk run per route, one table row each.
run_routes() {
  local scenario="$1" entry name method target body out sample result
  for entry in "${routes[@]}"; do
    IFS='|' read -r name method target body <<<"$entry"
    BENCH_METHOD="$method" BENCH_BODY="$body" wrk --threads 2 --connections 32 --duration "$duration" \
      --script "$top/bench/local-api.lua" "http://127.0.0.1:$port$target" >"$work/wrk.out" 2>&1 &
    local wrk_pid=$!
    sleep "$(( ${duration%s} / 2 ))"
    local threads rss db
    threads="$(awk '/^Threads:/ {print $2}' "/proc/$server_pid/status")"
    rss="$(awk '/^VmRSS:/ {printf "%.0f", $2 / 1024}' "/proc/$server_pid/status")"
    db="$(threads_connected)"
    wait "$wrk_pid" || true
    result="$(sed -n 's/^RESULT //p' "$work/wrk.out")"
    [ -n "$result" ] || result="- - - - wrk-failed"
    # shellcheck disable=SC2086
    set -- $result
    printf '%-16s %-18s %9s %8s %8s %6s %8s %4s %5s  %s\n' "$scenario" "$name" "$1" "$2" "$3" "$4" "$threads" \
      "${db:--}" "$rss" "$5"
  done
}

printf '%-16s %-18s %9s %8s %8s %6s %8s %4s %5s  %s\n' scenario route "req/s" "p50 ms" "p99 ms" errors \
  threads db "rss M" "answers (status x count)"
run_routes "database up"
"$top/scripts/start-test-db" halt "$work/db.env"
run_routes "database down"
"$top/scripts/start-test-db" resume "$work/db.env"
# shellcheck disable=SC1091
source "$work/db.env"
python3 "$top/bench/idle-sockets.py" "$port" 100 &
idle_pid=$!
sleep 1
run_routes "100 idle sockets"
