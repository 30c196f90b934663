#!/usr/bin/env bash
# The demo's own folders in DIR (scripts/run.sh: .demo/): everything the demo writes, the program's
# local settings, start-up log, option snapshots and downloads and whatever the libraries under it
# keep (caches, state), goes there and never into the user's own folders.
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
