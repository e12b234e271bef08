#!/bin/sh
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
# Stopped by Ctrl+C, the menu ends as a key script that ran out does
# (status 3; a second Ctrl+C ends it at once, as the signal's 130): from the
# keyboard that is an ordinary end of the demo, not a failure for make.
status=0
VKO_DATA="$data" "$bin/vko" --database CUSTOMER || status=$?
if [ -z "${VKO_KEYS:-}" ] && { [ "$status" = 3 ] || [ "$status" = 130 ]; }; then
  status=0
fi
exit "$status"
