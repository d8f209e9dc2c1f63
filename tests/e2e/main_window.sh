#!/usr/bin/env bash
# Starts the program in a directory of sample pictures, finds its window by the
# caption, checks the client size below the menu bar, takes a screenshot,
# checks that the four picture boxes show pictures, opens the menus (File by a
# click, View's commands by their shortcuts: the levels in Spectrum colours,
# the zoom) and looks at the boxes, and closes the window.
source "$(dirname "$0")/xsession.sh" "$@"

start_x
start_program main_window
id=$(wait_window "$caption") || { cat "$log"; fail "no window titled \"$caption\""; }
bar=$(menu_bar "$id") || fail "window is $(window_size "$id"), expected 888 x 643 below a menu bar"

shot="$artifacts/main_window.png"
# The four boxes (x, y): Original, Gray, ZX, ZX2; each 256 x 192. A loaded
# machine may take a while for the first paint: look again until all show.
boxes=("320 $((24 + bar)) Original" "616 $((24 + bar)) Gray" "320 $((280 + bar)) ZX" "616 $((280 + bar)) ZX2")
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

# The gray-level boxes are gray until the View menu's Ctrl+L shows the levels
# in the Spectrum's colours; the original keeps its own.
gray_box() { set -- ${boxes[1]}; region_saturation "$shot" 256 192 "$1" "$2"; }
awk -v s="$(gray_box)" 'BEGIN { exit !(s < 0.01) }' || fail "the gray box has colour before Ctrl+L"
xdotool mousemove --window "$id" 200 $((530 + bar)) click 1  # the window's background: the focus
before="$artifacts/main_window_before.png"
cp "$shot" "$before"
xdotool key ctrl+l
for _ in $(seq 1 50); do
  sleep 0.2
  import -window "$id" "$shot"
  awk -v s="$(gray_box)" 'BEGIN { exit !(s > 0.2) }' && break
done
awk -v s="$(gray_box)" 'BEGIN { exit !(s > 0.2) }' || fail "Ctrl+L left the gray box gray (saturation $(gray_box))"
cp "$shot" "$artifacts/main_window_spectrum.png"

# Ctrl+plus: the original's box shows a quarter of what it showed, enlarged.
xdotool key ctrl+plus
zoomed="$artifacts/main_window_zoom.png"
for _ in $(seq 1 50); do
  sleep 0.2
  import -window "$id" "$zoomed"
  diff=$(compare -metric AE -crop "256x192+320+$((24 + bar))" "$before" "$zoomed" null: 2>&1 || true)
  [ "${diff%% *}" != 0 ] && break
done
[ "${diff%% *}" != 0 ] || fail "Ctrl+plus did not change the original's box"

# The File menu opens on a click on its title and shows its commands.
xdotool mousemove --window "$id" 20 $((bar / 2)) click 1
sleep 1
import -window root "$artifacts/main_window_file_menu.png"
menus=$(xdotool search --onlyvisible --class dapplework 2>/dev/null | wc -l)
xdotool key Escape
sleep 0.3
[ "$menus" -ge 2 ] || fail "no File menu opened ($menus windows)"
close_program "$id"
echo "e2e main window: passed ($shot)"
