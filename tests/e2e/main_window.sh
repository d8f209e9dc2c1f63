#!/usr/bin/env bash
# Starts the program in a directory of sample pictures, finds its window by the
# caption, checks the client size, takes a screenshot and checks that the four
# picture boxes show pictures.
set -euo pipefail
program=$1 examples=$2 artifacts=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xsession.sh"
mkdir -p "$artifacts"
work=$(mktemp -d)
cp -r "$examples"/. "$work"/

start_x
(cd "$work" && exec "$program") >"$artifacts/main_window.log" 2>&1 &
APP_PID=$!

caption="BMP > Velmora Dapplework Converter v1.00"
id=$(wait_window "$caption") || { cat "$artifacts/main_window.log"; fail "no window titled \"$caption\""; }
size=$(window_size "$id")
[ "$size" = "888x643" ] || fail "client area is $size, expected 888x643"

sleep 1  # let the first paint settle
shot="$artifacts/main_window.png"
import -window "$id" "$shot"

# The four boxes (x, y): Original, Gray, ZX, ZX2; each 256 x 192.
for box in "320 24 Original" "616 24 Gray" "320 280 ZX" "616 280 ZX2"; do
  set -- $box
  spread=$(region_spread "$shot" 256 192 "$1" "$2")
  awk -v s="$spread" 'BEGIN { exit !(s > 0.02) }' || fail "$3 box looks empty (spread $spread)"
  echo "$3 box: spread $spread"
done
kill -0 "$APP_PID" 2>/dev/null || fail "the program exited"
rm -rf "$work"
echo "e2e main window: passed ($shot)"
