#!/bin/sh
# vkotool sql's PostgreSQL script loaded by psql against PostgreSQL's own
# dump of the same tables (pg_dump, whose rows are COPY blocks) reloaded:
# 32767 masters with two detail records each, the better of RUNS loads of
# each, and their ratio (vkotool sql / pg_dump). A server of its own runs
# from a temporary directory with only a local socket; without a PostgreSQL
# installation the job is skipped.
#
#   pg_load.sh BIN_DIR [RUNS]
set -eu
bin=$(cd "$1" && pwd)
runs=${2:-3}
fill="$bin/../bench/vko_export_fill"
pgbin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
if [ -z "$pgbin" ] || [ ! -x "$pgbin/initdb" ]; then
  echo "pg_load.sh: skipped, no PostgreSQL server installed (Debian package postgresql)"
  exit 0
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/vko-pgload.XXXXXX")
as() { "$@"; }
if [ "$(id -u)" = 0 ]; then
  chmod 755 "$work"
  chown postgres "$work"
  as() { runuser -u postgres -- "$@"; }
fi
port=$((20000 + $$ % 20000))
cleanup() {
  as "$pgbin/pg_ctl" -D "$work/pg" -m immediate -w stop >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

cat >"$work/benchd.txt" <<'DESC'
database BENCHD
title    Bench with details
field KEY    C 8
field NAME   C 20
field AMOUNT 2 10
detail E
field ITEM   C 8
field QTY    0 5
DESC
mkdir "$work/data"
"$bin/vkotool" create "$work/benchd.txt" "$work/data" >/dev/null
awk 'BEGIN { for (i = 1; i <= 32767; i++) printf "K%06d,Name %d,%d.%02d\n", (i * 7919) % 1000003, i, i % 5000, i % 100 }' \
  >"$work/rows.csv"
"$fill" "$work/data" BENCHD "$work/rows.csv"
"$bin/vkotool" sql "$work/data/BENCHD" --dialect postgresql --output "$work/load.sql" >/dev/null
chmod 644 "$work/load.sql"

as "$pgbin/initdb" -D "$work/pg" -A trust -U vko -E UTF8 --locale=C --no-sync >/dev/null
as "$pgbin/pg_ctl" -D "$work/pg" -l "$work/pg.log" -w \
  -o "-k $work -c listen_addresses= -p $port -c fsync=off" start >/dev/null
psql() { as "$pgbin/psql" -X -q -h "$work" -p "$port" -U vko -v ON_ERROR_STOP=1 "$@"; }

# The best of RUNS: each run loads FILE into a fresh database.
best_load() {
  file=$1
  best=""
  i=0
  while [ $i -lt "$runs" ]; do
    psql -d postgres -c "DROP DATABASE IF EXISTS t" -c "CREATE DATABASE t" >/dev/null
    start=$(date +%s.%N)
    psql -d t -f "$file" >/dev/null
    end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc)
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc)" = 1 ]; then best=$t; fi
    i=$((i + 1))
  done
  echo "$best"
}

ours=$(best_load "$work/load.sql")
as "$pgbin/pg_dump" -h "$work" -p "$port" -U vko -d t -f "$work/dump.sql"
theirs=$(best_load "$work/dump.sql")
printf '%-44s %8s %8s %6s\n' job "vko s" "pg s" ratio
printf '%-44s %8.3f %8.3f %6.2f\n' "PostgreSQL load of 32767 masters, 65534 details" \
  "$ours" "$theirs" "$(echo "$ours / $theirs" | bc -l)"
