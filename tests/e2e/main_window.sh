#!/usr/bin/env bash
# Starts the program in a directory of sample pictures, finds its window by the
# caption, checks the client size, takes a screenshot, checks that the four
# picture boxes show pictures, and closes the window.
source "$(dirname "$0")/xsession.sh" "$@"

start_x
start_program main_window
id=$(wait_window "$caption") || { cat "$log"; fail "no window titled \"$caption\""; }
size=$(window_size "$id")
[ "$size" = "888x643" ] || fail "client area is $size, expected 888x643"

shot="$artifacts/main_window.png"
# The four boxes (x, y): Original, Gray, ZX, ZX2; each 256 x 192. A loaded
# machine may take a while for the first paint: look again until all show.
boxes=("320 24 Original" "616 24 Gray" "320 280 ZX" "616 280 ZX2")
for _ in $(seq 1 50); do
  sleep 0.2
  import -window "$id" "$shot"
  empty=""
  for box in "${boxes[@]}"; do
    set -- $box
    spread=$(region_spread "$shot" 256 192 "$1" "$2")
    awk -v s="$spread" 'BEGIN { exit !(s > 0.02) }' || empty="$empty $3 (spread $spread)"
  done
  [ -z "$empty" ] && break
done
[ -z "$empty" ] || fail "boxes look empty:$empty"
kill -0 "$APP_PID" 2>/dev/null || fail "the program exited"
close_program "$id"
echo "e2e main window: passed ($shot)"
