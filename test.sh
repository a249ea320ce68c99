#!/usr/bin/env bash
# Checks the include order, installs dependencies, checks format, then
# builds with ASan+UBSan and runs every test: the checks that take seconds
# come before the build that takes minutes. The benchmarks are built too, so
# a change that breaks one fails here; they are not run. Last the fuzz
# targets, our clang build, are built and run once over their seeds.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/check_includes.sh
./scripts/deps.sh
./scripts/check_format.sh

# Paths below the checkout are hashed relative to it, so a second clone (or
# a CI run in a fresh folder) reuses the objects ccache keeps from the first.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR=1

JOBS=${JOBS:-$(nproc)}
cmake -S . -B build/test -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
  -DVORLANE_SANITIZE=ON -DVORLANE_TESTS=ON -DVORLANE_BENCH=ON
cmake --build build/test -j "$JOBS"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
(cd build/test && ctest --output-on-failure -j "$JOBS")

# Clang 16 builds nothing else of ours, so only this keeps its build whole.
FUZZ_JOBS="$JOBS" ./scripts/fuzz.sh 0
