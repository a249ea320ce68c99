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
  vorlane png_probe pointer_probe smoke_update_server

# Every binary must load the instrumented library, not the system's.
# (ldd's list is taken whole first: a grep -q that stops reading early would
# fail ldd with SIGPIPE under pipefail.)
for exe in build/tsan/tests/tsan_pool_race "${suites[@]/#/build/tsan/tests/}" \
  build/tsan/vorlane; do
  libs=$(ldd "$exe")
  if ! grep -q "$TBB_ROOT/install/lib/libtbb" <<<"$libs"; then
    echo "tsan: $exe does not load the instrumented oneTBB:" >&2
    grep tbb <<<"$libs" >&2 || true
    exit 1
  fi
done

# Suppressions: third-party libraries' known false positives only (the file
# gives the reason of each).
export TSAN_OPTIONS="halt_on_error=0 second_deadlock_stack=1 \
suppressions=$PWD/scripts/tsan_suppressions.txt ${TSAN_OPTIONS:-}"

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

# ---- the suites and the smoke test ---------------------------------------------------
# Every process writes what TSan says to a file of its own under reports/
# (named after the executable and the process id): the programs the smoke
# test starts, and may stop with a signal, are counted like the test
# executables, whose exit code alone would leave them out. (The stacks the
# real-time guard prints through the sanitizer land there too.)
reports=$PWD/build/tsan/reports
rm -rf "$reports"
mkdir -p "$reports"
export TSAN_OPTIONS="$TSAN_OPTIONS log_path=$reports/tsan log_exe_name=1 print_suppressions=1"
labels=$(IFS='|'; echo "${suites[*]#test_}")
status=0
(cd build/tsan && ctest --output-on-failure -j "$JOBS" -L "^($labels)\$" "$@") || status=$?
said=$(grep -lE "^(WARNING|FATAL): ThreadSanitizer|ThreadSanitizer: CHECK" "$reports"/* 2>/dev/null |
  sort || true)
suppressed=$(cat "$reports"/* 2>/dev/null |
  awk '/^ThreadSanitizer: Matched/ { on = 1; next } on && /^[0-9]+ / { n += $1; next } { on = 0 }
       END { print n + 0 }')
echo "tsan: $suppressed suppressed (third-party, scripts/tsan_suppressions.txt)"
if [[ -n $said ]]; then
  while read -r f; do
    echo "==== $f" >&2
    cat "$f" >&2
  done <<<"$said"
  count=$(xargs -d '\n' cat <<<"$said" | grep -c "^WARNING: ThreadSanitizer:" || true)
  echo "tsan: $count report(s) from $(wc -l <<<"$said") process(es), in the files above" >&2
  status=1
else
  echo "tsan: no report"
fi
exit "$status"
