#!/usr/bin/env bash
# Runs a command in an X server of its own (Xvfb, 1600 x 1000, 24-bit),
# with DISPLAY and XAUTHORITY set, and ends the server after it. The server
# takes a free display itself (-displayfd), so that many can start at once:
# xvfb-run -a guesses a free number from the lock files, and two runs that
# start together can meet on one display, where the second's program is
# refused for want of the first's cookie.
#   tests/smoke/in_x.sh <seconds> <command...>
# Exits with the command's status, 124 when it ran out of time. The program
# takes SIGTERM as a request to quit, which a loop that hangs never reads:
# whatever still runs 10 s after the limit is killed.
set -uo pipefail
limit=$1
shift
dir=$(mktemp -d "${TMPDIR:-/tmp}/vorlane-x-XXXXXX")
xpid=""
trap 'if [[ -n $xpid ]]; then kill "$xpid" 2>/dev/null; wait "$xpid" 2>/dev/null; fi; rm -rf "$dir"' EXIT
trap 'exit 143' TERM INT

# The server takes every cookie of its file, whatever display an entry
# names; the client's entry names the display the server chose.
cookie=$(mcookie)
touch "$dir/server" "$dir/client"
xauth -q -f "$dir/server" add :0 . "$cookie"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -auth "$dir/server" 3>"$dir/display" \
  >"$dir/log" 2>&1 &
xpid=$!
n=""
for _ in $(seq 1 1200); do
  n=$(head -n1 "$dir/display" 2>/dev/null || true)
  [[ -n $n ]] && break
  kill -0 "$xpid" 2>/dev/null || break
  sleep 0.05
done
if [[ -z $n ]]; then
  echo "in_x: the X server did not start" >&2
  cat "$dir/log" >&2
  exit 1
fi
xauth -q -f "$dir/client" add ":$n" . "$cookie"
DISPLAY=":$n" XAUTHORITY="$dir/client" timeout -k 10 "$limit" "$@"
