# Shared by the e2e scripts: a private Xvfb display, torn down on exit.
# Usage: source xsession.sh; start_x; ... (DISPLAY is set)

fail() { echo "FAIL: $*" >&2; exit 1; }

start_x() {
  command -v Xvfb >/dev/null || fail "Xvfb is not installed (scripts/setup installs it)"
  local fd_file
  fd_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fd_file" 2>/dev/null &
  XVFB_PID=$!
  for _ in $(seq 1 100); do
    [ -s "$fd_file" ] && break
    sleep 0.1
  done
  [ -s "$fd_file" ] || fail "Xvfb did not start"
  export DISPLAY=":$(head -n1 "$fd_file")"
  rm -f "$fd_file"
  trap stop_all EXIT
}

stop_all() {
  [ -n "${APP_PID:-}" ] && kill "$APP_PID" 2>/dev/null
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null
  wait 2>/dev/null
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

# region_spread PNG W H X Y: standard deviation (0..1) of a region's pixels.
region_spread() {
  convert "$1" -crop "$2x$3+$4+$5" +repage -colorspace Gray -format '%[fx:standard_deviation]' info:
}
