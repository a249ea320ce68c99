#!/usr/bin/env bash
# Window smoke test: starts the real program under Xvfb (Mesa, no sound
# card), lets it draw a few frames, saves screenshots and checks them. The
# walk is split into scenes, each its own test with its own X server, work
# folder and time limit, so that a test runner starts them side by side;
# every scene writes its pictures (and each run's log) into the one output
# folder, named after the shot. The scenes:
#   themes      the window in both themes: size, the panel layout in the
#               theme's colours (top chrome, timeline, effects rack), the
#               spectrogram tile of the demo's split-view track, and the rack
#               moving while the demo plays
#   layout      a window asked smaller than the minimum stays 960 x 580;
#               Chinese from the start and Korean after switching at run time
#   tour        the tour's card over the darkened layout, English and Japanese
#   windows     the File menu's popup, the Amplify tool window, the plug-in
#               browser over an invented catalogue
#   jobs        import, save, open and export through stand-in file dialogs;
#               a wait for them that runs out ends the program, failing
#   outside     the real window grabbed from outside, no input sent
#   pointer     the pointer's cursor read back from outside over the window
#   play        a click on Play moves the time display
#   rss         the editor's resident size after start-up
#   dialogs     a file dialog left open, and SIGTERM while it is
#   zenity      Save As through the real zenity under locales not installed
#   master      the Master Bus tab's meters moving while the demo plays
#   onboarding  the language onboarding of a first start
#   update      the update window against a loopback update server
# A click or a screenshot that needs another thread, process or server to
# have answered (the update server, the jobs, the playing engine) waits for
# the state it needs (VORLANE_SMOKE_CLICK=x,y@state, VORLANE_SCREENSHOT_WHEN:
# see src/ui/shell/frame/smoke_script.hpp), not for a number of frames; the
# program fails, naming the state, when it does not show within its limit.
# SMOKE_ALL_SHOTS=1 adds more shots to the onboarding and update scenes.
#   scripts/smoke.sh <scene> <vorlane executable> <png_probe executable>
#                    <output folder> [<smoke_update_server executable>]
#   scripts/smoke.sh all ...      every scene in turn
#   scripts/smoke.sh --scenes     the scene names, one a line
set -euo pipefail
scenes=(themes layout tour windows jobs outside pointer play rss dialogs zenity master onboarding update)
if [[ ${1:-} == --scenes ]]; then
  printf '%s\n' "${scenes[@]}"
  exit 0
fi
scene=$1
exe=$2
probe=$3
out=$4
update_server=${5:-}
if [[ $scene == all ]]; then
  status=0
  for s in "${scenes[@]}"; do "$0" "$s" "$exe" "$probe" "$out" "$update_server" || status=1; done
  exit $status
fi
mkdir -p "$out"
root=$(cd "$(dirname "$0")/.." && pwd)
# Every program run gets an X server of its own.
in_x=$root/tests/smoke/in_x.sh
work=$(mktemp -d "${TMPDIR:-/tmp}/vorlane-smoke-$scene-XXXXXX")
trap 'rm -rf "$work"' EXIT

export SDL_AUDIODRIVER=dummy
export LIBGL_ALWAYS_SOFTWARE=1
# Mesa and the X libraries keep allocations until exit.
export ASAN_OPTIONS=${ASAN_OPTIONS:-}:detect_leaks=0
# The spectrogram tile is computed on the pool while the first frames draw;
# it is usually there by the second frame.
export VORLANE_SCREENSHOT_FRAMES=6
# The program asks for updates 1.5 s after start: never the real server from
# here. Nothing listens on the discard port, so the check fails at once.
export VORLANE_UPDATE_URL=http://127.0.0.1:9/vorlane/latest.json

fail=0
# Program arguments come from SMOKE_ARGS, the probed pixels from PROBE_PIXELS,
# menu ids to queue (VORLANE_SMOKE_MENU_ID) from SMOKE_MENU_ID, the invented
# plug-in catalogue with its browser open (VORLANE_SMOKE_PLUGINS) from SMOKE_PLUGINS,
# extra probe arguments (colours to count) from SMOKE_PROBE, the language from
# SMOKE_LANG (English by default). The tour was seen (it starts only with "--tour"),
# and the demonstration clips come in by the smoke hook VORLANE_SMOKE_DEMO.
run() {  # <theme word> <shot name> [resize WxH] [menu index]: prints the probe's lines
  local theme=$1 shot="$out/$2" resize=${3:-} menu=${4:-}
  local -a args probe_args pixels
  read -r -a args <<<"${SMOKE_ARGS:-}"
  read -r -a probe_args <<<"${SMOKE_PROBE:-}"
  read -r -a pixels <<<"${PROBE_PIXELS:-5 5 655 430 950 570}"
  export APPDATA="$work/$2"
  settings_in "$APPDATA" "${SMOKE_LANG:-en}" "$theme"
  rm -f "$shot"
  # Two marker flags on the ruler.
  VORLANE_SCREENSHOT="$shot" VORLANE_SMOKE_RESIZE="$resize" VORLANE_SMOKE_MARKERS=1,3.5 \
    VORLANE_SMOKE_OPEN_MENU="$menu" VORLANE_SMOKE_MENU_ID="${SMOKE_MENU_ID:-}" VORLANE_SMOKE_DEMO=1 VORLANE_SMOKE_FX="${SMOKE_FX:-1}" \
    VORLANE_SMOKE_PLUGINS="${SMOKE_PLUGINS:-}" "$in_x" 240 \
    "$exe" "${args[@]}" >"$out/$2.log" 2>&1 || {
    echo "smoke: the program failed ($2)" >&2; cat "$out/$2.log" >&2; return 1
  }
  if [[ ! -s $shot ]]; then
    echo "smoke: no screenshot ($2)" >&2; cat "$out/$2.log" >&2; return 1
  fi
  "$probe" "$shot" "${pixels[@]}" "${probe_args[@]}"
}

check() {  # <label> <probe output> <w> <h> <colour of each probed pixel>...
  local label=$1 got=$2 w=$3 h=$4
  shift 4
  local size
  size=$(head -n1 <<<"$got")
  if [[ $size != "$w $h" ]]; then
    echo "smoke: $label: window $size, expected $w $h"; fail=1
  fi
  while read -r x y c; do
    if [[ $c != "$1" ]]; then
      echo "smoke: $label: pixel $x,$y is $c, expected $1"; fail=1
    fi
    shift
  done < <(tail -n +2 <<<"$got")
}

# Pixels: the top chrome, then (1400 wide) the third demo clip's body and the
# empty area below the last row, or (960 wide: the side panel starts at 650)
# the side panel's left margin beside its cards and the bottom bar. Then a quiet part of the chirp's
# spectrogram tile, in the colour map's first colour in both themes (the
# placeholder before the tile arrives is the theme's sunken background).
# The top chrome holds the menu bar above the transport rows; the timeline
# starts below both. The effects rack (VORLANE_SMOKE_FX: the first track's
# Vocal Chain applied, its three cards open): the EQ card's switch in the accent
# colour, the card's fill, and the Track FX tab's "active" dot.
rack_pixels="1116 204 1104 200 1233 122"
timeline_pixels="5 5 700 448 950 588"
settings_in() {  # <folder> <language code or ""> [<theme word>]: a run's settings, the tour seen
  mkdir -p "$1/Vorlane"
  if [[ -n $2 ]]; then printf '%s' "$2" >"$1/Vorlane/language.txt"; fi
  if [[ -n ${3:-} ]]; then printf '%s' "$3" >"$1/Vorlane/theme.txt"; fi
  printf '1' >"$1/Vorlane/tour_seen_v1.txt"
}
region_sum() {  # <png> <w:h:x:y>: checksum of the pixels of that rectangle
  ffmpeg -v error -i "$1" -vf "crop=$2" -f rawvideo -pix_fmt rgb24 - | md5sum
}
count_of() {  # <probe output> <#RRGGBB>: the probe's count for the colour
  awk -v c="$2" '$1 == c { print $2 }' <<<"$1"
}
editor_pid() {  # <pid>: the descendant of <pid> that runs $exe, if any
  local c found
  for c in $(cat /proc/"$1"/task/*/children 2>/dev/null); do
    if [[ $(readlink -f /proc/"$c"/exe 2>/dev/null) == "$(readlink -f "$exe")" ]]; then
      echo "$c"; return 0
    fi
    if found=$(editor_pid "$c"); then echo "$found"; return 0; fi
  done
  return 1
}

# One screenshot of the demo project (VORLANE_SMOKE_DEMO= for an empty one):
# <shot> <theme> <stored language or "" for a first start> [VAR=value...].
# A stand-in xdg-open and a HOME of its own keep the saved update package
# and the file manager inside $work.
stubs="$work/stubs"
mkdir -p "$stubs" "$work/home"
printf '#!/bin/sh\nexit 0\n' >"$stubs/xdg-open"
chmod +x "$stubs/xdg-open"
shot_run() {
  local shot=$1 theme=$2 lang=$3
  shift 3
  local settings="$work/$shot-settings"
  settings_in "$settings" "$lang" "$theme"
  rm -f "$out/$shot"
  env APPDATA="$settings" HOME="$work/home" PATH="$stubs:$PATH" VORLANE_SCREENSHOT="$out/$shot" \
    VORLANE_SMOKE_DEMO=1 "$@" "$in_x" 240 "$exe" \
    >"$out/$shot.log" 2>&1 || {
    echo "smoke: the program failed ($shot)" >&2; cat "$out/$shot.log" >&2; return 1
  }
  [[ -s $out/$shot ]] || { echo "smoke: no screenshot ($shot)" >&2; return 1; }
}

scene_themes() {
  if got=$(PROBE_PIXELS=$timeline_pixels run dark dark.png); then
    check "dark theme" "$got" 1400 860 222428 3C3631 141518
    check "dark spectrogram" "$("$probe" "$out/dark.png" 600 223)" 1400 860 080810
    # shellcheck disable=SC2086
    check "dark rack" "$("$probe" "$out/dark.png" $rack_pixels)" 1400 860 EA580C 2A2C32 EA580C
  else fail=1; fi
  if got=$(PROBE_PIXELS=$timeline_pixels run light light.png); then
    check "light theme" "$got" 1400 860 EBEBE8 FBF8F2 ECECE8
    check "light spectrogram" "$("$probe" "$out/light.png" 600 223)" 1400 860 080810
    # shellcheck disable=SC2086
    check "light rack" "$("$probe" "$out/light.png" $rack_pixels)" 1400 860 D9480F FFFFFF D9480F
  else fail=1; fi

  # The track rack while the demo project plays (Vocal Chain on the first
  # track), a second into it: the EQ graph shows the spectrum under the curve
  # and the gain-reduction meter its bar, so both differ from the still
  # picture.
  eq_graph=250:130:1110:253
  gr_meter=250:14:1110:543
  for theme in dark light; do
    still=$([[ $theme == dark ]] && echo dark.png || echo light.png)
    if SMOKE_FX=play VORLANE_SCREENSHOT_WHEN=playing:1 run "$theme" "fx_play_$theme.png" >/dev/null; then
      for area in $eq_graph $gr_meter; do
        if [[ $(region_sum "$out/$still" "$area") == $(region_sum "$out/fx_play_$theme.png" "$area") ]]; then
          echo "smoke: rack ($theme): $area did not change while playing"; fail=1
        fi
      done
    else
      fail=1
    fi
  done
}

scene_layout() {
  if got=$(run light small.png 500x300); then
    check "resize below minimum" "$got" 960 580 EBEBE8 F2F2EF EBEBE8
    check "narrow rack" "$("$probe" "$out/small.png" 676 204)" 960 580 D9480F
  else
    fail=1
  fi

  # Chinese from the start, and Korean reached by switching at run time through
  # Japanese and Chinese (the atlas rebuilt and uploaded three times): the same
  # layout in the same colours; look at the text in zh.png and ko.png.
  if got=$(PROBE_PIXELS=$timeline_pixels SMOKE_LANG=zh run dark zh.png); then
    check "Chinese" "$got" 1400 860 222428 3C3631 141518
  else fail=1; fi
  if got=$(PROBE_PIXELS=$timeline_pixels VORLANE_SMOKE_LANGUAGES=ja,zh,ko VORLANE_SCREENSHOT_FRAMES=12 \
    run dark ko.png); then
    check "Korean after switching" "$got" 1400 860 222428 3C3631 141518
  else fail=1; fi
}

scene_tour() {
  # The tour over the demo project (dark theme): the third demo clip's body and
  # the empty area below the last row lie under the scrim (172/255 black); the
  # card's body (surface colour) and its orange "Next" button show undimmed.
  # The same in Japanese (tour_ja.png): look at its wrapped body text.
  for tour in en:tour.png ja:tour_ja.png; do
    shot=${tour#*:}
    if got=$(PROBE_PIXELS=$timeline_pixels SMOKE_LANG=${tour%%:*} SMOKE_ARGS=--tour \
      SMOKE_PROBE="#2A2C32 #EA580C" run dark "$shot"); then
      while read -r x y want; do
        pixel=$(awk -v x="$x" -v y="$y" '$1 == x && $2 == y { print $3 }' <<<"$got")
        if [[ $pixel != "$want" ]]; then
          echo "smoke: $shot: pixel $x,$y is $pixel, expected $want (under the scrim)"; fail=1
        fi
      done <<<$'700 448 141210\n950 588 070708'
      if (($(count_of "$got" "#2A2C32") < 15000)); then
        echo "smoke: $shot: no card body in the screenshot"; fail=1
      fi
      if (($(count_of "$got" "#EA580C") < 1500)); then
        echo "smoke: $shot: no Next button in the screenshot"; fail=1
      fi
    else
      fail=1
    fi
  done
}

scene_windows() {
  # The File menu's popup (white in the light theme) over the first track's
  # clip and the second.
  if got=$(PROBE_PIXELS="5 5 250 100 300 225" run light menu.png "" 1); then
    check "File menu open" "$got" 1400 860 EBEBE8 FFFFFF FFFFFF
  else
    fail=1
  fi

  # The Amplify window (menu id 307, queued on the second frame as a click on
  # its item would) centred over the third demo clip in the dark theme: its
  # body, and its gain slider's accent fill at +3 dB.
  if got=$(PROBE_PIXELS="700 440 650 422" SMOKE_MENU_ID=307 SMOKE_PROBE="#EA580C" \
    run dark amplify.png); then
    check "Amplify window" "$(head -n3 <<<"$got")" 1400 860 1E2024 EA580C
    if (($(count_of "$got" "#EA580C") < 300)); then
      echo "smoke: Amplify window: no slider fill in the screenshot"; fail=1
    fi
  else
    fail=1
  fi

  # The plug-in browser over four invented components (dark theme): the
  # window's body below the footer, the list's own darker fill, and the
  # highlighted row's accent "+ Add" button and bar (the marker flags alone
  # hold about 500 accent pixels).
  if got=$(PROBE_PIXELS="700 600 700 300" SMOKE_PLUGINS=1 SMOKE_PROBE="#EA580C" \
    run dark plugins.png); then
    check "plug-in browser" "$(head -n3 <<<"$got")" 1400 860 1E2024 18191C
    if (($(count_of "$got" "#EA580C") < 1200)); then
      echo "smoke: plug-in browser: no highlighted row in the screenshot"; fail=1
    fi
  else
    fail=1
  fi
}

scene_jobs() {
  # The scripted jobs run: a stand-in zenity first on PATH answers the file
  # dialogs; the program imports a WAV made here, saves the project as "proj",
  # opens proj.vorlane again and exports the mixdown to FLAC (see
  # VORLANE_SMOKE_JOBS in src/ui/shell/jobs/jobs.hpp).
  jobs_run() {
    local dir="$work/jobs" bin="$work/jobs-bin" log="$out/jobs.log"
    mkdir -p "$dir" "$bin"
    ln -sf "$root/tests/smoke/fake_zenity.sh" "$bin/zenity"
    ffmpeg -v error -f lavfi -i sine=frequency=440:duration=1 -ar 44100 -y "$dir/in.wav"
    export APPDATA="$work/jobs-settings"
    settings_in "$APPDATA" en
    rm -f "$out/jobs.png"
    PATH="$bin:$PATH" VORLANE_SMOKE_JOBS="$dir" VORLANE_SCREENSHOT="$out/jobs.png" \
      VORLANE_SCREENSHOT_WHEN=jobs-done \
      "$in_x" 240 "$exe" >"$log" 2>&1 || {
      echo "smoke: the program failed (jobs)" >&2; cat "$log" >&2; return 1
    }
    local want
    for want in "jobs: Imported 'in.wav'" "jobs: Saved project 'proj.vorlane'" \
      "jobs: Opened 'proj' (1 tracks, 0 markers)" "jobs: Exported 'mix.flac'" "jobs: done"; do
      if ! grep -qF "$want" "$log"; then
        echo "smoke: jobs: no line \"$want\"" >&2; cat "$log" >&2; return 1
      fi
    done
    [[ -s $dir/proj.vorlane ]] || { echo "smoke: jobs: proj.vorlane not written" >&2; return 1; }
    flac -t -s "$dir/mix.flac" || { echo "smoke: jobs: mix.flac does not decode" >&2; return 1; }
    local samples rate
    samples=$(metaflac --show-total-samples "$dir/mix.flac")
    rate=$(metaflac --show-sample-rate "$dir/mix.flac")
    if [[ $samples != "$rate" ]]; then
      echo "smoke: jobs: mix.flac holds $samples frames at $rate Hz, expected 1 s" >&2; return 1
    fi
  }
  jobs_run || fail=1

  # The same wait with no scripted jobs, which nothing can end: once its
  # 2 s run out the program must end by itself, failing, with a message that
  # names the state, and take no screenshot. Its own limit is half that of
  # the other runs, so a program that draws on past the wait fails here
  # (status 124) instead of holding the scene for the full limit.
  no_jobs_run() {
    local log="$out/jobs-none.log" rc=0 want
    want="smoke: the screenshot waited 2 s for jobs-done, which did not show"
    export APPDATA="$work/jobs-none-settings"
    settings_in "$APPDATA" en
    rm -f "$out/jobs-none.png"
    VORLANE_SCREENSHOT="$out/jobs-none.png" VORLANE_SCREENSHOT_WHEN=jobs-done \
      VORLANE_SMOKE_WAIT_SECONDS=2 "$in_x" 120 "$exe" >"$log" 2>&1 || rc=$?
    if ((rc == 124)); then
      echo "smoke: jobs: a wait that ran out did not end the program within 120 s" >&2
      cat "$log" >&2; return 1
    elif ((rc != 1)); then
      echo "smoke: jobs: a wait that ran out ended the program with status $rc, expected 1" >&2
      cat "$log" >&2; return 1
    fi
    if ! grep -qF "$want" "$log"; then
      echo "smoke: jobs: no line \"$want\"" >&2; cat "$log" >&2; return 1
    fi
    if [[ -e $out/jobs-none.png ]]; then
      echo "smoke: jobs: a screenshot was taken though its wait ran out" >&2; return 1
    fi
  }
  no_jobs_run || fail=1
}

scene_outside() {
  # From outside, as the user's screen shows it: the real X window, grabbed
  # with ffmpeg x11grab while no input at all is sent (the in-program
  # screenshots read the back buffer and cannot see a window that never
  # reaches the screen). Half a second after it first shows, it holds the
  # settled layout of the light theme with the demo project (the same points
  # as above, from the window's corner); its class is "Vorlane" as its title.
  outside_run() {
    export APPDATA="$work/outside-settings"
    settings_in "$APPDATA" en light
    local got wx wy pixels
    got=$(SCREEN=1600x1000 VORLANE_SMOKE_DEMO=1 "$in_x" 240 \
      "$root/tests/smoke/outside_grab.sh" "$exe" "$probe" \
      "$out/outside.png") || {
      echo "smoke: outside: $got" >&2; cat "$out/outside.png.log" >&2; return 1
    }
    read -r _ wx wy <<<"$(grep '^window ' <<<"$got")"
    if ! grep -qF 'WM_CLASS(STRING) = "Vorlane", "Vorlane"' <<<"$got"; then
      echo "smoke: outside: the window's class is not Vorlane: $got" >&2; return 1
    fi
    pixels=$("$probe" "$out/outside.png" $((wx + 5)) $((wy + 5)) $((wx + 700)) $((wy + 448)) \
      $((wx + 950)) $((wy + 588)))
    local want=(EBEBE8 FBF8F2 ECECE8) i=0 line
    while read -r line; do
      if [[ $line != *" ${want[i]}" ]]; then
        echo "smoke: outside: pixel $line, expected ${want[i]} (window at $wx,$wy)" >&2; return 1
      fi
      i=$((i + 1))
    done < <(tail -n +2 <<<"$pixels")
  }
  outside_run || fail=1
}

scene_pointer() {
  # The real pointer moved over the real window from outside (XTest), and the
  # cursor the X server shows read back (XFixes), in the light theme with the
  # demo project: the arrow over the menu bar, the vertical-resize cursor
  # over the first track's height handle, the I-beam in its name field, the
  # pointing hand over the ruler and the closed hand while the middle button
  # pans the view. Each step's picture (the pointer drawn in) is
  # pointer-<step>.png.
  pointer_run() {
    export APPDATA="$work/pointer-settings"
    settings_in "$APPDATA" en light
    local got want
    want=$'menu_bar left_ptr\nheight_handle sb_v_double_arrow\nname_field xterm\nruler hand2\npan closed_hand'
    got=$(SCREEN=1600x1000 VORLANE_SMOKE_DEMO=1 "$in_x" 600 \
      "$root/tests/smoke/pointer_walk.sh" "$exe" "$(dirname "$probe")/pointer_probe" \
      "$out/pointer" <<'STEPS'
menu_bar 1000 10 left_ptr
height_handle 60 270 sb_v_double_arrow
name_field 82 152 xterm
ruler 750 119 hand2
pan 700 330 closed_hand
STEPS
    ) || {
      echo "smoke: pointer: the walk failed: $got" >&2; cat "$out/pointer.log" >&2; return 1
    }
    if [[ $got != "$want" ]]; then
      echo "smoke: pointer: the cursors read back were"$'\n'"$got"$'\n'"expected"$'\n'"$want" >&2
      return 1
    fi
  }
  pointer_run || fail=1
}

scene_play() {
  # A scripted click on Play (VORLANE_SMOKE_CLICK, the centre of the button) in
  # an empty project: a screenshot before it and one once the engine has
  # played a quarter of a second must differ at the time display and agree
  # on the edit tools beside it.
  play_run() {  # <shot> [VAR=value...]
    local shot=$1
    shift
    shot_run "$shot" dark en VORLANE_SMOKE_DEMO= "$@"
  }
  if play_run play_before.png VORLANE_SCREENSHOT_FRAMES=4 &&
    play_run play_after.png VORLANE_SMOKE_CLICK="271,79@5" VORLANE_SCREENSHOT_WHEN=playing:0.25; then
    time_display=176:28:392:65
    tools=200:28:12:65
    if [[ $(region_sum "$out/play_before.png" $time_display) == \
      $(region_sum "$out/play_after.png" $time_display) ]]; then
      echo "smoke: play: the time display did not move after the click on Play"; fail=1
    fi
    if [[ $(region_sum "$out/play_before.png" $tools) != $(region_sum "$out/play_after.png" $tools) ]]; then
      echo "smoke: play: the edit tools changed too"; fail=1
    fi
  else
    fail=1
  fi
}

scene_rss() {
  # The editor's resident size after start-up, read from outside (/proc) once
  # its fonts are baked and a few frames drawn: an empty project in English,
  # every script's fonts (the onboarding), and English again after switching
  # through Japanese, Chinese and Korean. Printed always; checked when
  # SMOKE_MAX_RSS_MB is set (a Release build: sanitizer shadow memory makes a
  # Debug figure meaningless): English and the switches within that many MB,
  # the onboarding within SMOKE_MAX_RSS_ALL_MB (default 250), the switches back
  # within 10% of the start.
  rss_after_start() {  # <label> <font bakes to wait for> [program arguments...]: MB
    local label=$1 bakes=$2 log="$out/rss-$1.log" runner pid="" i kb n
    shift 2
    export APPDATA="$work/rss-$label"
    settings_in "$APPDATA" en
    "$in_x" 240 "$exe" "$@" >"$log" 2>&1 &
    runner=$!
    for ((i = 0; i < 1200; ++i)); do
      [[ -n $pid ]] || pid=$(editor_pid "$runner") || true
      n=$(grep -c "fonts for language" "$log" || true)
      if [[ -n $pid ]] && ((${n:-0} >= bakes)); then break; fi
      sleep 0.1
    done
    sleep 2  # the frames after the last bake
    kb=$(awk '/^VmRSS:/ { print $2 }' /proc/"$pid"/status 2>/dev/null || true)
    [[ -n $pid ]] && kill "$pid" 2>/dev/null
    wait "$runner" 2>/dev/null || true
    [[ -n $kb ]] || { echo "smoke: rss: the editor did not start ($label)" >&2; return 1; }
    echo $((kb / 1024))
  }
  if start_mb=$(rss_after_start english 1) &&
    all_mb=$(rss_after_start onboarding 1 --onboarding) &&
    switched_mb=$(VORLANE_SMOKE_LANGUAGES=ja,zh,ko,en rss_after_start switched 5); then
    echo "smoke: resident after start-up: ${start_mb} MB in English," \
      "${all_mb} MB with every script's fonts, ${switched_mb} MB after switching ja, zh, ko, en"
    if [[ -n ${SMOKE_MAX_RSS_MB:-} ]]; then
      if ((start_mb > SMOKE_MAX_RSS_MB || switched_mb > SMOKE_MAX_RSS_MB)); then
        echo "smoke: rss: above ${SMOKE_MAX_RSS_MB} MB"; fail=1
      fi
      if ((all_mb > ${SMOKE_MAX_RSS_ALL_MB:-250})); then
        echo "smoke: rss: every script's fonts above ${SMOKE_MAX_RSS_ALL_MB:-250} MB"; fail=1
      fi
      if ((switched_mb * 10 > start_mb * 11)); then
        echo "smoke: rss: switching languages kept memory (${start_mb} -> ${switched_mb} MB)"; fail=1
      fi
    fi
  else
    fail=1
  fi
}

scene_dialogs() {
  # A file dialog left open (a stand-in zenity that never answers; Open
  # Project asked for on the second frame): the window goes on drawing behind
  # it, so the screenshot comes, showing the light theme's layout; the
  # dialog's tool is ended with the editor. Then SIGTERM while the dialog is
  # open: the editor ends, and the dialog with it.
  dialog_bin="$work/dialog-bin"
  mkdir -p "$dialog_bin"
  printf '#!/bin/sh\necho $$ >"%s"\nexec sleep 100000\n' "$work/dialog-tool" >"$dialog_bin/zenity"
  chmod +x "$dialog_bin/zenity"
  dialog_tool_gone() {  # <label>: the stand-in zenity ran and is gone
    local tool
    tool=$(cat "$work/dialog-tool" 2>/dev/null || true)
    if [[ -z $tool ]]; then
      echo "smoke: $1: no file dialog was opened"; return 1
    fi
    if kill -0 "$tool" 2>/dev/null; then
      echo "smoke: $1: the dialog's tool outlived the editor"; kill "$tool"; return 1
    fi
  }
  rm -f "$work/dialog-tool"
  if got=$(PATH="$dialog_bin:$PATH" PROBE_PIXELS=$timeline_pixels SMOKE_MENU_ID=102 \
    VORLANE_SCREENSHOT_FRAMES=30 run light dialog-open.png); then
    check "file dialog open" "$got" 1400 860 EBEBE8 FBF8F2 ECECE8
    dialog_tool_gone "file dialog open" || fail=1
  else fail=1; fi
  dialog_sigterm() {
    local log="$out/dialog-sigterm.log" runner pid="" i
    export APPDATA="$work/dialog-sigterm"
    settings_in "$APPDATA" en
    rm -f "$work/dialog-tool"
    PATH="$dialog_bin:$PATH" VORLANE_SMOKE_DEMO=1 VORLANE_SMOKE_MENU_ID=102 "$in_x" 120 \
      "$exe" >"$log" 2>&1 &
    runner=$!
    for ((i = 0; i < 1200; ++i)); do
      [[ -n $pid ]] || pid=$(editor_pid "$runner") || true
      if [[ -n $pid && -s $work/dialog-tool ]]; then break; fi
      sleep 0.1
    done
    [[ -n $pid ]] && kill -TERM "$pid"
    if ! wait "$runner"; then
      echo "smoke: SIGTERM with a file dialog open did not end the editor"; cat "$log"; return 1
    fi
    dialog_tool_gone "SIGTERM with a file dialog open"
  }
  dialog_sigterm || fail=1
}

scene_zenity() {
  # Save As through the real zenity, under a LANG that names a locale not
  # installed here (Japanese, with the program in Japanese: a title the C
  # locale cannot convert; English: a chosen name's letters came back as
  # "?"). A user's typing names a file with Vietnamese letters; the project
  # must be written under exactly that name. The dialog as typed into is
  # zenity-<locale>.png.
  zenity_run() {  # <LANG> <program language>
    local lang=$1 code=$2 dir="$work/zenity-$1" log
    export APPDATA="$work/zenity-settings-$1"
    mkdir -p "$dir"
    settings_in "$APPDATA" "$code"
    if locale -a 2>/dev/null | grep -qix "${lang/UTF-8/utf8}"; then
      echo "smoke: zenity: $lang is installed here; run as it is" >&2
    fi
    log=$(env -u LC_ALL -u LC_CTYPE -u LC_MESSAGES -u LANGUAGE LANG="$lang" SCREEN=1600x1000 \
      VORLANE_SMOKE_DEMO=1 "$in_x" 300 \
      "$root/tests/smoke/zenity_round_trip.sh" "$exe" "$dir/Phỏng vấn.vorlane" \
      "$out/zenity-$lang.png" 2>&1) || {
      echo "smoke: zenity ($lang): $log" >&2; cat "$out/zenity-$lang.png.log" >&2; return 1
    }
    [[ -s "$dir/Phỏng vấn.vorlane" ]] || { echo "smoke: zenity ($lang): no project written" >&2; return 1; }
  }
  zenity_run ja_JP.UTF-8 ja || fail=1
  zenity_run en_US.UTF-8 en || fail=1
}

scene_master() {
  # The Master Bus tab while the demo project plays (VORLANE_SMOKE_MASTER: every
  # card open, every master effect and the mono check on): two screenshots, half
  # a second and two seconds into the project, must differ in the meter area
  # (the scope's trace, the readouts and the phase bar), in both themes.
  master_run() {  # <theme word> <shot name> <playhead in seconds>
    shot_run "$2" "$1" en VORLANE_SCREENSHOT_WHEN="playing:$3" VORLANE_SMOKE_MASTER=1
  }
  # The scope with the two meter boxes beside it, and the phase bar below.
  meter_area=265:145:1108:193
  for theme in dark light; do
    if master_run "$theme" "master_${theme}_a.png" 0.5 && master_run "$theme" "master_${theme}_b.png" 2; then
      if [[ $(region_sum "$out/master_${theme}_a.png" $meter_area) == \
        $(region_sum "$out/master_${theme}_b.png" $meter_area) ]]; then
        echo "smoke: master ($theme): the meters did not move while playing"; fail=1
      fi
    else
      fail=1
    fi
  done
}

scene_onboarding() {
  # The onboarding at a first start (no language stored, the language from
  # the environment). By default the three most telling shots: the first step
  # in Japanese (dark; the Japanese row selected in blue, the orange
  # "Continue"), the second through a click on its tab (dark; the default
  # preset's orange radio mark) and the third through a click on its tab
  # (light; the demo card's orange icon box and "Open Studio"). With
  # SMOKE_ALL_SHOTS=1 also the first step in English in both themes.
  onboarding_run() {  # <shot> <theme> <locale> <pixels and colours> [VAR=value...]
    local shot=$1 theme=$2 locale=$3 probes=$4 got
    shift 4
    local -a pixels=() want=()
    local x y c
    while read -r x y c; do
      pixels+=("$x" "$y"); want+=("$c")
    done <<<"$probes"
    shot_run "$shot" "$theme" "" LC_ALL="$locale" "$@" || return 1
    got=$("$probe" "$out/$shot" "${pixels[@]}") || return 1
    check "onboarding ($shot)" "$got" 1400 860 "${want[@]}"
  }
  # The card's tabs, in the window: the second and the third.
  tab2="680,278" tab3="835,278"
  onboarding_run onboarding-ja.png dark ja_JP.UTF-8 $'700 393 3B82F6\n850 625 EA580C' || fail=1
  onboarding_run onboarding-step2.png dark en_US.UTF-8 $'471 346 EA580C\n850 625 EA580C' \
    VORLANE_SCREENSHOT_FRAMES=12 VORLANE_SMOKE_CLICK="$tab2@4" || fail=1
  onboarding_run onboarding-step3.png light en_US.UTF-8 $'487 346 D9480F\n890 628 D9480F' \
    VORLANE_SCREENSHOT_FRAMES=12 VORLANE_SMOKE_CLICK="$tab3@4" || fail=1
  if [[ -n ${SMOKE_ALL_SHOTS:-} ]]; then
    onboarding_run onboarding-dark.png dark en_US.UTF-8 $'700 365 3B82F6\n850 625 EA580C' || fail=1
    onboarding_run onboarding-light.png light en_US.UTF-8 $'700 365 1D63ED\n850 625 D9480F' ||
      fail=1
  fi
}

scene_update() {
  # The update window against the loopback server (menu id 7 asks for the
  # check on the second frame): <server mode> <shot> <theme> <state to shoot>
  # [VAR=value...]. The click and the screenshot wait for the window's state,
  # which counts only once the automatic check (1.5 s after the start) was
  # asked for: it would turn the window back to checking for a moment.
  update_run() {
    local mode=$1 shot=$2 theme=$3 state=$4
    shift 4
    local url rc=0
    coproc SERVER { exec "$update_server" "$mode"; }
    read -r url <&"${SERVER[0]}"
    shot_run "$shot" "$theme" en VORLANE_UPDATE_URL="$url" VORLANE_SMOKE_MENU_ID=7 \
      VORLANE_SCREENSHOT_WHEN="$state" "$@" || rc=1
    kill "$SERVER_PID" 2>/dev/null || true
    wait "$SERVER_PID" 2>/dev/null || true
    return $rc
  }
  # By default two shots: the package downloaded, verified and saved after a
  # click on the orange "Save to Downloads" of the update-available state
  # (light; the state again with its green notice and the install button
  # offered again, the file in the Downloads folder) and a required update
  # over the darkened window. With SMOKE_ALL_SHOTS=1 also the update available
  # before the click, checking (the server stalls), downloading (the package
  # stalls) and an error (HTTP 503).
  if [[ -z $update_server ]]; then
    echo "smoke: update: no update server given"; fail=1; return
  fi
  install_click="838,474@update-available"
  saved="$work/home/Downloads/Vorlane-0.1.1-win-x64.zip"
  rm -f "$saved"
  if update_run available update-saved.png light update-saved \
    VORLANE_SMOKE_CLICK="$install_click"; then
    # The card's fill beside the release notes, and the orange install
    # button, counted: the notice holds the saved file's path, so its
    # height (and the centred window's place) follows the temporary folder.
    got=$("$probe" "$out/update-saved.png" 870 372 "#D9480F")
    check "update saved" "$(head -n2 <<<"$got")" 1400 860 FAFAF9
    if (($(count_of "$got" "#D9480F") < 1200)); then
      echo "smoke: update saved: no install button in the screenshot"; fail=1
    fi
    if [[ ! -s $saved || $(head -c 2 "$saved") != PK ]]; then
      echo "smoke: update saved: no package at $saved"; fail=1
    fi
  else fail=1; fi
  if update_run required update-required.png dark update-required; then
    # The scrim over the empty timeline, and the install button above it
    # (probed over the label's top margin: the label fills its middle).
    check "update required" "$("$probe" "$out/update-required.png" 100 700 790 489)" \
      1400 860 0A0B0C EA580C
  else fail=1; fi
  if [[ -n ${SMOKE_ALL_SHOTS:-} ]]; then
    if update_run available update-available.png dark update-available; then
      # The install button over its label's top margin, and the card.
      check "update available" "$("$probe" "$out/update-available.png" 790 467 700 440)" \
        1400 860 EA580C 18191C
    else fail=1; fi
    update_run stall-check update-checking.png dark update-checking || fail=1
    update_run stall-download update-downloading.png dark update-downloading \
      VORLANE_SMOKE_CLICK="$install_click" || fail=1
    update_run error update-error.png light update-error || fail=1
  fi
}

if [[ " ${scenes[*]} " != *" $scene "* ]]; then
  echo "smoke: no scene named $scene (scripts/smoke.sh --scenes lists them)" >&2
  exit 2
fi
"scene_$scene"
if ((fail)); then
  exit 1
fi
echo "smoke: $scene ok (screenshots in $out)"
