#!/usr/bin/env bash
# The demo's own folders in DIR (scripts/run.sh: .demo/): everything the demo writes, the program's
# local settings, start-up log, option snapshots and downloads and whatever the libraries under it
# keep (caches, state, temporary and runtime files), goes there and never into the user's own
# folders or /tmp.
#   scripts/demo-env.sh DIR   makes the folders and prints NAME=VALUE lines for the environment
set -euo pipefail
demo=${1:?usage: demo-env.sh DIR}
mkdir -p "$demo"
demo=$(cd "$demo" && pwd)
for pair in XDG_CONFIG_HOME=config XDG_DATA_HOME=data XDG_CACHE_HOME=cache XDG_STATE_HOME=state \
  VANTOREL_DOCUMENTS_DIR=documents; do
  mkdir -p "$demo/${pair#*=}"
  echo "${pair%%=*}=$demo/${pair#*=}"
done
# Where the program would put its downloads on Windows, and does wherever the variable is set.
echo "APPDATA=$demo/data"
# Temporary files of everything the demo starts (the server, the libraries, Python) go there too.
mkdir -p "$demo/tmp"
echo "TMPDIR=$demo/tmp"
# Without a runtime folder Qt makes /tmp/runtime-$USER. A desktop session's own is kept: its
# display and services are reached there.
if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -d "$XDG_RUNTIME_DIR" ]; then
  mkdir -p -m 0700 "$demo/runtime"
  echo "XDG_RUNTIME_DIR=$demo/runtime"
fi
