#!/bin/sh
# Side-by-side timings of this system and sqlite3 on the same rows.
#
#   bench/compare.sh BIN_DIR [SIZES] [RUNS]
#
# BIN_DIR holds the programs and VKOMESS.DAM (build/bin after a build);
# SIZES defaults to "1000 10000 32767", RUNS (odd, runs per job and size)
# to 3. The rows come from a fixed seed, so every run sees the same data.
# Jobs, each a whole process timed with /usr/bin/time:
#   add      the quick module adds the rows through a key script (two
#            screens a record) | .import into a table with an index on key
#   import   vkotool import of the rows as a delimited file into an empty
#            database | .import into a table with an index on key
#   reindex  vkotool reindex | DROP INDEX and CREATE INDEX
#   find     the quick module finds every key | one indexed SELECT a key
#   list     the quick list of every record to the printer file | a CSV
#            export in key order
#   sql      vkotool sql writes the export database (masters with two
#            detail records each) as an SQL script | sqlite3's .dump of the
#            same rows
#   restruct the definition module adds a field to every record (each
#            run one more) | the table rebuilt with one column more and its
#            index made again, as the rows are rewritten on both sides
#   export   vkotool export of the masters with two detail records each, in
#            key order, to format 1 (CSV), which stops at its 32767 rows |
#            .mode csv and .once of the same rows of the join in key order
#   dif      the same to DIF, which stops at its 2045 rows | the same 2045
#            rows as CSV
# For each job and size it prints both medians (seconds), the ratio (this
# system / sqlite3) and the peak memory (resident, MB) of each. The two
# sides run interleaved, one after the other, run by run.
set -eu

bin=${1:?usage: bench/compare.sh BIN_DIR [SIZES] [RUNS]}
sizes=${2:-"1000 10000 32767"}
runs=${3:-3}
bin=$(cd "$bin" && pwd)

if ! command -v sqlite3 >/dev/null 2>&1; then
  echo "compare.sh: sqlite3 is needed (Debian: apt-get install sqlite3)" >&2
  exit 1
fi
if [ ! -x /usr/bin/time ]; then
  echo "compare.sh: /usr/bin/time is needed (Debian: apt-get install time)" >&2
  exit 1
fi
for f in vko vkoquick vkodef vkotool VKOMESS.DAM; do
  [ -e "$bin/$f" ] || { echo "compare.sh: $bin/$f is missing; build first" >&2; exit 1; }
done
fill="$bin/../bench/vko_export_fill"
[ -x "$fill" ] || { echo "compare.sh: $fill is missing; build with VKO_BENCH=ON" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/vko-compare.XXXXXX")
trap '[ -n "${VKO_COMPARE_KEEP:-}" ] || rm -rf "$work"' EXIT INT TERM
mkdir "$work/programs"
: >"$work/empty.conf"
for f in vko vkoquick vkodef VKOMESS.DAM; do cp "$bin/$f" "$work/programs/"; done

cat >"$work/bench.txt" <<'EOF'
database BENCH
title    Bench
field KEY    C 8
field NAME   C 20
field AMOUNT 2 10
EOF
# The copy specification of the import job: KEY, NAME, AMOUNT of rows.csv.
printf '"BENCH",1,0,1,2,1,2,5,3\r\n1,"="\r\n2,"="\r\n3,"="\r\n' >"$work/BENCH.CPY"

cat >"$work/benchd.txt" <<'EOF'
database BENCHD
title    Bench with details
field KEY    C 8
field NAME   C 20
field AMOUNT 2 10
detail E
field ITEM   C 8
field QTY    0 5
EOF

# rows.csv: KEY,NAME,AMOUNT, N rows in insertion order. The keys are a
# permutation of 1..N (multiplied by a prime modulo a larger prime), the rest
# comes from a Park-Miller generator: exact in any awk's doubles.
make_rows() {
  awk -v n="$1" 'BEGIN {
    x = 20261224
    for (i = 1; i <= n; i++) {
      k = (i * 611953) % 1000003
      x = (x * 16807) % 2147483647
      name = sprintf("Name %08d", x % 100000000)
      x = (x * 16807) % 2147483647
      amount = sprintf("%d.%02d", x % 100000, x % 100)
      printf "K%07d,%s,%s\n", k, name, amount
    }
  }'
}

# Key scripts of the quick module, started from the menu program.
add_keys() {
  awk -F, 'BEGIN { printf "D{Enter}BENCH{Enter}Q1Y" }
    { if (NR > 1) printf "A"; printf "%s{Enter}%s{Enter}%s{Enter}\n", $1, $2, $3 }
    END { printf "{Esc}{Esc}{Esc}{Esc}" }' "$1"
}
find_keys() {
  awk -F, 'BEGIN { printf "D{Enter}BENCH{Enter}Q1" }
    { printf "F%s{Enter}\n", $1 }
    END { printf "{Esc}{Esc}{Esc}{Esc}" }' "$1"
}
list_keys() {
  printf 'D{Enter}BENCH{Enter}Q2{Enter}11{Enter}2{Enter}3{Enter}{Esc} {Esc}{Esc}{Esc}'
}
# The definition module adds the character field $1 (width 12) to the
# master record and saves on the data drive.
restructure_keys() {
  printf 'D{Enter}BENCH{Enter}FY11%s{Enter}C12{Enter}{Esc}Y{Enter} {Esc}' "$1"
}

# timed OUT CMD...: runs CMD, appends "SECONDS PEAK_KB" to OUT (the time
# taken around /usr/bin/time, which counts only hundredths).
timed() {
  out=$1
  shift
  start=$(date +%s%N)
  /usr/bin/time -o "$work/time" -f '%M' "$@" >/dev/null 2>"$work/stderr" || {
    echo "compare.sh: failed: $*" >&2
    cat "$work/stderr" >&2
    exit 1
  }
  end=$(date +%s%N)
  echo "$(((end - start) / 1000)) $(tail -n 1 "$work/time")" >>"$out"
}

timed_vko() {  # OUT KEYS: the menu program on the bench database with a key script
  timed "$1" env VKO_PROGRAM_DIR="$work/programs" VKO_DATA="$work/data" VKO_KEYS="$2" \
    VKO_PRINTER="$work/list.txt" "$work/programs/vko"
}

fresh_vko() {
  rm -rf "$work/data"
  mkdir "$work/data"
  "$bin/vkotool" create "$work/bench.txt" "$work/data" >/dev/null
}

fresh_sqlite() {
  rm -f "$work/bench.db"
  sqlite3 "$work/bench.db" \
    'CREATE TABLE t(key TEXT, name TEXT, amount NUMERIC); CREATE INDEX tk ON t(key);'
}

median() {  # FILE COLUMN
  sort -n -k "$2" "$1" | awk -v c="$2" '{ v[NR] = $c } END { print v[int((NR + 1) / 2)] }'
}

report() {  # JOB SIZE
  vs=$(median "$work/vko.t" 1)
  ss=$(median "$work/sql.t" 1)
  vm=$(median "$work/vko.t" 2)
  sm=$(median "$work/sql.t" 2)
  awk -v j="$1" -v n="$2" -v vs="$vs" -v ss="$ss" -v vm="$vm" -v sm="$sm" 'BEGIN {
    r = ss > 0 ? sprintf("%.2f", vs / ss) : "-"
    printf "%-8s %6d %10.3f %10.3f %7s %9.1f %9.1f\n", j, n, vs / 1e6, ss / 1e6, r, vm / 1024, sm / 1024
  }'
}

printf '%-8s %6s %10s %10s %7s %9s %9s\n' job rows "vko s" "sqlite s" ratio "vko MB" "sqlite MB"
for n in $sizes; do
  make_rows "$n" >"$work/rows.csv"
  add_keys "$work/rows.csv" >"$work/add.keys"
  find_keys "$work/rows.csv" >"$work/find.keys"
  list_keys >"$work/list.keys"
  awk -F, '{ printf "SELECT * FROM t WHERE key = '\''%s'\'';\n", $1 }' "$work/rows.csv" \
    >"$work/find.sql"

  : >"$work/vko.t"
  : >"$work/sql.t"
  i=0
  while [ "$i" -lt "$runs" ]; do
    fresh_vko
    timed_vko "$work/vko.t" "$work/add.keys"
    fresh_sqlite
    timed "$work/sql.t" sqlite3 "$work/bench.db" ".mode csv" ".import $work/rows.csv t"
    i=$((i + 1))
  done
  report add "$n"

  : >"$work/vko.t"
  : >"$work/sql.t"
  i=0
  while [ "$i" -lt "$runs" ]; do
    rm -rf "$work/import"
    mkdir "$work/import"
    "$bin/vkotool" create "$work/bench.txt" "$work/import" >/dev/null
    timed "$work/vko.t" "$bin/vkotool" import "$work/import/BENCH" "$work/BENCH.CPY" "$work/rows.csv"
    fresh_sqlite
    timed "$work/sql.t" sqlite3 "$work/bench.db" ".mode csv" ".import $work/rows.csv t"
    i=$((i + 1))
  done
  report import "$n"
  "$bin/vkotool" check "$work/import/BENCH" | grep -q " $n master records" || {
    echo "compare.sh: the import did not leave $n clean master records" >&2
    exit 1
  }

  for job in reindex find list; do
    : >"$work/vko.t"
    : >"$work/sql.t"
    i=0
    while [ "$i" -lt "$runs" ]; do
      case $job in
        reindex)
          timed "$work/vko.t" "$bin/vkotool" reindex "$work/data/BENCH"
          timed "$work/sql.t" sqlite3 "$work/bench.db" 'DROP INDEX tk; CREATE INDEX tk ON t(key);'
          ;;
        find)
          timed_vko "$work/vko.t" "$work/find.keys"
          timed "$work/sql.t" sqlite3 "$work/bench.db" ".read $work/find.sql"
          ;;
        list)
          rm -f "$work/list.txt" "$work/list.csv"
          timed_vko "$work/vko.t" "$work/list.keys"
          timed "$work/sql.t" sqlite3 "$work/bench.db" ".mode csv" ".output $work/list.csv" \
            'SELECT * FROM t ORDER BY key;'
          ;;
      esac
      i=$((i + 1))
    done
    report "$job" "$n"
  done

  : >"$work/vko.t"
  : >"$work/sql.t"
  i=0
  while [ "$i" -lt "$runs" ]; do
    restructure_keys "EXTRA$i" >"$work/restructure.keys"
    timed_vko "$work/vko.t" "$work/restructure.keys"
    timed "$work/sql.t" sqlite3 "$work/bench.db" "BEGIN; CREATE TABLE t2 AS SELECT *, '' AS extra$i
      FROM t; DROP TABLE t; ALTER TABLE t2 RENAME TO t; CREATE INDEX tk ON t(key); COMMIT;"
    i=$((i + 1))
  done
  report restruct "$n"
  # Every run added its field to every record: 37 bytes, 12 more a run.
  size=$(wc -c <"$work/data/BENCH.DA0")
  if [ "$size" -ne $((n * (37 + 12 * runs))) ]; then
    echo "compare.sh: the master file has $size bytes after $runs restructures of $n records" >&2
    exit 1
  fi

  # The export database: the same masters, two detail records each (as
  # vko_export_fill writes them), and the links of the two jobs.
  rm -rf "$work/datad"
  mkdir "$work/datad"
  "$bin/vkotool" create "$work/benchd.txt" "$work/datad" >/dev/null
  "$fill" "$work/datad" BENCHD "$work/rows.csv"
  for f in 1 5; do
    "$bin/vkotool" link "$work/datad/BENCHD" "F$f" --format "$f" --detail 1 --trim \
      KEY NAME AMOUNT ITEM QTY >/dev/null
  done
  awk -F, '{ printf "%s,1,A%07d,%d\n%s,2,B%07d,%d\n", $1, NR, NR % 7 + 1, $1, NR, NR % 5 + 1 }' \
    "$work/rows.csv" >"$work/details.csv"
  rm -f "$work/benchd.db"
  sqlite3 "$work/benchd.db" \
    'CREATE TABLE t(key TEXT, name TEXT, amount NUMERIC); CREATE INDEX tk ON t(key);' \
    'CREATE TABLE d(key TEXT, seq INTEGER, item TEXT, qty INTEGER); CREATE INDEX dk ON d(key, seq);' \
    ".mode csv" ".import $work/rows.csv t" ".import $work/details.csv d"
  join='SELECT t.key, t.name, t.amount, d.item, d.qty FROM t JOIN d ON d.key = t.key ORDER BY t.key, d.seq'
  for job in export dif sql; do
    : >"$work/vko.t"
    : >"$work/sql.t"
    i=0
    while [ "$i" -lt "$runs" ]; do
      case $job in
        export)
          timed "$work/vko.t" env VKO_CONFIG="$work/empty.conf" "$bin/vkotool" export \
            "$work/datad/BENCHD" F1 --output "$work/export.csv" --key-order --replace
          timed "$work/sql.t" sqlite3 "$work/benchd.db" ".mode csv" ".once $work/export_s.csv" \
            "$join LIMIT 32767;"
          ;;
        dif)
          timed "$work/vko.t" env VKO_CONFIG="$work/empty.conf" "$bin/vkotool" export \
            "$work/datad/BENCHD" F5 --output "$work/export.dif" --key-order --replace
          timed "$work/sql.t" sqlite3 "$work/benchd.db" ".mode csv" ".once $work/dif_s.csv" \
            "$join LIMIT 2045;"
          ;;
        sql)
          timed "$work/vko.t" "$bin/vkotool" sql "$work/datad/BENCHD" --output "$work/bench.sql" --replace
          timed "$work/sql.t" sqlite3 "$work/benchd.db" ".once $work/dump.sql" '.dump'
          ;;
      esac
      i=$((i + 1))
    done
    report "$job" "$n"
  done
  rows=$((2 * n))
  [ "$rows" -le 32767 ] || rows=32767
  exported=$(wc -l <"$work/export.csv")
  if [ "$exported" -ne "$rows" ] || [ "$(wc -l <"$work/export_s.csv")" -ne "$rows" ]; then
    echo "compare.sh: $exported rows exported of $rows" >&2
    exit 1
  fi

  # Both sides did the whole job: the database checks clean and both lists
  # hold every row.
  "$bin/vkotool" check "$work/data/BENCH" >/dev/null || {
    echo "compare.sh: the bench database does not check clean" >&2
    exit 1
  }
  listed=$(grep -c '^KEY' "$work/list.txt" || true)
  exported=$(wc -l <"$work/list.csv")
  if [ "$listed" -ne "$n" ] || [ "$exported" -ne "$n" ]; then
    echo "compare.sh: $listed records listed and $exported exported of $n" >&2
    exit 1
  fi
done
