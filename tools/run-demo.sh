#!/usr/bin/env bash
# Starts the menu program on the demo database, writing the database first
# when it is not there yet. Usage: tools/run-demo.sh BUILD_DIR
set -e
build=${1:-build}
bin="$build/bin"
data=${VKO_DATA:-$PWD/data/demo}
mkdir -p "$data"
if [ ! -f "$data/CUSTOMER.DEF" ]; then
  "$bin/vkotool" demo "$data"
fi
# The demo's mask CUSTOMER.MSK fits 80 x 25 (or the configured size); for a
# terminal of another size a mask of its own (S<columns>X<rows>) is written
# once, so that browsing works in this terminal at once.
if size=$(stty size 2>/dev/null); then
  rows=${size% *}
  cols=${size#* }
  [ "$rows" -gt 52 ] && rows=52
  [ "$cols" -gt 255 ] && cols=255
  if [ "$rows" -ge 24 ] && [ "$cols" -ge 80 ] && { [ "$rows" != 25 ] || [ "$cols" != 80 ]; } &&
     [ ! -f "$data/S${cols}X${rows}.MSK" ]; then
    "$bin/vkotool" mask "$data/CUSTOMER" "S${cols}X${rows}" --columns "$cols" --rows "$rows" || true
  fi
fi
# In a terminal the menu runs as a job of its own (job control), so that the
# Ctrl+C, Ctrl+\ and Ctrl+Z typed at it reach it alone, not this script and
# make above it: stopped by Ctrl+C it ends as a key script that ran out
# does (status 3), which from the keyboard is an ordinary end of the demo.
# Ctrl+Z stops the menu, then this script and make with it, so that the
# shell gets the terminal back; fg goes on with the menu.
if [ -n "${VKO_KEYS:-}" ] || ! [ -t 0 ]; then
  VKO_DATA="$data" exec "$bin/vko" --database CUSTOMER
fi
set -m
status=0
VKO_DATA="$data" "$bin/vko" --database CUSTOMER || status=$?
while [ "$status" = 148 ]; do  # 128 + SIGTSTP: the menu was stopped
  kill -TSTP 0                 # this script and make: back to the shell
  status=0
  fg >/dev/null || status=$?
done
[ "$status" = 3 ] && status=0
exit "$status"
