#!/usr/bin/env bash
# Builds the libFuzzer targets (clang 16, AddressSanitizer and UBSan) and runs
# each one for a given number of seconds over its seeds.
#
#   scripts/fuzz.sh [seconds per target, default 60] [target ...]
#
# With 0 seconds each target only runs its seeds and corpus once, without
# fuzzing: ./test.sh does that, so a change that breaks the clang build or a
# reader's known inputs fails CI.
#
# Targets are the names of fuzz/*.cpp (all of them by default). Seeds live in
# fuzz/seeds/<target>/ and are only read; what a run finds goes to
# build/fuzz/corpus/<target>/ and is reused by the next run. A crash stops the
# script with a failure; its input is kept in build/fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
shift || true
if ! [[ "$seconds" =~ ^[0-9]+$ ]]; then
  echo "fuzz.sh: seconds must be a whole number, got '$seconds'" >&2
  exit 2
fi

if (($# > 0)); then
  targets=("$@")
else
  targets=()
  for src in fuzz/*.cpp; do
    targets+=("$(basename "$src" .cpp)")
  done
fi

export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR=1
CC=clang-16 CXX=clang++-16 cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVORLANE_FUZZ=ON -DVORLANE_TESTS=OFF -DVORLANE_BENCH=OFF >/dev/null
cmake --build build/fuzz -j "${FUZZ_JOBS:-4}" --target "${targets[@]/#/fuzz_}"

if ((seconds > 0)); then
  length=(-max_total_time="$seconds")
  how="for ${seconds}s"
else
  length=(-runs=0)
  how="over its seeds"
fi
mkdir -p build/fuzz/artifacts
for t in "${targets[@]}"; do
  corpus="build/fuzz/corpus/$t"
  mkdir -p "$corpus"
  args=("${length[@]}" -timeout=20 -rss_limit_mb=4096 -print_final_stats=1
    -artifact_prefix="build/fuzz/artifacts/$t-")
  if [[ -f "fuzz/$t.dict" ]]; then
    args+=(-dict="fuzz/$t.dict")
  fi
  dirs=("$corpus")
  if [[ -d "fuzz/seeds/$t" ]]; then
    dirs+=("fuzz/seeds/$t")
  fi
  echo "== fuzz_$t $how"
  # Each target writes its temporary files into a folder of its own.
  scratch="$(mktemp -d)"
  TMPDIR="$scratch" "build/fuzz/fuzz/fuzz_$t" "${args[@]}" "${dirs[@]}"
  rm -rf "$scratch"
done
