#!/usr/bin/env bash
# Runs inside an X session (tests/smoke/in_x.sh, no window manager), in the locale the
# caller's environment names: starts the program, which asks for the Save As
# dialog (menu id 106 in its second frame); the real zenity opens, a user's
# typing (xdotool) names the file <path> in it and presses Enter; waits until
# the program wrote the project there. The dialog as shown is grabbed into
# <shot> before Enter.
#   zenity_round_trip.sh <vorlane executable> <path> <shot>
# Fails when no dialog showed or no file was written at <path>.
set -euo pipefail
# shellcheck source=tests/smoke/x_window.sh
source "$(dirname "$0")/x_window.sh"
exe=$1
path=$2
shot=$3

start_program "$shot.log" env VORLANE_SMOKE_MENU_ID=106 "$exe"

dialog=""
for _ in $(seq 1 480); do
  dialog=$(xdotool search --onlyvisible --class zenity 2>/dev/null | head -n 1) || true
  [[ -n $dialog ]] && break
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "zenity_round_trip: the program ended" >&2
    exit 1
  fi
  sleep 0.25
done
if [[ -z $dialog ]]; then
  echo "zenity_round_trip: no dialog appeared" >&2
  exit 1
fi
# The dialog draws its file list a moment after it maps.
sleep 2
xdotool windowfocus --sync "$dialog"
# The name field holds the suggested name, selected: typing replaces it.
xdotool key --clearmodifiers ctrl+a
# xdotool reads the text in its own locale: one that is installed.
LC_ALL=C.UTF-8 xdotool type --delay 40 "$path"
sleep 1
grab_screen "$shot" 0
xdotool key Return
for _ in $(seq 1 480); do
  [[ -s $path ]] && exit 0
  sleep 0.25
done
echo "zenity_round_trip: nothing was written at $path" >&2
ls -la "$(dirname "$path")" >&2
exit 1
