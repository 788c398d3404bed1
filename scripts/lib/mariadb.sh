# shellcheck shell=bash
# Private MariaDB servers of scripts/run and the tests, sourced by both. A server lives in one folder:
# data/, mysqld.sock, mysqld.pid and error.log.

mariadb_server_program() {
  local program
  program="$(command -v mariadbd || echo /usr/sbin/mariadbd)"
  [ -x "$program" ] || { echo "mariadbd not found (install mariadb-server)" >&2; return 1; }
  echo "$program"
}

# Options that make mariadbd run as root when we are root (it refuses otherwise).
mariadb_user_option() {
  if [ "$(id -u)" -eq 0 ]; then echo --user=root; fi
}

# mariadb_init_datadir FOLDER: the system tables in FOLDER/data. Only our own system user may administer
# the server, over the socket; there is no password-less account.
mariadb_init_datadir() {
  local folder="$1"
  # shellcheck disable=SC2046
  mariadb-install-db --no-defaults --datadir="$folder/data" --auth-root-authentication-method=socket \
    --auth-root-socket-user="$(id -un)" $(mariadb_user_option) --skip-test-db >"$folder/install.log" 2>&1 || {
    echo "mariadb-install-db failed:" >&2; tail -20 "$folder/install.log" >&2; return 1; }
}

# mariadb_launch FOLDER PORT [OPTION...]: starts mariadbd on 127.0.0.1:PORT in its own session (so it
# outlives the caller) and prints its process id. UTC and utf8mb4 by default.
mariadb_launch() {
  local folder="$1" port="$2" program
  shift 2
  program="$(mariadb_server_program)" || return 1
  # shellcheck disable=SC2046
  setsid "$program" --no-defaults --datadir="$folder/data" --socket="$folder/mysqld.sock" \
    --pid-file="$folder/mysqld.pid" --port="$port" --bind-address=127.0.0.1 --skip-name-resolve \
    --default-time-zone=+00:00 --skip-log-bin --character-set-server=utf8mb4 \
    --collation-server=utf8mb4_unicode_ci --innodb-buffer-pool-size=64M --log-error="$folder/error.log" \
    $(mariadb_user_option) "$@" </dev/null >/dev/null 2>&1 &
  echo $!
}

# mariadb_admin FOLDER [CLIENT OPTION...]: the client as the administrator, over the folder's socket.
mariadb_admin() {
  local folder="$1"
  shift
  mariadb --no-defaults --socket="$folder/mysqld.sock" -u"$(id -un)" "$@"
}

# mariadb_wait_ready FOLDER PID: waits until the server answers (about 30 s at most).
mariadb_wait_ready() {
  local folder="$1" pid="$2"
  for _ in $(seq 150); do
    if mariadb_admin "$folder" -e 'SELECT 1' >/dev/null 2>&1; then return 0; fi
    kill -0 "$pid" 2>/dev/null || { echo "mariadbd exited:" >&2; tail -20 "$folder/error.log" >&2; return 1; }
    sleep 0.2
  done
  echo "mariadbd did not answer in time" >&2
  return 1
}

# mariadb_stop PID: asks the server to stop, and ends it after 5 s.
mariadb_stop() {
  local pid="$1"
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.1; done
  kill -9 "$pid" 2>/dev/null || true
}

# A free TCP port on 127.0.0.1.
mariadb_free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

# mariadb_port_free PORT: whether nothing listens on 127.0.0.1:PORT.
mariadb_port_free() {
  python3 -c 'import socket,sys; s=socket.socket(); s.bind(("127.0.0.1",int(sys.argv[1])))' "$1" 2>/dev/null
}
