#!/usr/bin/env bash
# The local API under wrk: 32 connections on loopback against /health and the database route
# /api/news (a private MariaDB); prints requests per second and the 99th percentile latency.
# Usage: bench/local-api.sh BUILD_DIR
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$top/build}"
command -v wrk >/dev/null || { echo "local-api: wrk is missing (scripts/install-deps)" >&2; exit 1; }

work="$(mktemp -d /tmp/zarno-bench-local-api.XXXXXX)"
server_pid=""
cleanup() {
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

mkfifo "$work/stdin"
"$build/bench/bench_local-api" <"$work/stdin" >"$work/server.out" 2>"$work/server.err" &
server_pid=$!
exec 3>"$work/stdin"
for _ in $(seq 100); do
  grep -q '^port ' "$work/server.out" 2>/dev/null && break
  kill -0 "$server_pid" 2>/dev/null || { cat "$work/server.err" >&2; exit 1; }
  sleep 0.1
done
port="$(sed -n 's/^port //p' "$work/server.out")"
[ -n "$port" ] || { echo "local-api: the server did not start" >&2; exit 1; }

for path in /health /api/news; do
  out="$(wrk --threads 4 --connections 32 --duration 10s --latency "http://127.0.0.1:$port$path")"
  rps="$(awk '/^Requests\/sec:/ {print $2}' <<<"$out")"
  p99="$(awk '$1 == "99%" {print $2}' <<<"$out")"
  errors="$(awk '/Non-2xx|Socket errors/' <<<"$out")"
  printf 'local-api %-10s %10s requests/s   p99 %s\n' "$path" "$rps" "$p99"
  [ -z "$errors" ] || echo "  $errors"
done
