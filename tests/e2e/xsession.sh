# Shared by the e2e scripts, sourced with the script's arguments:
#   source xsession.sh PROGRAM EXAMPLES ARTIFACTS
# sets program, examples and artifacts, and gives a private Xvfb display
# (start_x), the program started in a copy of the examples (start_program) and
# closed as a user closes it (close_program). Everything started is torn down
# on exit.
set -euo pipefail
program=$(realpath "$1") examples=$2 artifacts=$3  # the program runs in another directory
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
mkdir -p "$artifacts"
# The tests need real X windows, whatever platform the caller's environment
# asks Qt for (offscreen is common in CI and is what the GUI tests use).
export QT_QPA_PLATFORM=xcb
caption="BMP > Velmora Dapplework Converter v1.00"  # the main window's

fail() { echo "FAIL: $*" >&2; exit 1; }

start_x() {
  command -v Xvfb >/dev/null || fail "Xvfb is not installed (scripts/setup installs it)"
  trap stop_all EXIT
  # A display number of its own, taken by the server's lock before it makes
  # its socket: servers that choose one themselves (-displayfd) while others
  # start can pick the same number, and the one that loses removes the
  # other's socket as it exits. A number another server holds makes this one
  # exit, and the next number is tried.
  local attempt display
  for attempt in $(seq 1 20); do
    display=$((100 + RANDOM % 800))
    [ -e "/tmp/.X$display-lock" ] && continue
    Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp 2>"$artifacts/xvfb-$display.log" &
    XVFB_PID=$!
    for _ in $(seq 1 100); do
      kill -0 "$XVFB_PID" 2>/dev/null || break
      if timeout 5 xdpyinfo -display ":$display" >/dev/null 2>&1; then
        export DISPLAY=":$display"
        return 0
      fi
      sleep 0.1
    done
    stop_process "$XVFB_PID"
    XVFB_PID=""
  done
  fail "Xvfb did not start or does not answer"
}

# stop_process PID: ends it, by force when it has not gone after 5 s.
stop_process() {
  kill "$1" 2>/dev/null || return 0
  for _ in $(seq 1 50); do
    kill -0 "$1" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -9 "$1" 2>/dev/null
  return 0
}

stop_all() {
  [ -n "${APP_PID:-}" ] && stop_process "$APP_PID"
  [ -n "${XVFB_PID:-}" ] && stop_process "$XVFB_PID"
  [ -n "${work:-}" ] && rm -rf "$work"
  return 0
}

# start_program NAME: starts the program in $work, a fresh copy of the examples,
# logging to $artifacts/NAME.log; prints nothing, sets APP_PID and log.
start_program() {
  work=$(mktemp -d)
  work=$(cd "$work" && pwd -P)  # as the program will see it
  cp -r "$examples"/. "$work"/
  log="$artifacts/$1.log"
  local attempt
  for attempt in 1 2 3; do
    (cd "$work" && exec "$program") >"$log" 2>&1 &
    APP_PID=$!
    # A program that found no X server at all (seen on a loaded two-core
    # machine, its server alive a moment before) gets a new server.
    for _ in $(seq 1 20); do
      kill -0 "$APP_PID" 2>/dev/null || break
      sleep 0.1
    done
    kill -0 "$APP_PID" 2>/dev/null && return 0
    grep -q "could not connect to display" "$log" || return 0
    cp "$log" "$artifacts/$1-no-display-$attempt.log"
    stop_process "$XVFB_PID"
    start_x
  done
}

# close_program ID: closes the program's window ID as its close button does and
# waits for the program to end. It must end by itself with status 0: under the
# sanitizers that includes the leak check at exit.
close_program() {
  local python=/usr/bin/python3 status=0
  [ -x "$python" ] || python=python3  # python3-xlib belongs to the system's Python
  "$python" "$here/close_window.py" "$1" || fail "cannot close window $1"
  for _ in $(seq 1 150); do
    kill -0 "$APP_PID" 2>/dev/null || break
    sleep 0.2
  done
  kill -0 "$APP_PID" 2>/dev/null && fail "the program still runs 30 s after its window was closed"
  wait "$APP_PID" || status=$?
  APP_PID=""
  if [ "$status" -ne 0 ]; then
    tail -60 "$log" >&2
    fail "the program ended with status $status after its window was closed"
  fi
}

# wait_window CAPTION: prints the id of the window with exactly that caption.
wait_window() {
  local id
  for _ in $(seq 1 150); do
    id=$(xdotool search --name "^$(printf '%s' "$1" | sed 's/[][\\.^$*+?(){}|]/\\&/g')\$" 2>/dev/null | head -n1)
    if [ -n "$id" ] && xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable'; then
      echo "$id"
      return 0
    fi
    sleep 0.2
  done
  return 1
}

# window_size ID: "WIDTHxHEIGHT" of the window's client area.
window_size() {
  local info
  info=$(xwininfo -id "$1")
  echo "$(echo "$info" | awk '/Width:/ {print $2}')x$(echo "$info" | awk '/Height:/ {print $2}')"
}

# menu_bar ID: the height of the menu bar above the main window's client area,
# which keeps its 888 x 643 (the bar is the window's, outside that area);
# fails when the window is not 888 wide or has no bar.
menu_bar() {
  local size width height
  size=$(window_size "$1")
  width=${size%x*} height=${size#*x}
  [ "$width" = 888 ] && [ "$height" -gt 643 ] && [ "$height" -lt 700 ] || return 1
  echo $((height - 643))
}

# region_saturation PNG W H X Y: the mean saturation (0..1) of a region.
region_saturation() {
  convert "$1" -crop "$2x$3+$4+$5" +repage -colorspace HSL -channel G -separate -format '%[fx:mean]' info:
}

# region_spread PNG W H X Y: standard deviation (0..1) of a region's pixels.
region_spread() {
  convert "$1" -crop "$2x$3+$4+$5" +repage -colorspace Gray -format '%[fx:standard_deviation]' info:
}
