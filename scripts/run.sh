#!/usr/bin/env bash
# Builds and starts the program. Without VANTOREL_DB_HOST it first starts a local demo server
# (MariaDB with its data in .demo/; the demo database is rebuilt with the demo rows on every start)
# and points the program at it.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${VANTOREL_BUILD_DIR:-$here/build}

bash "$here/scripts/deps.sh"
bash "$here/scripts/configure.sh" "$build"
cmake --build "$build" --target vantorel vantorel_sim vantorel_demoplan

with_this_script=()
if [ -z "${VANTOREL_DB_HOST:-}" ]; then
  demo="$here/.demo"
  mkdir -p "$demo"
  # Everything the demo writes stays in .demo/, whatever runs under it.
  while IFS='=' read -r name value; do
    export "$name=$value"
  done < <(bash "$here/scripts/demo-env.sh" "$demo")
  while IFS='=' read -r name value; do
    declare "$name=$value"
  done < <(bash "$here/scripts/mariadb.sh" start "$demo/db" "${VANTOREL_DEMO_DB_PORT:-}")
  # Everything the demo starts stops when the program ends; a helper that has already ended must
  # not keep the server running (errexit would end the handler at its first failing command).
  # Should this script itself be killed, the system ends each of them, the program too: each is
  # started with a parent-death signal.
  with_this_script=(setpriv --pdeathsig TERM --)
  bash "$here/scripts/mariadb.sh" watch "$demo/db" &
  demo_pids=($!)
  stop_demo() {
    kill "${demo_pids[@]}" 2>/dev/null || true
    wait "${demo_pids[@]}" 2>/dev/null || true
    bash "$here/scripts/mariadb.sh" stop "$demo/db"
  }
  trap stop_demo EXIT
  trap 'exit 130' INT TERM
  export VANTOREL_TEST_DB_HOST VANTOREL_TEST_DB_PORT VANTOREL_TEST_DB_USER VANTOREL_TEST_DB_PASSWORD
  bash "$here/scripts/demo-db.sh" vantorel_demo
  export VANTOREL_DB_HOST="$VANTOREL_TEST_DB_HOST" VANTOREL_DB_PORT="$VANTOREL_TEST_DB_PORT"
  export VANTOREL_DB_NAME=vantorel_demo VANTOREL_DB_USER="$VANTOREL_TEST_DB_USER"
  export VANTOREL_DB_PASSWORD="$VANTOREL_TEST_DB_PASSWORD"
  # The simulator plays the three demo controllers until the program ends, and one more that is
  # not registered yet on its USB link (a pty), its access point and its Wi-Fi module's upload
  # ports; its first line says where.
  "${with_this_script[@]}" "$build/tools/sim/vantorel_sim" --host "$VANTOREL_DB_HOST" --port "$VANTOREL_DB_PORT" \
    --database "$VANTOREL_DB_NAME" --user "$VANTOREL_DB_USER" --password-env VANTOREL_DB_PASSWORD \
    --login demo0001 --login demo0002 --login demo0003 --expansion-login demo0001 \
    --http-port 8081 --http-port 8082 --http-port 8083 \
    --serial-pty --device-port 0 --upload-port 0 --status-port 0 >"$demo/sim.log" 2>&1 &
  demo_pids+=($!)
  # The demo planner writes today's AI plans now and a new one after each configuration save.
  "${with_this_script[@]}" "$build/tools/demoplan/vantorel_demoplan" --login demo0001 --login demo0002 --login demo0003 \
    >"$demo/planner.log" 2>&1 &
  demo_pids+=($!)
  # The update file server: a demo firmware file and installer on a local FTP server.
  /usr/bin/python3 "$here/tools/ftp/demo_files.py" "$demo/ftp"
  "${with_this_script[@]}" /usr/bin/python3 "$here/tools/ftp/update_server.py" --root "$demo/ftp" >"$demo/ftp.port" 2>"$demo/ftp.log" &
  demo_pids+=($!)
  for _ in $(seq 50); do grep -q '^port ' "$demo/ftp.port" 2>/dev/null && break; sleep 0.1; done
  export VANTOREL_FTP_HOST=127.0.0.1 VANTOREL_FTP_PORT="$(awk '/^port /{print $2}' "$demo/ftp.port")"
  export VANTOREL_FTP_USER=anonymous
  # The demo's own local settings, with the demo login filled in on the first run.
  mkdir -p "$demo/config/Vantorel"
  if [ ! -f "$demo/config/Vantorel/settings.ini" ]; then
    printf '[General]\nRLogin=demo0001\nServer_EN=1\n' >"$demo/config/Vantorel/settings.ini"
  fi
  # The program meets the simulated controller where the simulator serves it, with the computer
  # counted as joined to the controller's access point. Written afresh each start: the pty's
  # name changes.
  for _ in $(seq 100); do grep -q '"device":"ready"' "$demo/sim.log" 2>/dev/null && break; sleep 0.1; done
  /usr/bin/python3 - "$demo/sim.log" >"$demo/config/Vantorel/vantorel.ini" <<'PY'
import json, sys
ready = next((json.loads(l) for l in open(sys.argv[1]) if '"device":"ready"' in l), None)
if ready is None:
    sys.exit("the simulator did not start its device side; see .demo/sim.log")
print("[device]")
print("host=127.0.0.1")
print("port=%d" % ready["devicePort"])
print("upload_port=%d" % ready["uploadPort"])
print("status_port=%d" % ready["statusPort"])
print("serial_port=" + ready["serialPort"])
print("joined_network=Vantorel_Config")
PY
  echo "Demo server on 127.0.0.1:$VANTOREL_DB_PORT; log in as demo0001 / VantorelDemo1"
fi

"${with_this_script[@]}" "$build/vantorel" "$@"
