#!/usr/bin/env bash
# Installs everything the build and the tests use, from Debian's packages and
# the npm registry. Idempotent; run as root (or with sudo available).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libsodium-dev libargon2-dev libssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  python3 python3-pytest python3-argon2 python3-nacl
  faketime diceware
  libgtk-3-dev libwebkit2gtk-4.1-dev libdbusmenu-glib-dev libbrotli-dev brotli
  webkit2gtk-driver xvfb xauth dbus dbus-x11 x11-utils imagemagick python3-gi gir1.2-gtk-3.0
  libcurl4-openssl-dev ca-certificates openssl libzip-dev minisign xdg-utils
  chromium xclip xdotool python3-xlib
  dpkg-dev file desktop-file-utils appstream lintian
  clang-16 libclang-rt-16-dev
  clang-format-16 clang-tidy-16
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

# Node may come from another package that already ships npm.
command -v npm >/dev/null 2>&1 || missing+=(nodejs npm)

if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The page's fonts, its bundler (esbuild) and its linters, from package.json.
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ ! -d "$root/node_modules/@fontsource/inter" ] || [ ! -d "$root/node_modules/esbuild" ] ||
  [ "$root/package-lock.json" -nt "$root/node_modules" ]; then
  (cd "$root" && npm ci --no-audit --no-fund --loglevel=error)
fi
