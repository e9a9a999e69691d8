#!/usr/bin/env bash
# Sets up, builds and runs every test, then builds the Release type too. With
# --sanitize (what CI runs), also: the unit and bridge tests against the build
# with AddressSanitizer and UndefinedBehaviorSanitizer, the kill and
# failing-call tests of tests/faults, and every fuzz target for a bounded time.
# Longer runs: ORVANE_FAULTS_LONG=1 (1,000 kills per kind of write, every
# I/O call failed with each of four errnos rather than one in turn),
# ORVANE_FUZZ_SECONDS=N (per fuzz target; 30 by default).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

status=0
# Runs one part and says how long it took (CI's closing note gives the times).
timed() {
  local name="$1" started=$SECONDS
  shift
  "$@" || status=1
  echo "test.sh: $name took $((SECONDS - started)) s"
}

started=$SECONDS
"$root/scripts/setup.sh"
echo "test.sh: setup took $((SECONDS - started)) s"

jobs="$(nproc)"
started=$SECONDS
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build
echo "test.sh: build took $((SECONDS - started)) s"

timed "unit tests" ctest --test-dir build --output-on-failure -j "$jobs"

if [ -d tests/bridge ] && compgen -G "tests/bridge/test_*.py" >/dev/null; then
  timed "bridge tests" env ORVANE_BUILD="$root/build" /usr/bin/python3 -m pytest -q tests/bridge
fi

# The page's pure helpers, without a browser.
timed "page helper tests" node --test tests/ui/

# The page in Chromium against the real backend (the driver behind a relay).
timed "page tests" env ORVANE_BUILD="$root/build" node --test tests/page/

# The real program under a private X server and session bus.
timed "program tests" env ORVANE_BUILD="$root/build" xvfb-run -a -s "-screen 0 1280x800x24" \
  dbus-run-session -- /usr/bin/python3 -m pytest -q tests/app

# The install tree, the Debian package, and the packaged program started from its menu entry.
timed "install tests" env ORVANE_BUILD="$root/build" xvfb-run -a -s "-screen 0 1280x800x24" \
  dbus-run-session -- /usr/bin/python3 -m pytest -q tests/install

# Every standard build type must build; the tests run once, on the default type.
timed "release build" eval 'cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null &&
  ninja -C build-release'

if [ "${1:-}" = "--sanitize" ]; then
  timed "sanitized build" eval 'cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVANE_SANITIZE=ON \
    -DORVANE_DESKTOP=OFF -DORVANE_BENCH=OFF >/dev/null && ninja -C build-asan'
  timed "sanitized unit tests" env ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure -j "$jobs" -L unit

  # The command contracts against the sanitized driver. Preloaded libraries
  # (libfaketime) come after the sanitizer runtime there.
  timed "sanitized bridge tests" env ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:verify_asan_link_order=0 \
    UBSAN_OPTIONS=print_stacktrace=1 ORVANE_BUILD="$root/build-asan" /usr/bin/python3 -m pytest -q tests/bridge

  # SIGKILL during every kind of write, and every I/O call of it failed in turn.
  timed "kill tests" env ORVANE_BUILD="$root/build" /usr/bin/python3 -m pytest -q tests/faults/test_kills.py
  timed "failing-call tests" env ORVANE_BUILD="$root/build" \
    /usr/bin/python3 -m pytest -q tests/faults/test_failing_calls.py

  # Every reader of outside input under libFuzzer, for a bounded time each.
  timed "fuzz build" eval 'CC=clang-16 CXX=clang++-16 cmake -S . -B build-fuzz -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_FUZZ=ON -DORVANE_DESKTOP=OFF -DORVANE_BENCH=OFF >/dev/null &&
    ninja -C build-fuzz fuzzers'
  timed "fuzzing" "$root/scripts/fuzz.sh"
fi

exit "$status"
