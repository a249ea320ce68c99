#!/bin/sh
# Stands in for zenity in the window smoke test's scripted run: answers each
# file dialog with a path in $VORLANE_SMOKE_JOBS, as a user would pick it.
# The arguments of every call are appended to dialogs.log there.
dir=$VORLANE_SMOKE_JOBS
save=0 folder=0 suggested= title=
for a in "$@"; do
  printf '%s\n' "$a" >>"$dir/dialogs.log"
  case $a in
    --save) save=1 ;;
    --directory) folder=1 ;;
    --filename=*) suggested=${a#--filename=} ;;
    --title=*) title=${a#--title=} ;;
  esac
done
printf -- '--\n' >>"$dir/dialogs.log"
if [ "$folder" = 1 ]; then
  printf '%s\n' "$dir/stems"
elif [ "$save" = 1 ]; then
  case $suggested in
    *.vorlane) printf '%s\n' "$dir/proj" ;;
    *) printf '%s\n' "$dir/mix.flac" ;;
  esac
else
  case $title in
    *Project*) printf '%s\n' "$dir/proj.vorlane" ;;
    *) printf '%s\n' "$dir/in.wav" ;;
  esac
fi
