# Sourced by the scripts that look at the program's window from outside, in
# an X session without a window manager: where X put the window, and a grab
# of the screen as the user's display shows it.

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
  IFS='x+' read -r _ _ wx wy <<<"$geometry"
}

grab_screen() {  # <png> <draw the pointer: 0 or 1>
  ffmpeg -nostdin -v error -f x11grab -draw_mouse "$2" -video_size "$SCREEN" -i "$DISPLAY" \
    -frames:v 1 -y "$1"
}
