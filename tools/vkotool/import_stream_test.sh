#!/bin/sh
# vkotool import reading its input once, as it comes: from a pipe, from
# standard input named "-", and a fixed-width input in memory that follows
# the record length.
# Usage: import_stream_test.sh VKOTOOL LIMIT_MEMORY (1: run under ulimit -v)
set -u
tool=$1
limit=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

fresh() {
  rm -rf "$dir/demo"
  "$tool" demo "$dir/demo" >/dev/null 2>"$dir/err" || fail "demo: $(cat "$dir/err")"
}

fresh
cat "$dir/demo/NEWORDER.MRG" | "$tool" import "$dir/demo/CUSTOMER" NEWORDER /dev/stdin >"$dir/out" 2>"$dir/err" \
  || fail "a piped /dev/stdin: $(cat "$dir/err")"
grep -q "Input records read: 4" "$dir/out" || fail "a piped /dev/stdin is not read: $(cat "$dir/out")"
grep -q "Added - Detail record: 4" "$dir/out" || fail "a piped input adds nothing: $(cat "$dir/out")"

fresh
cat "$dir/demo/NEWORDER.MRG" | "$tool" import "$dir/demo/CUSTOMER" NEWORDER - >"$dir/out" 2>"$dir/err" \
  || fail "- as the input: $(cat "$dir/err")"
grep -q "Input records read: 4" "$dir/out" || fail "- is not standard input: $(cat "$dir/out")"
"$tool" check "$dir/demo/CUSTOMER" >/dev/null 2>&1 || fail "the piped import does not check clean"

# A wrong first line is still found on a pipe, and nothing is imported.
fresh
printf 'A,B\r\n' | "$tool" import "$dir/demo/CUSTOMER" NEWORDER - >"$dir/out" 2>"$dir/err"
[ $? -eq 1 ] || fail "a piped input with a wrong first line does not exit 1"
grep -q "holds 2 items" "$dir/err" || fail "the wrong first line is not named: $(cat "$dir/err")"

# Fixed width, two records of 48 bytes, from a pipe, with memory to match.
fresh
"$tool" copyspec "$dir/demo/CUSTOMER" NEWCUST --format 0 --actions 3,2,1,2 \
  CUSTNO:6 NAME:28 BALANCE:12 skip:2 >/dev/null 2>"$dir/err" || fail "copyspec: $(cat "$dir/err")"
printf '%-6s%-28s%12s\r\n%-6s%-28s%12s\r\n' 880001 "Pipe One" 12.5 880002 "Pipe Two" 7 >"$dir/fixed.mrg"
run_fixed() {
  if [ "$limit" = 1 ]; then ulimit -v 200000; fi
  cat "$dir/fixed.mrg" | "$tool" import "$dir/demo/CUSTOMER" NEWCUST - >"$dir/out" 2>"$dir/err"
}
(run_fixed) || fail "a fixed-width import from a pipe: $(cat "$dir/err")"
grep -q "Input records read: 2" "$dir/out" || fail "a fixed-width pipe is not read: $(cat "$dir/out")"
grep -q "Master record 880002 Pipe Two added\|Master record 880002 added" "$dir/out" \
  || fail "the second fixed-width record is not added: $(cat "$dir/out")"
echo "vkotool import streams: all checks passed"
