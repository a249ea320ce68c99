# shellcheck shell=bash
# Sourced by the scripts that look at the program's window from outside, in
# an X session without a window manager: where X put the window, and a grab
# of the screen as the user's display shows it; and the program started so that
# it ends with the script.

start_program() {  # <log> <command...>: runs it in the background, sets pid; it ends with the script
  local log=$1
  shift
  "$@" >"$log" 2>&1 &
  pid=$!
  also_stop=""  # a helper of the caller's to end with it
  trap 'kill $also_stop "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true' EXIT
}

window_corner() {  # <caller's name>: sets wx and wy once a window named Vorlane is mapped
  local geometry=""
  for _ in $(seq 1 240); do
    geometry=$(xwininfo -root -tree 2>/dev/null | awk '/"Vorlane"/ { print $(NF-1); exit }')
    [[ -n $geometry ]] && break
    sleep 0.25
  done
  if [[ -z $geometry ]]; then
    echo "$1: no window named Vorlane appeared" >&2
    return 1
  fi
  # "1400x860+100+70" -> 100 70
  # shellcheck disable=SC2034 # the caller's
  IFS='x+' read -r _ _ wx wy <<<"$geometry"
}

grab_screen() {  # <png> <draw the pointer: 0 or 1>
  ffmpeg -nostdin -v error -f x11grab -draw_mouse "$2" -video_size "$SCREEN" -i "$DISPLAY" \
    -frames:v 1 -y "$1"
}
