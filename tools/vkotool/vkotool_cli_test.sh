#!/bin/sh
# The vkotool program itself: exit statuses and where its words go.
# Usage: vkotool_cli_test.sh VKOTOOL SAMPLE
set -u
tool=$1
sample=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$tool" --help >"$dir/out" 2>"$dir/err" || fail "--help exits non-zero"
grep -q "Commands:" "$dir/out" || fail "--help shows no commands"
"$tool" nosuch >/dev/null 2>"$dir/err"; [ $? -eq 2 ] || fail "an unknown command does not exit 2"
grep -q "is no command" "$dir/err" || fail "an unknown command is not named on standard error"

"$tool" --version | grep -q "^vkotool (vko) [0-9]" || fail "--version names no version"
"$tool" help check | head -n 1 | grep -q "^Usage: vkotool check" || fail "help check shows no usage of check"
"$tool" create - "$dir/piped" <"$sample" >/dev/null 2>"$dir/err" || fail "create from standard input: $(cat "$dir/err")"
[ -f "$dir/piped/CUSTOMER.DEF" ] || fail "create - made no database"
[ -z "$("$tool" check --quiet "$dir/piped/CUSTOMER")" ] || fail "check --quiet prints a summary"

"$tool" create "$sample" "$dir/db" >"$dir/out" 2>"$dir/err" || fail "create: $(cat "$dir/err")"
[ -f "$dir/db/CUSTOMER.DEF" ] || fail "create made no definition file"
"$tool" check "$dir/db/customer.def" >"$dir/out" 2>&1 || fail "a new database does not check clean"

"$tool" demo "$dir/demo" >"$dir/out" 2>"$dir/err" || fail "demo: $(cat "$dir/err")"
"$tool" check "$dir/demo/CUSTOMER" >"$dir/out" 2>"$dir/err" || fail "the demo does not check clean"
grep -q "no problems found" "$dir/out" || fail "a clean check does not say so"

"$tool" extract "$dir/demo/CUSTOMER" BYNAME --sort NAME >"$dir/out" 2>"$dir/err"; [ $? -eq 1 ] || fail "extract writes over the demo's extract"
grep -q "BYNAME.EXT exists already" "$dir/err" || fail "extract does not say why it refused: $(cat "$dir/err")"
"$tool" extract "$dir/demo/CUSTOMER" BYNAME --sort=NAME --replace >"$dir/out" 2>"$dir/err" || fail "extract: $(cat "$dir/err")"
[ -f "$dir/demo/BYNAME.EXT" ] && [ -f "$dir/demo/BYNAME.BRW" ] || fail "extract wrote no extract and browse index"
"$tool" extract "$dir/demo/CUSTOMER" BAD --sort NAME --where "NAME ~ x" >/dev/null 2>"$dir/err"; [ $? -eq 2 ] || fail "a bad condition does not exit 2"
grep -q "no operator" "$dir/err" || fail "a bad condition is not explained: $(cat "$dir/err")"

"$tool" sql "$dir/demo/CUSTOMER" -o - 2>/dev/null | grep -q "CREATE TABLE" || fail "sql -o - writes no script to standard output"
"$tool" link "$dir/demo/CUSTOMER" X --format 12 CUSTNO >/dev/null 2>&1; [ $? -eq 2 ] || fail "link --format 12 does not exit 2"

# Damage: the first master record loses its live status.
printf 'X' | dd of="$dir/demo/CUSTOMER.DA0" bs=1 seek=0 conv=notrunc 2>/dev/null
"$tool" check "$dir/demo/CUSTOMER" >"$dir/out" 2>"$dir/err"; [ $? -eq 1 ] || fail "damage does not exit 1"
grep -q "not marked live" "$dir/out" || fail "the damage is not named: $(cat "$dir/out")"
grep -q "1 problem found" "$dir/err" || fail "the count is not on standard error: $(cat "$dir/err")"
echo "vkotool: all checks passed"
