#!/usr/bin/env bash
# Runs inside an X session (tests/smoke/in_x.sh, no window manager): starts the program
# and, sending it no input at all, grabs the screen from outside as the
# user's display shows it (ffmpeg x11grab of the root window) until the
# window shows anything but black; then grabs again half a second later,
# when the layout must have settled, and prints the window's position and
# its class (WM_CLASS). The program is ended by its process id.
#   outside_grab.sh <vorlane executable> <png_probe executable> <settled.png>
# Prints "window <x> <y>", then xprop's WM_CLASS line; fails when the window
# never showed.
set -euo pipefail
exe=$1
probe=$2
shot=$3

# shellcheck source=tests/smoke/x_window.sh
source "$(dirname "$0")/x_window.sh"
start_program "$shot.log" "$exe"
window_corner outside_grab

# The first picture that is not black where the top chrome lies.
shown=0
for _ in $(seq 1 120); do
  grab_screen "$shot" 0
  if [[ $("$probe" "$shot" $((wx + 5)) $((wy + 5)) | tail -n 1) != *" 000000" ]]; then
    shown=1
    break
  fi
  sleep 0.25
done
if ((!shown)); then
  echo "outside_grab: the window stayed black without input" >&2
  exit 1
fi
sleep 0.5
grab_screen "$shot" 0
echo "window $wx $wy"
xprop -name Vorlane WM_CLASS
