#!/usr/bin/env bash
# Fails when a library under src/ includes a header from a library above it,
# and when files of one library include each other in a cycle.
# Each line lists a folder and the include prefixes it may use (itself and
# what lies below it). A folder missing from the list may include anything.
set -euo pipefail
cd "$(dirname "$0")/.."

below_platform="engine plugins project media update model core dsp"
below_panels="ui/timeline ui/bars ui/fx ui/tools ui/widgets ui/toolkit ui/platform $below_platform"
rules=(
  "dsp:dsp"
  "core:core dsp"
  "model:model core dsp"
  "media:media model core dsp"
  "project:project media model core dsp"
  "update:update core dsp"
  "plugins:plugins core dsp"
  "engine:engine plugins media model core dsp"
  "ui/platform:ui/platform $below_platform"
  "ui/toolkit:ui/toolkit ui/platform $below_platform"
  "ui/widgets:ui/widgets ui/toolkit ui/platform $below_platform"
  "ui/timeline:ui/timeline ui/widgets ui/toolkit ui/platform $below_platform"
  "ui/fx:ui/fx ui/widgets ui/toolkit ui/platform $below_platform"
  "ui/tools:ui/tools ui/widgets ui/toolkit ui/platform $below_platform"
  "ui/bars:ui/bars ui/widgets ui/toolkit ui/platform $below_platform"
  "ui/shell:ui/shell $below_panels"
  # The shell's folders, bottom to top: commands <- app <- jobs <-
  # operations <- modals <- frame.
  "ui/shell/commands:ui/shell/commands ui/toolkit ui/platform $below_platform"
  "ui/shell/app:ui/shell/app ui/shell/commands $below_panels"
  "ui/shell/jobs:ui/shell/jobs ui/shell/app ui/shell/commands $below_panels"
  "ui/shell/operations:ui/shell/operations ui/shell/jobs ui/shell/app ui/shell/commands $below_panels"
  "ui/shell/modals:ui/shell/modals ui/shell/operations ui/shell/jobs ui/shell/app ui/shell/commands $below_panels"
  "ui/shell/frame:ui/shell/frame ui/shell/operations ui/shell/modals ui/shell/jobs ui/shell/app ui/shell/commands $below_panels"
)

status=0
for rule in "${rules[@]}"; do
  folder=${rule%%:*}
  allowed=${rule#*:}
  [[ -d src/$folder ]] || continue
  # Quoted includes with a folder part; same-folder includes ("x.hpp") are fine.
  while IFS=: read -r file line text; do
    header=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*)".*/\1/' <<<"$text")
    ok=0
    for prefix in $allowed; do
      [[ $header == "$prefix"/* ]] && ok=1 && break
    done
    if [[ $ok -eq 0 ]]; then
      echo "$file:$line: $folder may not include \"$header\"" >&2
      status=1
    fi
  done < <(grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*/' \
             src/"$folder"/*.hpp src/"$folder"/*.cpp 2>/dev/null || true)
done

if [[ $status -ne 0 ]]; then
  echo "check_includes: upward include found (allowed prefixes: scripts/check_includes.sh)" >&2
fi

# Cycles inside one library (a folder of src/ or src/ui/, with its
# sub-folders). A file and its header are one unit (x.cpp with x.hpp, named by
# their path below the library); a unit depends on the units whose headers any
# of its files include. Any cycle fails: move what both sides need into a
# unit of its own.
while IFS= read -r dir; do
  lib=${dir#src/}
  edges=""
  while IFS= read -r file; do
    from=${file#"$dir"/}
    from=${from%.*}
    folder=$(dirname "$from")
    while IFS= read -r header; do
      if [[ $header == "$lib"/* ]]; then
        to=${header#"$lib"/}
      elif [[ $header != */* ]]; then
        to=$header
        [[ $folder == . ]] || to=$folder/$header
      else
        continue
      fi
      to=${to%.*}
      [[ $to == "$from" ]] && continue
      edges+="$from $to"$'\n'
    done < <(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*)".*/\1/p' "$file")
  done < <(find "$dir" -name '*.hpp' -o -name '*.cpp' | sort)
  if ! loop=$(printf '%s' "$edges" | tsort 2>&1 >/dev/null) || [[ -n $loop ]]; then
    echo "src/$lib: files include each other in a cycle:" >&2
    sed -nE 's/^tsort: ([^ -][^ ]*)$/  \1/p' <<<"$loop" >&2
    status=1
  fi
done < <(find src -mindepth 1 -maxdepth 1 -type d ! -name ui; find src/ui -mindepth 1 -maxdepth 1 -type d)

exit $status
