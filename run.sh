#!/usr/bin/env bash
# Installs dependencies, builds the Release configuration and starts the editor.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORLANE_TESTS=OFF
cmake --build build/release -j "$(nproc)"
exec build/release/vorlane "$@"
