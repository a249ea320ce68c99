#!/usr/bin/env bash
# Builds the engine, model and timeline suites with ThreadSanitizer and runs
# them (the timeline suite for the spectrogram tile jobs on the pool).
# oneTBB ships uninstrumented, so TSan cannot see its synchronisation and
# reports races inside it; scripts/tsan.supp silences those (and only those),
# so that a race in our own code stands out. Extra arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh

JOBS=${JOBS:-$(nproc)}
cmake -S . -B build/tsan -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
  -DVORLANE_TSAN=ON -DVORLANE_TESTS=ON
suites=()
for lib in engine model ui_timeline; do
  if [[ -d "tests/$lib" ]]; then
    suites+=("test_$lib")
  fi
done
cmake --build build/tsan -j "$JOBS" --target "${suites[@]}"

export TSAN_OPTIONS="suppressions=$PWD/scripts/tsan.supp halt_on_error=0 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
labels=$(IFS='|'; echo "${suites[*]#test_}")
(cd build/tsan && ctest --output-on-failure -j "$JOBS" -L "^($labels)\$" "$@")
