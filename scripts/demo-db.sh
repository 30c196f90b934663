#!/usr/bin/env bash
# Builds the demo database afresh: schema and demo rows, replaced on every start so that rows
# dated today stay current and nothing is ever loaded twice.
#   scripts/demo-db.sh DATABASE   (server from VANTOREL_TEST_DB_HOST/PORT/USER/PASSWORD)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
database=${1:?usage: demo-db.sh DATABASE}
case "$database" in *[!A-Za-z0-9_]*|"") echo "demo-db.sh: bad database name" >&2; exit 2;; esac
client=(mariadb --no-defaults --protocol=tcp -h"$VANTOREL_TEST_DB_HOST" -P"$VANTOREL_TEST_DB_PORT"
        -u"$VANTOREL_TEST_DB_USER")
export MYSQL_PWD="${VANTOREL_TEST_DB_PASSWORD:-}"
"${client[@]}" -e "DROP DATABASE IF EXISTS \`$database\`; CREATE DATABASE \`$database\` CHARACTER SET utf8mb4"
"${client[@]}" "$database" < "$here/db/schema.sql"
# The rows dated today are for the local day and hour of whoever builds the demo (a test's own
# zone included), whatever zone the server runs in: the local time goes as a plain value, never
# as an offset the server may refuse.
{ echo "SET @demo_now = '$(date '+%Y-%m-%d %H:%M:%S')';"; cat "$here/db/demo.sql"; } | "${client[@]}" "$database"
