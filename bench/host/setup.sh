#!/usr/bin/env bash
# What bench/host/startup.py needs beyond the project's own set-up: KeePassXC,
# an unrelated password manager measured beside the program as the peer.
# Only the benchmark uses it; the program and its tests never do.
set -euo pipefail

"$(cd "$(dirname "$0")/../.." && pwd)/scripts/setup.sh"
if ! dpkg-query -W -f='${Status}' keepassxc 2>/dev/null | grep -q "install ok installed"; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends keepassxc
fi
