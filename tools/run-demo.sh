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
VKO_DATA="$data" exec "$bin/vko" --database CUSTOMER
