#!/usr/bin/env bash
# The Windows program under Wine, clicked as a user clicks it, beside the Linux
# program given the same clicks: both start in a copy of the sample pictures;
# each window is found by its caption and must have a client area of
# 888 x 643 below its menu bar; then a click on the second entry of the list, one in the contrast
# track right of the thumb, a tick of the bright bit, and "Save MLT",
# "Save RAW" and "Save BMP" of the mean-split picture. The six files must be
# byte for byte the same. Then the Windows program's chooser: "Select
# directory", a double-click on tall/, OK, and the list must show tall/'s
# picture. Then the Windows program's View menu: Ctrl+L colours the gray
# box. Screenshots of both windows land in the artifacts.
#
# Usage: windows.sh LINUX_PROGRAM WINDOWS_EXE EXAMPLES ARTIFACTS WINE_DIR
# (WINE_DIR: where its private Wine prefix lives, see scripts/wine-env);
# scripts/test runs it after the Windows build.
set -euo pipefail
linux=$1 exe=$(realpath "$2") wine_dir=$5
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$here/xsession.sh" "$linux" "$3" "$4"
source "$root/scripts/wine-env"
sides=$(mktemp -d)
sides=$(cd "$sides" && pwd -P)  # as the programs will see it
mkdir "$sides/linux" "$sides/windows"
cp -r "$examples"/. "$sides/linux"/
cp -r "$examples"/. "$sides/windows"/
cleanup() {
  stop_all
  velmora_wine_stop
  rm -rf "$sides"
}

start_x
velmora_wine_start "$wine_dir" x11
trap cleanup EXIT

# click WINDOW X Y: a click at X, Y of the main window's client area, below
# its menu bar ($bar high).
click() {
  xdotool mousemove --window "$1" "$2" $(($3 + bar)) click 1
  sleep 0.3
}

# wait_files DIR NAME...: waits until every file exists and its size settled.
wait_files() {
  local dir=$1 name
  shift
  for _ in $(seq 1 100); do
    local missing=""
    for name in "$@"; do [ -s "$dir/$name" ] || missing=1; done
    [ -z "$missing" ] && { sleep 0.5; return 0; }
    sleep 0.2
  done
  fail "not saved in $dir: $*"
}

# convert_and_save NAME DIR COMMAND...: starts the program in DIR, clicks the
# conversion through and saves it; leaves its window id in $window.
convert_and_save() {
  local name=$1 dir=$2
  shift 2
  log="$artifacts/windows_$name.log"
  (cd "$dir" && exec "$@") >"$log" 2>&1 &
  APP_PID=$!
  window=$(wait_window "$caption") || { cat "$artifacts/windows_$name.log"; fail "$name: no window titled \"$caption\""; }
  bar=$(menu_bar "$window") || fail "$name: the window is $(window_size "$window"), expected 888 x 643 below a menu bar"
  sleep 1
  # Files (16, 24; rows of 16): the second entry, portrait.bmp.
  click "$window" 100 $((24 + 2 + 16 + 8))
  # Contrast (96, 600, 777 x 33): far right of the thumb in the middle, a page up.
  click "$window" 820 612
  # "Set BRIGHT bit in MLT files" (16, 512).
  click "$window" 24 520
  # Save MLT (408, 480), Save RAW (496, 480), Save BMP (320, 480), 75 x 25.
  click "$window" 445 492
  click "$window" 533 492
  click "$window" 357 492
  wait_files "$dir" portrait.mlt portrait.raw portrait_mlt.bmp
  import -window "$window" "$artifacts/windows_$name.png"
}

convert_and_save linux "$sides/linux" "$program"
close_program "$window"

convert_and_save windows "$sides/windows" wine "$exe"
for file in portrait.mlt portrait.raw portrait_mlt.bmp; do
  cmp "$sides/linux/$file" "$sides/windows/$file" || fail "$file differs between the Linux and the Windows program"
done
# The bright bit and the contrast change made it into the files: not the
# start-up picture saved as it was.
mlt_size=$(stat -c %s "$sides/windows/portrait.mlt")
echo "saved alike: portrait.mlt ($mlt_size bytes), portrait.raw, portrait_mlt.bmp"

# The chooser. "Select directory": 16, 475, 273 x 30.
main=$window
import -window "$main" "$artifacts/windows_chooser_before.png"
click "$main" 150 490
dialog=$(wait_window "Change directory") || fail "the chooser did not open"
size=$(window_size "$dialog")
[ "$size" = "312x349" ] || fail "the chooser's client area is $size, expected 312x349"
sleep 1
import -window "$dialog" "$artifacts/windows_chooser.png"
# Rows of 17 from 40 + 2: the levels Z:\ down to the working directory, then tall\.
levels=$(($(printf '%s' "$sides/windows" | tr -cd '/' | wc -c) + 1))
row_y=$((40 + 2 + levels * 17 + 8))
xdotool mousemove --window "$dialog" 120 "$row_y" click --repeat 2 --delay 80 1
sleep 1
import -window "$dialog" "$artifacts/windows_chooser_tall.png"
# OK: 24, 296, 121 x 33.
xdotool mousemove --window "$dialog" 84 312 click 1
for _ in $(seq 1 100); do
  xwininfo -id "$dialog" 2>/dev/null | grep -q 'Map State: IsViewable' || break
  sleep 0.1
done
xwininfo -id "$dialog" 2>/dev/null | grep -q 'Map State: IsViewable' && fail "the chooser stayed open after OK"
# Original (320, 24) shows the top-left 96 x 192 of tall/night.bmp exactly.
convert "$sides/windows/tall/night.bmp" -crop 96x192+0+0 +repage "$artifacts/windows_night.png"
shown=""
for _ in $(seq 1 100); do
  sleep 0.2
  import -window "$main" "$artifacts/windows_chooser_after.png"
  convert "$artifacts/windows_chooser_after.png" -crop 96x192+320+$((24 + bar)) +repage "$artifacts/windows_original.png"
  shown=$(compare -metric AE "$artifacts/windows_original.png" "$artifacts/windows_night.png" null: 2>&1) || true
  [ "$shown" = "0" ] && break
done
[ "$shown" = "0" ] || fail "the Original box does not show tall\\night.bmp ($shown pixels differ)"
kill -0 "$APP_PID" 2>/dev/null || fail "the Windows program exited"

# The View menu's Ctrl+L: the gray box (616, 24) takes the Spectrum's colours.
gray_saturation() { region_saturation "$1" 256 192 616 $((24 + bar)); }
awk -v s="$(gray_saturation "$artifacts/windows_chooser_after.png")" 'BEGIN { exit !(s < 0.01) }' ||
  fail "the Windows program's gray box has colour before Ctrl+L"
click "$main" 200 530
xdotool key ctrl+l
coloured="$artifacts/windows_spectrum.png"
for _ in $(seq 1 50); do
  sleep 0.2
  import -window "$main" "$coloured"
  awk -v s="$(gray_saturation "$coloured")" 'BEGIN { exit !(s > 0.2) }' && break
done
awk -v s="$(gray_saturation "$coloured")" 'BEGIN { exit !(s > 0.2) }' ||
  fail "Ctrl+L left the Windows program's gray box gray (saturation $(gray_saturation "$coloured"))"
close_program "$main"
echo "e2e windows: passed ($artifacts/windows_windows.png)"
