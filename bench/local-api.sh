#!/usr/bin/env bash
# The local API under load. A private MariaDB seeded with 100k players, 200k friendships, 1M messages and
# 100k survival profiles (bench/local-api-seed.sql), the launcher's local API server (bench_local-api)
# signed in as a seeded player with friends and messages (the account store a sign-in writes, in a
# private HOME), and wrk with 2 threads and 32 connections. Each route is warmed for BENCH_WARMUP (3s),
# then measured for BENCH_DURATION (30s) with a time-out longer than any answer. For each route it prints
# the rate of 200 answers, p50 and p99, socket errors and time-outs, the answers by status, the server's
# threads and RSS and the database's Threads_connected taken halfway through; beside it the floor: the
# database's own rate for the statements the route sent (bench_db-floor: the same statements, prepared
# once per connection as the launcher's connections keep them, the same number of connections) or, for "/health", a bare cpp-httplib server (bench_bare-http), and
# the ratio, and the server's CPU time per 200 answer. Then the same with the database stopped, and with it
# back and 100 idle sockets held open.
# The network's database runs on a server of its own: on a machine of 4 cores or more MariaDB gets the first
# half of the cores and everything else (our server, the bare server, wrk, the floor client) the other half,
# so a ratio compares the route with the database's rate on the same database cores instead of measuring how
# much CPU the two took from each other. BENCH_SHARED_CORES=1 lets them share every core.
# Usage: bench/local-api.sh BUILD_DIR
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$top/build}"
duration="${BENCH_DURATION:-30s}"
warmup="${BENCH_WARMUP:-3s}"
connections=32
cores="$(nproc)"
db_cores=""
client_cores=""
on_client_cores=()  # the prefix that runs a command on the cores that are not the database's
if [ "$cores" -ge 4 ] && [ -z "${BENCH_SHARED_CORES:-}" ]; then
  db_cores="0-$((cores / 2 - 1))"
  client_cores="$((cores / 2))-$((cores - 1))"
  on_client_cores=(taskset -c "$client_cores")
fi
command -v wrk >/dev/null || { echo "local-api: wrk is missing (scripts/install-deps)" >&2; exit 1; }
# shellcheck source=../scripts/lib/mariadb.sh
source "$top/scripts/lib/mariadb.sh"

work="$(mktemp -d /tmp/zarno-bench-local-api.XXXXXX)"
server_pid=""
bare_pid=""
idle_pid=""
cleanup() {
  [ -n "$idle_pid" ] && kill "$idle_pid" 2>/dev/null || true
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  [ -n "$bare_pid" ] && kill "$bare_pid" 2>/dev/null || true
  exec 3>&- 4>&- 2>/dev/null || true
  "$top/scripts/start-test-db" stop "$work/db.env" || true
  rm -rf "$work"
}
trap cleanup EXIT

# pin_database: moves every thread of the running MariaDB onto its cores.
pin_database() {
  # shellcheck disable=SC1091
  source "$work/db.env"
  [ -z "$db_cores" ] || taskset -a -p -c "$db_cores" "$ZARNO_TEST_DB_PID" >/dev/null
}

"$top/scripts/start-test-db" start "$work/db.env" >/dev/null
pin_database
export HOME="$work/home"
unset APPDATA USERPROFILE
mkdir -p "$HOME/.morvadi"
sql() { mariadb_admin "$ZARNO_TEST_DB_DIR" "$DB_NAME" "$@"; }

player="oyuncu4242"
friend="oyuncu4243"
# Signed in as the page's sign-in leaves it: the player is the active account, online with a session token.
cat >"$HOME/.morvadi/saved-accounts.json" <<JSON
{"accounts": [{"credits": "0", "isOffline": false, "token": "bench-session-token", "username": "$player"}],
 "activeUsername": "$player"}
JSON
chmod 600 "$HOME/.morvadi/saved-accounts.json"

# wait_port OUTPUT_FILE PID: the port a server printed as "port N".
wait_port() {
  for _ in $(seq 300); do
    grep -q '^port ' "$1" 2>/dev/null && break
    kill -0 "$2" 2>/dev/null || return 1
    sleep 0.1
  done
  sed -n 's/^port //p' "$1"
}

# The server creates the launcher's tables before it prints its port; the seed goes in after.
mkfifo "$work/stdin"
"${on_client_cores[@]}" "$build/bench/bench_local-api" <"$work/stdin" >"$work/server.out" 2>"$work/server.err" &
server_pid=$!
exec 3>"$work/stdin"
port="$(wait_port "$work/server.out" "$server_pid")" || true
[ -n "$port" ] || { cat "$work/server.err" >&2; echo "local-api: the server did not start" >&2; exit 1; }

curl -s "http://127.0.0.1:$port/health" >"$work/health.json"
mkfifo "$work/bare-stdin"
"${on_client_cores[@]}" "$build/bench/bench_bare-http" "$work/health.json" <"$work/bare-stdin" >"$work/bare.out" 2>"$work/bare.err" &
bare_pid=$!
exec 4>"$work/bare-stdin"
bare_port="$(wait_port "$work/bare.out" "$bare_pid")" || true
[ -n "$bare_port" ] || { cat "$work/bare.err" >&2; echo "local-api: the bare server did not start" >&2; exit 1; }

seed_start=$SECONDS
sed 's/^--.*//' "$top/tests/fixtures/statistics-tables.sql" | sql
sql <"$top/bench/local-api-seed.sql" >/dev/null
counts="$(sql -N -e "SELECT CONCAT((SELECT COUNT(*) FROM users), ' users, ', (SELECT COUNT(*) FROM friendships),
  ' friendships, ', (SELECT COUNT(*) FROM messages), ' messages, ', (SELECT COUNT(*) FROM survival_player_profiles),
  ' survival profiles')")"
echo "local-api: seeded $counts in $((SECONDS - seed_start)) s; wrk 2 threads, $connections connections," \
  "$warmup warm-up and $duration per route; cores: database ${db_cores:-all}, the rest ${client_cores:-all};" \
  "load: $(cut -d' ' -f1-3 /proc/loadavg)"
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

# wrk_route METHOD BODY URL DURATION: wrk's RESULT line (see bench/local-api.lua) in $work/wrk.out.
wrk_route() {
  BENCH_METHOD="$1" BENCH_BODY="$2" "${on_client_cores[@]}" wrk --threads 2 --connections "$connections" --duration "$4" --timeout 60s \
    --script "$top/bench/local-api.lua" "$3" >"$work/wrk.out" 2>&1
}

# send_once METHOD BODY URL: one request, its answer dropped.
send_once() {
  if [ "$1" = POST ]; then
    curl -s -o /dev/null -H 'Content-Type: application/json' -d "$2" "$3"
  else
    curl -s -o /dev/null "$3"
  fi
}

# route_statements METHOD BODY TARGET: the statements one request of the route sends to the database, one a
# line, as the database's general log saw them. A second server of our own answers it twice and the log
# keeps the second request: the database writes a statement's values into its log only when the statement
# was prepared with the log on, and the measured server's connections keep the statements they prepared.
route_statements() {
  rm -f "$work/capture-stdin"
  mkfifo "$work/capture-stdin"
  "${on_client_cores[@]}" "$build/bench/bench_local-api" <"$work/capture-stdin" >"$work/capture.out" 2>"$work/capture.err" &
  local capture_pid=$! capture_port
  exec 5>"$work/capture-stdin"
  capture_port="$(wait_port "$work/capture.out" "$capture_pid")" || true
  if [ -n "$capture_port" ]; then
    sql -e "SET GLOBAL log_output = 'TABLE'; SET GLOBAL general_log = 1"
    send_once "$1" "$2" "http://127.0.0.1:$capture_port$3"
    sql -e "SET GLOBAL general_log = 0; TRUNCATE mysql.general_log; SET GLOBAL general_log = 1"
    send_once "$1" "$2" "http://127.0.0.1:$capture_port$3"
    sql -e "SET GLOBAL general_log = 0"
  fi
  exec 5>&-
  wait "$capture_pid" || true
  [ -n "$capture_port" ] || return 0
  sql -N -r -e "SELECT REPLACE(REPLACE(CONVERT(argument USING utf8mb4), '\n', ' '), '\r', ' ') FROM mysql.general_log
    WHERE command_type IN ('Execute', 'Query') AND user_host NOT LIKE 'root%' ORDER BY event_time"
}

# floor_rate NAME METHOD BODY TARGET: the database's own rate for the route's statements, or the bare server's
# rate for "/health"; "-" for a route that sends none (answered from memory).
floor_rate() {
  if [ "$1" = health ]; then
    wrk_route GET "" "http://127.0.0.1:$bare_port/health" "$warmup" || true
    wrk_route GET "" "http://127.0.0.1:$bare_port/health" "$duration" || true
    echo "$(sed -n 's/^RESULT \([0-9]*\) .*/\1/p' "$work/wrk.out") -"
    return
  fi
  route_statements "$2" "$3" "$4" >"$work/statements.sql"
  if [ ! -s "$work/statements.sql" ]; then echo -; return; fi
  "${on_client_cores[@]}" "$build/bench/bench_db-floor" "$work/statements.sql" "$connections" "${duration%s}" >"$work/floor.out" || true
  sed -n 's/^direct \([0-9]*\) reused \([0-9]*\)$/\2 \1/p' "$work/floor.out"
}

# run_routes SCENARIO [floor]: one wrk run per route after a warm-up, one table row each; with "floor" the
# route's floor and the ratio too.
run_routes() {
  local scenario="$1" with_floor="${2:-}" entry name method target body result floor ratio
  for entry in "${routes[@]}"; do
    IFS='|' read -r name method target body <<<"$entry"
    local url="http://127.0.0.1:$port$target"
    wrk_route "$method" "$body" "$url" "$warmup" || true
    local cpu_before cpu_after
    cpu_before="$(cpu_ticks "$server_pid")"
    wrk_route "$method" "$body" "$url" "$duration" &
    local wrk_pid=$!
    sleep "$(( ${duration%s} / 2 ))"
    local threads rss db
    threads="$(awk '/^Threads:/ {print $2}' "/proc/$server_pid/status")"
    rss="$(awk '/^VmRSS:/ {printf "%.0f", $2 / 1024}' "/proc/$server_pid/status")"
    db="$(threads_connected)"
    wait "$wrk_pid" || true
    cpu_after="$(cpu_ticks "$server_pid")"
    result="$(sed -n 's/^RESULT //p' "$work/wrk.out")"
    [ -n "$result" ] || result="- - - - - wrk-failed"
    floor="- -"
    if [ -n "$with_floor" ]; then
      floor="$(floor_rate "$name" "$method" "$body" "$target")"
      [ -n "$floor" ] || floor="failed -"
    fi
    local direct
    read -r floor direct <<<"$floor"
    ratio="$(ratio_of "$(cut -d' ' -f1 <<<"$result")" "$floor")"
    # shellcheck disable=SC2086
    set -- $result
    local cpu
    cpu="$(cpu_per_answer "$((cpu_after - cpu_before))" "$1")"
    printf '%-16s %-18s %9s %8s %8s %6s %8s %9s %6s %9s %7s %8s %4s %5s  %s\n' "$scenario" "$name" "$1" "$2" "$3" "$4" \
      "$5" "$floor" "$ratio" "${direct:--}" "$cpu" "$threads" "${db:--}" "$rss" "$6"
  done
}

# cpu_ticks PID: the process's user and system CPU time so far, in clock ticks.
cpu_ticks() {
  awk '{print $14 + $15}' "/proc/$1/stat"
}

# cpu_per_answer TICKS RATE: the server's CPU microseconds per 200 answer over the measured run, or "-".
cpu_per_answer() {
  if [[ "$2" =~ ^[0-9]+$ ]] && [ "$2" -gt 0 ]; then
    awk -v t="$1" -v hz="$(getconf CLK_TCK)" -v r="$2" -v d="${duration%s}" 'BEGIN {printf "%.0f", t / hz * 1e6 / (r * d)}'
  else
    echo -
  fi
}

# ratio_of RATE FLOOR: RATE / FLOOR with two decimals, or "-".
ratio_of() {
  if [[ "$2" =~ ^[0-9]+$ ]] && [ "$2" -gt 0 ]; then awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; else echo -; fi
}

# floor/s: the statements sent as the launcher sends them (each prepared once per connection and executed
# again) or the bare server; direct/s: the same statements prepared, executed and closed every time; cpu us:
# the server's CPU time per 200 answer.
printf '%-16s %-18s %9s %8s %8s %6s %8s %9s %6s %9s %7s %8s %4s %5s  %s\n' scenario route "200/s" "p50 ms" "p99 ms" errors \
  timeouts "floor/s" ratio "direct/s" "cpu us" threads db "rss M" "answers (status x count)"
run_routes "database up" floor
"$top/scripts/start-test-db" halt "$work/db.env"
run_routes "database down"
"$top/scripts/start-test-db" resume "$work/db.env"
pin_database
"${on_client_cores[@]}" python3 "$top/bench/idle-sockets.py" "$port" 100 &
idle_pid=$!
sleep 1
run_routes "100 idle sockets"
