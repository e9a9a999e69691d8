#!/usr/bin/env bash
# Sets up, builds and runs every test, then builds the Release type too. With
# --sanitize, also builds the unit tests with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs them.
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

if [ "${1:-}" = "--sanitize" ]; then
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVANE_SANITIZE=ON \
    -DORVANE_DESKTOP=OFF -DORVANE_BENCH=OFF >/dev/null
  ninja -C build-asan
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure -j "$jobs" -L unit || status=1
fi

exit "$status"
