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

"$root/scripts/setup.sh"

jobs="$(nproc)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build

status=0
ctest --test-dir build --output-on-failure -j "$jobs" || status=1

if [ -d tests/bridge ] && compgen -G "tests/bridge/test_*.py" >/dev/null; then
  ORVANE_BUILD="$root/build" /usr/bin/python3 -m pytest -q tests/bridge || status=1
fi

# The page's pure helpers, without a browser.
node --test tests/ui/ || status=1

# The page in Chromium against the real backend (the driver behind a relay).
ORVANE_BUILD="$root/build" node --test tests/page/ || status=1

# The real program under a private X server and session bus.
ORVANE_BUILD="$root/build" xvfb-run -a -s "-screen 0 1280x800x24" \
  dbus-run-session -- /usr/bin/python3 -m pytest -q tests/app || status=1

# The install tree, the Debian package, and the packaged program started from its menu entry.
ORVANE_BUILD="$root/build" xvfb-run -a -s "-screen 0 1280x800x24" \
  dbus-run-session -- /usr/bin/python3 -m pytest -q tests/install || status=1

# Every standard build type must build; the tests run once, on the default type.
{ cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null && ninja -C build-release; } || status=1

# Runs one part and says how long it took (CI's closing note gives the times).
timed() {
  local name="$1" started=$SECONDS
  shift
  "$@" || status=1
  echo "test.sh: $name took $((SECONDS - started)) s"
}

if [ "${1:-}" = "--sanitize" ]; then
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVANE_SANITIZE=ON \
    -DORVANE_DESKTOP=OFF -DORVANE_BENCH=OFF >/dev/null
  ninja -C build-asan
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure -j "$jobs" -L unit || status=1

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
