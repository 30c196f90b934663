#!/usr/bin/env bash
# A private MariaDB server on loopback, with its data in a folder of its own.
#   scripts/mariadb.sh start DIR [PORT]   prints VANTOREL_TEST_DB_* assignments for a client
#   scripts/mariadb.sh stop DIR
#   scripts/mariadb.sh watch DIR &       run by a script that started the server: stops it when
#                                        that script ends, however it ends (SIGKILL included)
# Idempotent: start on a running server prints its settings again; stop on a stopped one is quiet.
set -euo pipefail

usage="usage: mariadb.sh start|stop|watch DIR [PORT]"
cmd=${1:?$usage}
dir=${2:?$usage}
case "$cmd" in start|stop|watch|watching) ;; *) echo "$usage" >&2; exit 2 ;; esac
# Only a start makes the folder: a stop after its caller removed it must not bring it back.
[ "$cmd" = start ] && mkdir -p "$dir"
[ -d "$dir" ] || exit 0
dir=$(cd "$dir" && pwd)
sock="$dir/mysqld.sock"
pidfile="$dir/mysqld.pid"
portfile="$dir/port"

find_bin() {
  for b in "$@"; do
    if command -v "$b" >/dev/null 2>&1; then command -v "$b"; return; fi
    for d in /usr/sbin /usr/bin; do [ -x "$d/$b" ] && { echo "$d/$b"; return; }; done
  done
  echo "mariadb.sh: none of $* found (run scripts/deps.sh)" >&2
  exit 1
}

running() {
  [ -f "$pidfile" ] && kill -0 "$(cat "$pidfile" 2>/dev/null)" 2>/dev/null
}

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}

print_env() {
  echo "VANTOREL_TEST_DB_HOST=127.0.0.1"
  echo "VANTOREL_TEST_DB_PORT=$(cat "$portfile")"
  echo "VANTOREL_TEST_DB_USER=root"
  echo "VANTOREL_TEST_DB_PASSWORD="
}

stop_server() {
  if running; then
    pid=$(cat "$pidfile")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  fi
}

case "$cmd" in
start)
  if running; then print_env; exit 0; fi
  port=${3:-$(free_port)}
  mysqld=$(find_bin mariadbd mysqld)
  install_db=$(find_bin mariadb-install-db mysql_install_db)
  user_opt=()
  [ "$(id -u)" -eq 0 ] && user_opt=(--user=root)
  if [ ! -d "$dir/data/mysql" ]; then
    "$install_db" --no-defaults "${user_opt[@]}" --datadir="$dir/data" --auth-root-authentication-method=normal \
      --skip-test-db >"$dir/install.log" 2>&1 || { cat "$dir/install.log" >&2; exit 1; }
  fi
  echo "$port" >"$portfile"
  "$mysqld" --no-defaults "${user_opt[@]}" --datadir="$dir/data" --socket="$sock" --pid-file="$pidfile" \
    --bind-address=127.0.0.1 --port="$port" --skip-name-resolve --innodb-buffer-pool-size=64M \
    --innodb-flush-log-at-trx-commit=2 --character-set-server=utf8mb4 \
    --collation-server=utf8mb4_general_ci --log-error="$dir/error.log" >/dev/null 2>&1 &
  client=$(find_bin mariadb-admin mysqladmin)
  for _ in $(seq 1 300); do
    if "$client" --no-defaults --protocol=tcp -h127.0.0.1 -P"$port" -uroot ping >/dev/null 2>&1; then
      print_env
      exit 0
    fi
    sleep 0.1
  done
  echo "mariadb.sh: server did not answer; see $dir/error.log" >&2
  tail -n 20 "$dir/error.log" >&2 || true
  exit 1
  ;;
stop)
  stop_server
  exit 0
  ;;
watch)
  # The system sends the watcher SIGTERM when its parent, the caller, ends.
  exec setpriv --pdeathsig TERM -- bash "$0" watching "$dir" "$PPID"
  ;;
watching)
  sleeper=
  trap '[ -z "$sleeper" ] || kill "$sleeper" 2>/dev/null; stop_server; exit 0' TERM
  # The caller may have ended before the signal was asked for.
  if [ "$PPID" != "${3:-}" ]; then stop_server; exit 0; fi
  while :; do
    # The sleeper goes with the watcher however the watcher ends: a SIGKILL runs no trap.
    setpriv --pdeathsig KILL -- sleep 86400 &
    sleeper=$!
    wait "$sleeper" || true
  done
  ;;
esac
