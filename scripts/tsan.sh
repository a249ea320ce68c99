#!/usr/bin/env bash
# Builds every test suite (tests/<lib>, one executable each) and the window
# smoke test with ThreadSanitizer and runs them all.
#
# oneTBB: Debian's library is not instrumented, so TSan would not see the
# synchronisation inside it. The script builds the installed version from
# Debian's source package with -fsanitize=thread (once, into
# build/tsan-tbb) and links the suites against it, so no suppression is
# needed and a race in a job on the pool is reported like any other.
#
# Self-check first: a deliberate race between a task_group job and the main
# thread (tests/support/tsan_pool_race.cpp) must be reported with its own
# file in the stack, or the run fails: the setup cannot go blind to pool
# jobs without notice. Extra arguments go to ctest. JOBS sets how many
# compilers and tests run at once (default: the processor count).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh

JOBS=${JOBS:-$(nproc)}
TBB_ROOT=$PWD/build/tsan-tbb

# ---- oneTBB with -fsanitize=thread, from the source package of the installed version
build_instrumented_tbb() {
  local version apt_dir src
  version=$(dpkg-query -W -f='${source:Version}' libtbb-dev)
  if [[ -f $TBB_ROOT/install/.version && $(cat "$TBB_ROOT/install/.version") == "$version" ]]; then
    return 0
  fi
  echo "tsan: building oneTBB $version with -fsanitize=thread"
  rm -rf "$TBB_ROOT"
  apt_dir=$TBB_ROOT/apt
  mkdir -p "$apt_dir/sources" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" \
    "$TBB_ROOT/src"
  # Source entries for the archives the system already uses, in an apt state
  # of our own: the system's apt configuration and lists stay untouched.
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [[ -f $f ]] && sed -E 's/^Types:.*/Types: deb-src/' "$f" >"$apt_dir/sources/$(basename "$f")"
  done
  if [[ -f /etc/apt/sources.list ]]; then
    sed -nE 's/^[[:space:]]*deb[[:space:]]+/deb-src /p' /etc/apt/sources.list \
      >"$apt_dir/sources/system.list"
  fi
  local apt_opts=(-o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$apt_dir/sources"
    -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -q)
  apt-get "${apt_opts[@]}" update
  (cd "$TBB_ROOT/src" && apt-get "${apt_opts[@]}" source "onetbb=$version")
  src=$(find "$TBB_ROOT/src" -mindepth 1 -maxdepth 1 -type d -name 'onetbb-*' | head -n 1)
  [[ -n $src ]] || { echo "tsan: the oneTBB source package did not unpack" >&2; exit 1; }
  cmake -S "$src" -B "$TBB_ROOT/build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_INSTALL_PREFIX="$TBB_ROOT/install" -DCMAKE_INSTALL_LIBDIR=lib \
    -DTBB_SANITIZE=thread -DTBB_TEST=OFF -DTBB_EXAMPLES=OFF -DTBB_STRICT=OFF \
    -DTBBMALLOC_BUILD=OFF -DTBB_ENABLE_IPO=OFF
  cmake --build "$TBB_ROOT/build" -j "$JOBS"
  cmake --install "$TBB_ROOT/build" >/dev/null
  echo "$version" >"$TBB_ROOT/install/.version"
}
build_instrumented_tbb

# ---- the suites -----------------------------------------------------------------
cmake -S . -B build/tsan -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
  -DVORLANE_TSAN=ON -DVORLANE_TESTS=ON \
  -DTBB_DIR="$TBB_ROOT/install/lib/cmake/TBB"
# Every folder of tests/ with test sources is a suite (support and smoke hold
# none of the form *_test.cpp).
suites=()
for dir in tests/*/; do
  lib=$(basename "$dir")
  if compgen -G "tests/$lib/*_test.cpp" >/dev/null; then
    suites+=("test_$lib")
  fi
done
# The smoke test (label ui_platform) runs the program itself.
cmake --build build/tsan -j "$JOBS" --target tsan_pool_race "${suites[@]}" \
  vorlane png_probe smoke_update_server

# Every binary must load the instrumented library, not the system's.
for exe in build/tsan/tests/tsan_pool_race "${suites[@]/#/build/tsan/tests/}"; do
  if ! ldd "$exe" | grep -q "$TBB_ROOT/install/lib/libtbb"; then
    echo "tsan: $exe does not load the instrumented oneTBB:" >&2
    ldd "$exe" | grep tbb >&2 || true
    exit 1
  fi
done

export TSAN_OPTIONS="halt_on_error=0 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"

# ---- self-check: a race on the pool is seen ----------------------------------------
race_log=build/tsan/pool_race.log
if build/tsan/tests/tsan_pool_race >"$race_log" 2>&1; then
  echo "tsan: self-check failed: the deliberate race on the pool ran without a report" >&2
  cat "$race_log" >&2
  exit 1
fi
if ! grep -q "WARNING: ThreadSanitizer: data race" "$race_log" ||
  ! grep -q "tsan_pool_race.cpp" "$race_log"; then
  echo "tsan: self-check failed: the deliberate race on the pool was not reported" >&2
  cat "$race_log" >&2
  exit 1
fi
echo "tsan: self-check passed: the deliberate race on the pool was reported"

labels=$(IFS='|'; echo "${suites[*]#test_}")
(cd build/tsan && ctest --output-on-failure -j "$JOBS" -L "^($labels)\$" "$@")
