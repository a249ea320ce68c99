#!/usr/bin/env bash
# Builds the Release configuration with benchmarks and runs every benchmark.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORLANE_TESTS=OFF -DVORLANE_BENCH=ON
cmake --build build/bench -j "$(nproc)"
shopt -s nullglob
benches=(build/bench/bench/bench_*)
if ((${#benches[@]} == 0)); then
  echo "bench.sh: no benchmarks yet"
  exit 0
fi
for b in "${benches[@]}"; do
  echo "== $b"
  "$b" "$@"
done
