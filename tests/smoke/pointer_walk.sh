#!/usr/bin/env bash
# Runs inside an X session (tests/smoke/in_x.sh, no window manager): starts the program,
# moves the real pointer over the window and reads back, from
# outside, the cursor the X server shows there (pointer_probe: XTest moves
# the pointer, XFixes reads the cursor).
#   pointer_walk.sh <vorlane executable> <pointer_probe executable> <shot prefix>
# Each step is "<name> <x> <y> <cursor wanted>" in the window's coordinates
# (the steps come on standard input); a step "pan <x> <y> <cursor>" holds the
# middle button there and drags the view while the cursor is read. Prints
# "<name> <cursor seen>" per step. Each step waits for the wanted cursor (the
# sanitized program draws a frame in about half a second under load), and
# grabs the screen with the pointer drawn into <shot prefix>-<name>.png.
set -euo pipefail
exe=$1
probe=$2
shots=$3

# shellcheck source=tests/smoke/x_window.sh
source "$(dirname "$0")/x_window.sh"
start_program "$shots.log" "$exe"
window_corner pointer_walk
# With no window manager nothing gives the window the keyboard focus, and
# the GUI toolkit takes the pointer's position only from a focused window.
xdotool search --name '^Vorlane$' windowfocus --sync

cursor_now() { "$probe" cursor </dev/null | cut -d' ' -f1; }
# Waits up to 30 s for `want`; prints what showed last.
wait_for() {
  local want=$1 seen=""
  for _ in $(seq 1 120); do
    seen=$(cursor_now)
    [[ $seen == "$want" ]] && break
    sleep 0.25
  done
  echo "$seen"
}
grab() { grab_screen "$shots-$1.png" 1; }

# The steps are read before the walk: nothing in it may eat them.
mapfile -t steps
for step in "${steps[@]}"; do
  read -r name x y want <<<"$step"
  [[ -n ${name:-} ]] || continue
  "$probe" move $((wx + x)) $((wy + y))
  if [[ $name == pan ]]; then
    # The view pans while the pointer moves with the middle button down: a
    # background loop keeps it moving, a few points at a time, while the cursor
    # is read; it ends with the script if a step fails.
    "$probe" down 2
    (
      for _ in $(seq 1 600); do
        "$probe" move_by -1 0
        sleep 0.1
      done
    ) &
    also_stop=$!
    seen=$(wait_for "$want")
    grab "$name"
    kill "$also_stop" 2>/dev/null || true
    wait "$also_stop" 2>/dev/null || true
    also_stop=""
    "$probe" up 2
  else
    seen=$(wait_for "$want")
    grab "$name"
  fi
  echo "$name $seen"
done
