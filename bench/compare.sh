#!/bin/sh
# Side-by-side timings of this system and sqlite3 on the same rows.
#
#   bench/compare.sh BIN_DIR [SIZES] [PAIRS]
#
# BIN_DIR holds the programs and VKOMESS.DAM (build/bin after a build);
# SIZES defaults to "1000 10000 32767", PAIRS (runs of each side per job
# and size) to 5. The rows come from a fixed seed, so every run sees the
# same data. Jobs, each a whole process timed with /usr/bin/time:
#   add      the quick module adds the rows through a key script (two
#            screens a record) | .import into a table with an index on key
#   import   vkotool import of the rows as a delimited file into an empty
#            database | .import into a table with an index on key
#   import-m the same import through the menu (C), key script | the same
#   reindex  vkotool reindex | DROP INDEX and CREATE INDEX
#   rebuild  the index rebuild through the menu (I), key script | the same
#   find     the quick module finds every key | one indexed SELECT a key
#   list     the quick list of every record to the printer file | a CSV
#            export in key order
#   restruct the definition module adds a field to every record (each
#            run one more) | the table rebuilt with one column more and its
#            index made again, as the rows are rewritten on both sides
#   check    vkotool check of the export database | PRAGMA integrity_check
#   export   vkotool export of the export database (masters with two
#            detail records each while the detail file holds them, 32767
#            at most), in key order, to format 1 (CSV), which stops at its
#            32767 rows | .mode csv and .once of the same rows of the join
#            in key order (a master without details one row)
#   dif      the same to DIF, which stops at its 2045 rows | the same 2045
#            rows as CSV
#   sql      vkotool sql writes the export database as an SQL script |
#            sqlite3's .dump of the same rows
# With tmux, the menu jobs again in a real terminal (a detached tmux
# session of its own; the keys sent with send-keys, the screen drawn
# there and seen by no one), each timed from the keys sent after the menu's
# first screen to the end of the program: rebuild-t, restruct-t, import-t
# (the import's last keys are sent when its end shows, as a key typed during
# an import is taken as a request to interrupt it). And the hand-over: 200
# runs of the menu program finding one key each through the quick module |
# 200 sqlite3 processes with one SELECT each.
#
# Before a job is timed both sides are checked to hold the same rows (counts
# per table); the find jobs check that every key is found on both sides. The
# two sides run interleaved, one after the other, pair by pair. For each job
# and size it prints the medians of both sides (seconds), the median and
# the range of the pair ratios (this system / sqlite3) and the median peak
# memory (resident, MB) of each; for the terminal jobs also the ratio of
# their median to the same job's scripted median.
set -eu

bin=${1:?usage: bench/compare.sh BIN_DIR [SIZES] [PAIRS]}
sizes=${2:-"1000 10000 32767"}
runs=${3:-5}
bin=$(cd "$bin" && pwd)

if ! command -v sqlite3 >/dev/null 2>&1; then
  echo "compare.sh: sqlite3 is needed (Debian: apt-get install sqlite3)" >&2
  exit 1
fi
if [ ! -x /usr/bin/time ]; then
  echo "compare.sh: /usr/bin/time is needed (Debian: apt-get install time)" >&2
  exit 1
fi
for f in vko vkoquick vkodef vkoinx vkocopy2 vkotool VKOMESS.DAM; do
  [ -e "$bin/$f" ] || { echo "compare.sh: $bin/$f is missing; build first" >&2; exit 1; }
done
fill="$bin/../bench/vko_export_fill"
[ -x "$fill" ] || { echo "compare.sh: $fill is missing; build with VKO_BENCH=ON" >&2; exit 1; }
terminal=
if command -v tmux >/dev/null 2>&1; then
  terminal=yes
else
  echo "compare.sh: tmux not installed; the jobs in a terminal are left out" >&2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/vko-compare.XXXXXX")
# The session file the programs of a run hand to each other lives in
# $XDG_RUNTIME_DIR, which a login session has on tmpfs; without one (a
# container, cron) it would be the temporary directory, whose file system
# may write every hand-over's file through to the disk. The bench gives the
# programs a directory on tmpfs then, as a login session would.
runtime=
if [ -z "${XDG_RUNTIME_DIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  runtime=$(mktemp -d /dev/shm/vko-compare.XXXXXX)
  export XDG_RUNTIME_DIR="$runtime"
fi
tmux_server="vko-compare-$$"
tmuxc() { tmux -L "$tmux_server" -f /dev/null "$@"; }
cleanup() {
  [ -z "$terminal" ] || tmuxc kill-server 2>/dev/null || true
  [ -n "${VKO_COMPARE_KEEP:-}" ] || rm -rf "$work"
  [ -z "$runtime" ] || rm -rf "$runtime"
}
trap cleanup EXIT INT TERM
mkdir "$work/programs"
: >"$work/empty.conf"
# The terminal runs get the screen size of the scripted ones.
printf 'screen_rows = 25\nscreen_columns = 80\n' >"$work/screen.conf"
for f in vko vkoquick vkodef vkoinx vkocopy2 VKOMESS.DAM; do cp "$bin/$f" "$work/programs/"; done

fail() {
  echo "compare.sh: $*" >&2
  exit 1
}

cat >"$work/bench.txt" <<'EOF'
database BENCH
title    Bench
field KEY    C 8
field NAME   C 20
field AMOUNT 2 10
EOF
# The copy specification of the import jobs: KEY, NAME, AMOUNT of rows.csv.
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

# Key scripts, for the menu program started without --database.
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
# Started with --database BENCH (the terminal runs are timed from the menu's
# first screen on, and take the same keys as the scripted ones).
rebuild_keys() {
  printf 'I  {Esc}{Esc}'
}
# The definition module adds the character field $1 (width 12) to the
# master record and saves on the data drive.
restructure_keys() {
  printf 'FY11%s{Enter}C12{Enter}{Esc}Y{Enter} {Esc}{Esc}' "$1"
}
# The copy module imports ROWS.MRG with BENCH.CPY, without a printed log;
# import_end_keys follow once the import has ended.
import_keys() {
  printf 'CBENCH{Enter}N{Enter}ROWS{Enter}'
}
import_end_keys() {
  printf ' {Esc}{Esc}'
}

# The bytes a key script stands for, as hexadecimal numbers for tmux
# send-keys -H (only the named keys the scripts here use).
script_hex() {
  LC_ALL=C awk '{
    s = s $0
  } END {
    for (i = 0; i < 256; i++) code[sprintf("%c", i)] = i
    while (length(s) > 0) {
      if (substr(s, 1, 1) == "{") {
        e = index(s, "}")
        name = substr(s, 2, e - 2)
        s = substr(s, e + 1)
        if (name == "Enter") out = out " 0d"
        else if (name == "Esc") out = out " 1b"
        else if (name == "Space") out = out " 20"
        else { print "unknown key " name > "/dev/stderr"; exit 1 }
      } else {
        out = out sprintf(" %02x", code[substr(s, 1, 1)])
        s = substr(s, 2)
      }
    }
    print out
  }'
}

# timed OUT CMD...: runs CMD, appends "MICROSECONDS PEAK_KB CPU_SECONDS" to
# OUT (the time taken around /usr/bin/time, which counts only hundredths).
timed() {
  out=$1
  shift
  start=$(date +%s%N)
  /usr/bin/time -o "$work/time" -f '%M %U %S' "$@" >/dev/null 2>"$work/stderr" ||
    { cat "$work/stderr" >&2; fail "failed: $*"; }
  end=$(date +%s%N)
  echo "$(((end - start) / 1000)) $(tail -n 1 "$work/time" | awk '{ print $1, $2 + $3 }')" >>"$out"
}

timed_vko() {  # OUT KEYS [DATA [ARGUMENTS]]: the menu program with a key script
  timed "$1" env VKO_CONFIG="$work/empty.conf" VKO_PROGRAM_DIR="$work/programs" \
    VKO_DATA="${3:-$work/data}" VKO_KEYS="$2" VKO_PRINTER="$work/list.txt" \
    "$work/programs/vko" ${4:-}
}

# timed_terminal OUT DATA KEYS [END_KEYS END_TEXT]: the menu program on
# BENCH in a terminal of tmux. KEYS are sent when the menu shows; END_KEYS,
# if given, when the screen shows END_TEXT. Appends the time from KEYS sent
# to the end of the program, and the peak memory.
timed_terminal() {
  rm -f "$work/pane.end" "$work/pane.rc"
  cat >"$work/pane.sh" <<EOF
/usr/bin/time -o "$work/time" -f '%M' env VKO_CONFIG="$work/screen.conf" \
  VKO_PROGRAM_DIR="$work/programs" VKO_DATA="$2" VKO_PRINTER="$work/list.txt" \
  "$work/programs/vko" --database BENCH 2>"$work/pane.err"
echo \$? >"$work/pane.rc"
date +%s%N >"$work/pane.time"
mv "$work/pane.time" "$work/pane.end"
EOF
  tmuxc new-session -d -x 80 -y 26 -s bench "sh $work/pane.sh"
  wait_screen "Your choice?"
  start=$(date +%s%N)
  # A last Esc is taken once the next byte shows it is no escape sequence
  # (else after a timeout); the one sent after it is never read.
  # shellcheck disable=SC2046
  tmuxc send-keys -t bench -H $(script_hex <"$3") $([ $# -ge 5 ] || echo 1b)
  if [ $# -ge 5 ]; then
    wait_screen "$5"
    # shellcheck disable=SC2046
    tmuxc send-keys -t bench -H $(script_hex <"$4") 1b
  fi
  waited=0
  while [ ! -e "$work/pane.end" ]; do
    waited=$((waited + 1))
    [ "$waited" -lt 30000 ] || fail "the terminal run of $3 did not end"
    sleep 0.002
  done
  [ "$(cat "$work/pane.rc")" = 0 ] || { cat "$work/pane.err" >&2; fail "the terminal run of $3 failed"; }
  end=$(cat "$work/pane.end")
  while tmuxc has-session -t bench 2>/dev/null; do sleep 0.002; done
  echo "$(((end - start) / 1000)) $(tail -n 1 "$work/time") 0" >>"$1"
}

wait_screen() {  # TEXT: waits until the tmux pane shows TEXT
  waited=0
  until tmuxc capture-pane -p -t bench 2>/dev/null | grep -q "$1"; do
    waited=$((waited + 1))
    [ "$waited" -lt 20000 ] || fail "the terminal never showed \"$1\""
    sleep 0.002
  done
}

fresh_vko() {  # DIR: an empty BENCH in DIR
  rm -rf "$1"
  mkdir "$1"
  "$bin/vkotool" create "$work/bench.txt" "$1" >/dev/null
}

fresh_sqlite() {
  rm -f "$work/bench.db"
  sqlite3 "$work/bench.db" \
    'CREATE TABLE t(key TEXT, name TEXT, amount NUMERIC); CREATE INDEX tk ON t(key);'
}

# The rows of each file of a database: the master records, then those of
# each detail file, as `vkotool check` counts them (a damaged database fails).
vko_rows() {  # BASE
  "$bin/vkotool" check "$1" | sed -n 's/.*no problems found; \(.*\); key index.*/\1/p' |
    tr ',' '\n' | awk '{ printf "%s%s", (NR > 1 ? " " : ""), $1 } END { print "" }'
}
sqlite_rows() {  # DB TABLE...
  db=$1
  shift
  for table in "$@"; do sqlite3 "$db" "SELECT count(*) FROM $table;"; done | paste -s -d ' ' -
}
same_rows() {  # WHAT BASE DB TABLE...: both sides hold the same rows
  what=$1
  shift
  vko_side=$(vko_rows "$1")
  shift
  sqlite_side=$(sqlite_rows "$@")
  [ -n "$vko_side" ] && [ "$vko_side" = "$sqlite_side" ] ||
    fail "$what: the sides hold different rows ($vko_side | $sqlite_side)"
}

# How many screens of the menu program with key script KEYS (DATA, extra
# ARGUMENTS) said that a key "was not found"; the screens pass through a
# pipe and are counted as they come.
not_found() {  # KEYS DATA [ARGUMENTS]
  rm -f "$work/screens"
  mkfifo "$work/screens"
  grep -c 'was not found' <"$work/screens" >"$work/not_found" &
  counter=$!
  exec 3>"$work/screens"  # one writer throughout, across the chained programs
  env VKO_CONFIG="$work/empty.conf" VKO_PROGRAM_DIR="$work/programs" VKO_DATA="$2" \
    VKO_KEYS="$1" VKO_SCREEN="$work/screens" "$work/programs/vko" ${3:-} >/dev/null 2>&1 ||
    fail "the find check with $1 failed"
  exec 3>&-
  wait "$counter" || true
  cat "$work/not_found"
}

median() {  # FILE COLUMN
  sort -n -k "$2" "$1" | awk -v c="$2" '{ v[NR] = $c } END { print v[int((NR + 1) / 2)] }'
}

report() {  # JOB SIZE [VKO_TIMES SQLITE_TIMES]
  vf=${3:-$work/vko.t}
  sf=${4:-$work/sql.t}
  paste -d ' ' "$vf" "$sf" | awk '{ print $1 / ($4 > 0 ? $4 : 1) }' >"$work/ratios"
  vs=$(median "$vf" 1)
  ss=$(median "$sf" 1)
  vm=$(median "$vf" 2)
  sm=$(median "$sf" 2)
  r=$(median "$work/ratios" 1)
  lo=$(sort -g "$work/ratios" | head -n 1)
  hi=$(sort -g "$work/ratios" | tail -n 1)
  awk -v j="$1" -v n="$2" -v vs="$vs" -v ss="$ss" -v vm="$vm" -v sm="$sm" -v r="$r" \
    -v lo="$lo" -v hi="$hi" 'BEGIN {
    printf "%-10s %6d %9.3f %9.3f %6.2f %5.2f-%-5.2f %7.1f %7.1f\n", j, n, vs / 1e6, ss / 1e6, r,
      lo, hi, vm / 1024, sm / 1024
  }'
}

# The median of a terminal job over that of the same job scripted.
report_terminal() {  # JOB TERMINAL_TIMES SCRIPTED_TIMES
  awk -v j="$1" -v t="$(median "$2" 1)" -v s="$(median "$3" 1)" \
    'BEGIN { printf "%-10s in a terminal / scripted: %.2f\n", j, t / s }'
}

restructure_sql() {  # COLUMN
  echo "BEGIN; CREATE TABLE t2 AS SELECT *, '' AS $1 FROM t; DROP TABLE t;
    ALTER TABLE t2 RENAME TO t; CREATE INDEX tk ON t(key); COMMIT;"
}

printf '%-10s %6s %9s %9s %6s %11s %7s %7s\n' job rows "vko s" "sqlite s" ratio range \
  "vko MB" "sql MB"
for n in $sizes; do
  make_rows "$n" >"$work/rows.csv"
  add_keys "$work/rows.csv" >"$work/add.keys"
  find_keys "$work/rows.csv" >"$work/find.keys"
  list_keys >"$work/list.keys"
  rebuild_keys >"$work/rebuild.keys"
  import_keys >"$work/import.keys"
  import_end_keys >"$work/import_end.keys"
  import_keys >"$work/import_all.keys"
  import_end_keys >>"$work/import_all.keys"
  awk -F, '{ printf "SELECT * FROM t WHERE key = '\''%s'\'';\n", $1 }' "$work/rows.csv" \
    >"$work/find.sql"

  : >"$work/vko.t"
  : >"$work/sql.t"
  i=0
  while [ "$i" -lt "$runs" ]; do
    fresh_vko "$work/data"
    fresh_sqlite
    same_rows add "$work/data/BENCH" "$work/bench.db" t
    timed_vko "$work/vko.t" "$work/add.keys"
    timed "$work/sql.t" sqlite3 "$work/bench.db" ".mode csv" ".import $work/rows.csv t"
    i=$((i + 1))
  done
  report add "$n"
  same_rows "add (after)" "$work/data/BENCH" "$work/bench.db" t
  [ "$(vko_rows "$work/data/BENCH")" = "$n" ] || fail "add: $n rows were not added"

  # The import jobs: into a fresh BENCH in import/ each pair.
  for job in import import-m import-t; do
    [ "$job" != import-t ] || [ -n "$terminal" ] || continue
    : >"$work/vko.t"
    : >"$work/sql.t"
    i=0
    while [ "$i" -lt "$runs" ]; do
      fresh_vko "$work/import"
      cp "$work/BENCH.CPY" "$work/import/"
      cp "$work/rows.csv" "$work/import/ROWS.MRG"
      fresh_sqlite
      same_rows "$job" "$work/import/BENCH" "$work/bench.db" t
      case $job in
        import)
          timed "$work/vko.t" "$bin/vkotool" import "$work/import/BENCH" "$work/BENCH.CPY" \
            "$work/rows.csv"
          ;;
        import-m)
          timed_vko "$work/vko.t" "$work/import_all.keys" "$work/import" "--database BENCH"
          ;;
        import-t)
          timed_terminal "$work/vko.t" "$work/import" "$work/import.keys" \
            "$work/import_end.keys" "Press the space bar"
          ;;
      esac
      timed "$work/sql.t" sqlite3 "$work/bench.db" ".mode csv" ".import $work/rows.csv t"
      same_rows "$job (after)" "$work/import/BENCH" "$work/bench.db" t
      i=$((i + 1))
    done
    report "$job" "$n"
    cp "$work/vko.t" "$work/$job.t"
  done
  [ -z "$terminal" ] || report_terminal import-t "$work/import-t.t" "$work/import-m.t"
  [ "$(vko_rows "$work/import/BENCH")" = "$n" ] || fail "import: $n rows were not imported"

  for job in reindex rebuild rebuild-t find list; do
    [ "$job" != rebuild-t ] || [ -n "$terminal" ] || continue
    : >"$work/vko.t"
    : >"$work/sql.t"
    same_rows "$job" "$work/data/BENCH" "$work/bench.db" t
    if [ "$job" = find ]; then
      missed=$(not_found "$work/find.keys" "$work/data")
      [ "$missed" = 0 ] || fail "find: $missed keys were not found"
      found=$(sqlite3 "$work/bench.db" ".read $work/find.sql" | wc -l)
      [ "$found" -eq "$n" ] || fail "find: sqlite3 found $found keys of $n"
    fi
    i=0
    while [ "$i" -lt "$runs" ]; do
      case $job in
        reindex)
          timed "$work/vko.t" "$bin/vkotool" reindex "$work/data/BENCH"
          timed "$work/sql.t" sqlite3 "$work/bench.db" 'DROP INDEX tk; CREATE INDEX tk ON t(key);'
          ;;
        rebuild)
          timed_vko "$work/vko.t" "$work/rebuild.keys" "$work/data" "--database BENCH"
          timed "$work/sql.t" sqlite3 "$work/bench.db" 'DROP INDEX tk; CREATE INDEX tk ON t(key);'
          ;;
        rebuild-t)
          timed_terminal "$work/vko.t" "$work/data" "$work/rebuild.keys"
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
    cp "$work/vko.t" "$work/$job.t"
  done
  [ -z "$terminal" ] || report_terminal rebuild-t "$work/rebuild-t.t" "$work/rebuild.t"
  listed=$(grep -c '^KEY' "$work/list.txt" || true)
  exported=$(wc -l <"$work/list.csv")
  if [ "$listed" -ne "$n" ] || [ "$exported" -ne "$n" ]; then
    fail "$listed records listed and $exported exported of $n"
  fi

  # The hand-over: 200 runs of the menu program, each finding one key
  # through the quick module (menu, module, menu) | 200 sqlite3 processes.
  awk -F, -v n="$n" 'BEGIN { step = n > 200 ? int(n / 200) : 1 } (NR - 1) % step == 0 && k < 200 {
    k++; printf "%s\n", $1 }' "$work/rows.csv" >"$work/handover.txt"
  : >"$work/handover.sh"
  : >"$work/handover_sql.sh"
  : >"$work/handover_check.keys"
  k=0
  while read -r key; do
    printf 'Q1F%s{Enter}{Esc}{Esc}{Esc}' "$key" >>"$work/handover_check.keys"
    printf 'Q1F%s{Enter}{Esc}{Esc}{Esc}{Esc}' "$key" >"$work/handover$k.keys"
    echo "VKO_KEYS=$work/handover$k.keys \"$work/programs/vko\" --database BENCH" >>"$work/handover.sh"
    echo "sqlite3 \"$work/bench.db\" \"SELECT * FROM t WHERE key = '$key';\"" >>"$work/handover_sql.sh"
    k=$((k + 1))
  done <"$work/handover.txt"
  printf '{Esc}' >>"$work/handover_check.keys"
  same_rows handover "$work/data/BENCH" "$work/bench.db" t
  # The keys of all runs in one script visit the menu after each find, so
  # one run shows whether every key is found.
  missed=$(not_found "$work/handover_check.keys" "$work/data" "--database BENCH")
  [ "$missed" = 0 ] || fail "handover: $missed keys were not found"
  found=$(sh "$work/handover_sql.sh" | wc -l)
  [ "$found" -eq "$k" ] || fail "handover: sqlite3 found $found keys of $k"
  : >"$work/vko.t"
  : >"$work/sql.t"
  i=0
  while [ "$i" -lt "$runs" ]; do
    timed "$work/vko.t" env VKO_CONFIG="$work/empty.conf" VKO_PROGRAM_DIR="$work/programs" \
      VKO_DATA="$work/data" sh "$work/handover.sh"
    timed "$work/sql.t" sh "$work/handover_sql.sh"
    i=$((i + 1))
  done
  report handover "$n"
  awk -v c="$(median "$work/vko.t" 3)" -v s="$(median "$work/sql.t" 3)" -v k="$k" 'BEGIN {
    printf "%-10s processor time a run: %.2f ms | %.2f ms\n", "handover", c * 1000 / k, s * 1000 / k
  }'

  for job in restruct restruct-t; do
    [ "$job" != restruct-t ] || [ -n "$terminal" ] || continue
    : >"$work/vko.t"
    : >"$work/sql.t"
    i=0
    while [ "$i" -lt "$runs" ]; do
      same_rows "$job" "$work/data/BENCH" "$work/bench.db" t
      if [ "$job" = restruct ]; then
        restructure_keys "EXTRA$i" >"$work/restructure.keys"
        timed_vko "$work/vko.t" "$work/restructure.keys" "$work/data" "--database BENCH"
        timed "$work/sql.t" sqlite3 "$work/bench.db" "$(restructure_sql "extra$i")"
      else
        restructure_keys "TEXTRA$i" >"$work/restructure.keys"
        timed_terminal "$work/vko.t" "$work/data" "$work/restructure.keys"
        timed "$work/sql.t" sqlite3 "$work/bench.db" "$(restructure_sql "textra$i")"
      fi
      i=$((i + 1))
    done
    report "$job" "$n"
    cp "$work/vko.t" "$work/$job.t"
  done
  [ -z "$terminal" ] || report_terminal restruct-t "$work/restruct-t.t" "$work/restruct.t"
  # Every run added its field to every record: 37 bytes, 12 more a run.
  added=$runs
  [ -z "$terminal" ] || added=$((2 * runs))
  size=$(wc -c <"$work/data/BENCH.DA0")
  [ "$size" -eq $((n * (37 + 12 * added))) ] ||
    fail "the master file has $size bytes after $added restructures of $n records"
  same_rows "restruct (after)" "$work/data/BENCH" "$work/bench.db" t

  # The export database: the same masters, two detail records each while
  # the detail file holds them (as vko_export_fill adds them), and the links
  # of the two jobs.
  rm -rf "$work/datad"
  mkdir "$work/datad"
  "$bin/vkotool" create "$work/benchd.txt" "$work/datad" >/dev/null
  details=$("$fill" "$work/datad" BENCHD "$work/rows.csv")
  for f in 1 5; do
    "$bin/vkotool" link "$work/datad/BENCHD" "F$f" --format "$f" --detail 1 --trim \
      KEY NAME AMOUNT ITEM QTY >/dev/null
  done
  awk -F, '{ printf "%s,1,A%07d,%d\n%s,2,B%07d,%d\n", $1, NR, NR % 7 + 1, $1, NR, NR % 5 + 1 }' \
    "$work/rows.csv" | head -n "$details" >"$work/details.csv"
  rm -f "$work/benchd.db"
  sqlite3 "$work/benchd.db" \
    'CREATE TABLE t(key TEXT, name TEXT, amount NUMERIC); CREATE INDEX tk ON t(key);' \
    'CREATE TABLE d(key TEXT, seq INTEGER, item TEXT, qty INTEGER); CREATE INDEX dk ON d(key, seq);' \
    ".mode csv" ".import $work/rows.csv t" ".import $work/details.csv d"
  join='SELECT t.key, t.name, t.amount, d.item, d.qty FROM t LEFT JOIN d ON d.key = t.key
    ORDER BY t.key, d.seq'
  for job in check export dif sql; do
    : >"$work/vko.t"
    : >"$work/sql.t"
    same_rows "$job" "$work/datad/BENCHD" "$work/benchd.db" t d
    i=0
    while [ "$i" -lt "$runs" ]; do
      case $job in
        check)
          timed "$work/vko.t" "$bin/vkotool" check "$work/datad/BENCHD"
          timed "$work/sql.t" sqlite3 "$work/benchd.db" 'PRAGMA integrity_check;'
          ;;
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
  exported=$(wc -l <"$work/export.csv")
  [ "$exported" -eq "$(wc -l <"$work/export_s.csv")" ] ||
    fail "export: $exported rows exported against $(wc -l <"$work/export_s.csv")"
  written=$(grep -c '^INSERT INTO' "$work/dump.sql")
  [ "$written" -eq $((n + details)) ] || fail "sql: sqlite3 dumped $written rows of $((n + details))"
  "$bin/vkotool" sql "$work/datad/BENCHD" --output "$work/bench.sql" 2>&1 |
    grep -q ": $n master rows, $details in detail file 1 written" ||
    fail "sql: vkotool sql did not write $n master and $details detail rows"
done
