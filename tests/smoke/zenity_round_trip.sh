#!/usr/bin/env bash
# Runs inside an X session (tests/smoke/in_x.sh, no window manager), in the locale the
# caller's environment names: starts the program, which asks for the Save As
# dialog (menu id 106 in its second frame); the real zenity opens, the file
# <path> is pasted into its name field, checked there, and Enter pressed; waits until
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
# The name comes in by the clipboard: xdotool's typing into GTK drops
# characters on a loaded machine. What reached the field is copied back out
# and compared before Enter, so a cut name fails here, not as a missing file.
field=""
for _ in 1 2 3; do
  printf '%s' "$path" | xclip -selection clipboard -t UTF8_STRING -i
  # The name field holds the suggested name, selected: pasting replaces it.
  xdotool key --clearmodifiers ctrl+a ctrl+v
  sleep 0.5
  printf 'nothing was copied' | xclip -selection clipboard -t UTF8_STRING -i
  xdotool key --clearmodifiers ctrl+a ctrl+c
  sleep 0.5
  field=$(xclip -selection clipboard -t UTF8_STRING -o 2>/dev/null) || true
  [[ $field == "$path" ]] && break
done
if [[ $field != "$path" ]]; then
  echo "zenity_round_trip: the name field holds '$field', not '$path'" >&2
  exit 1
fi
grab_screen "$shot" 0
xdotool key Return
for _ in $(seq 1 480); do
  [[ -s $path ]] && exit 0
  sleep 0.25
done
echo "zenity_round_trip: nothing was written at $path" >&2
ls -la "$(dirname "$path")" >&2
exit 1
