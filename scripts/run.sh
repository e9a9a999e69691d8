#!/usr/bin/env bash
# Sets up, builds and starts the program; arguments are passed on.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
"$root/scripts/setup.sh"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build orvane
exec "$root/build/src/app/orvane" "$@"
