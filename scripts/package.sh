#!/usr/bin/env bash
# Sets up, builds and packages the program as a Debian package in build/package/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
"$root/scripts/setup.sh"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build orvane
cpack -G DEB --config build/CPackConfig.cmake -B build/package
