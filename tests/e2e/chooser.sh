#!/usr/bin/env bash
# Starts the program in a copy of the sample pictures, opens the directory
# chooser with the real "Select directory" button, double-clicks the
# sub-directory tall/, confirms with OK and checks that the file list changed
# and that the Original box now shows tall/night.bmp pixel for pixel.
# Screenshots of the dialog before and after the move land in the artifacts.
source "$(dirname "$0")/xsession.sh" "$@"

# differing IMAGE_A IMAGE_B: how many pixels differ (the images have one size).
differing() {
  local count
  count=$(compare -metric AE "$1" "$2" null: 2>&1) || true
  [[ "$count" =~ ^[0-9]+$ ]] || fail "cannot compare $1 with $2: $count"
  echo "$count"
}
# crop IMAGE WxH+X+Y NAME: the region as artifacts/NAME.png
crop() {
  convert "$1" -crop "$2" +repage "$artifacts/$3.png"
  echo "$artifacts/$3.png"
}

start_x
start_program chooser
main=$(wait_window "$caption") || { cat "$log"; fail "no window titled \"$caption\""; }
bar=$(menu_bar "$main") || fail "the main window is $(window_size "$main"), expected 888 x 643 below a menu bar"
sleep 1
before="$artifacts/chooser_main_before.png"
import -window "$main" "$before"

# "Select directory": x 16..289, y 475..505 of the main window's client area.
xdotool mousemove --window "$main" 150 $((490 + bar)) click 1
dialog=$(wait_window "Change directory") || fail "the chooser did not open"
size=$(window_size "$dialog")
[ "$size" = "312x349" ] || fail "the chooser's client area is $size, expected 312x349"
# Painted once the list shows its entries (297 x 233 at 8, 40).
for _ in $(seq 1 200); do
  sleep 0.1
  import -window "$dialog" "$artifacts/chooser_dialog.png"
  spread=$(region_spread "$artifacts/chooser_dialog.png" 297 233 8 40)
  awk -v s="$spread" 'BEGIN { exit !(s > 0.02) }' && break
done
awk -v s="$spread" 'BEGIN { exit !(s > 0.02) }' || fail "the directory list looks empty (spread $spread)"

# The list (8, 40) has rows of 17 pixels: one per level of the working
# directory from "/" down, then its sub-directories; tall/ is the only one.
levels=$(($(printf '%s' "$work" | tr -cd '/' | wc -c) + 1))
row_y=$((40 + 2 + levels * 17 + 8))
xdotool mousemove --window "$dialog" 120 "$row_y" click --repeat 2 --delay 80 1
# The entry of tall/ then stands one level deeper and is highlighted: the list changed.
for _ in $(seq 1 200); do
  sleep 0.1
  import -window "$dialog" "$artifacts/chooser_dialog_tall.png"
  moved=$(differing "$artifacts/chooser_dialog.png" "$artifacts/chooser_dialog_tall.png")
  [ "$moved" = "0" ] || break
done
[ "$moved" != "0" ] || fail "the directory list did not change after the double-click"

# OK: 24, 296, 121 x 33.
xdotool mousemove --window "$dialog" 84 312 click 1
for _ in $(seq 1 200); do
  xwininfo -id "$dialog" 2>/dev/null | grep -q 'Map State: IsViewable' || break
  sleep 0.1
done
xwininfo -id "$dialog" 2>/dev/null | grep -q 'Map State: IsViewable' && fail "the chooser stayed open after OK"
after="$artifacts/chooser_main_after.png"
night=$(crop "$work/tall/night.bmp" 96x192+0+0 chooser_night)
# Original (320, 24) shows the top-left 96 x 192 of night.bmp (96 x 250) exactly.
for _ in $(seq 1 200); do
  sleep 0.1
  import -window "$main" "$after"
  shown=$(differing "$(crop "$after" 96x192+320+$((24 + bar)) chooser_original_after)" "$night")
  [ "$shown" != "0" ] || break
done
[ "$shown" = "0" ] || fail "the Original box does not show tall/night.bmp ($shown pixels differ)"

# Files (16, 24, 273 x 449) lists night.bmp now instead of the four pictures.
files_diff=$(differing "$(crop "$before" 273x449+16+$((24 + bar)) chooser_files_before)" \
  "$(crop "$after" 273x449+16+$((24 + bar)) chooser_files_after)")
[ "$files_diff" != "0" ] || fail "the file list did not change"
echo "Files list: $files_diff pixels changed"

was=$(differing "$(crop "$before" 96x192+320+$((24 + bar)) chooser_original_before)" "$night")
[ "$was" != "0" ] || fail "the Original box showed night.bmp before the move already"

kill -0 "$APP_PID" 2>/dev/null || fail "the program exited"
close_program "$main"
echo "e2e chooser: passed ($artifacts/chooser_dialog.png)"
