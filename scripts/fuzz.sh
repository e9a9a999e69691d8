#!/usr/bin/env bash
# Runs every libFuzzer target of build-fuzz/ for a bounded time each, starting
# from the seeds in fuzz/corpus/ (left untouched: new inputs go to a scratch
# folder). Usage: scripts/fuzz.sh [SECONDS_PER_TARGET]  (default 30, or
# ORVANE_FUZZ_SECONDS). A crash leaves its input in build-fuzz/crashes/ and
# fails the run; make it a unit test, then fix it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORVANE_FUZZ_BUILD:-$root/build-fuzz}"
seconds="${1:-${ORVANE_FUZZ_SECONDS:-30}}"
crashes="$build/crashes"
mkdir -p "$crashes"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

status=0
for seeds in "$root"/fuzz/corpus/*/; do
  name="$(basename "$seeds")"
  target="$build/fuzz/${name}_fuzz"
  [ -x "$target" ] || { echo "fuzz: $name: no target $target"; status=1; continue; }
  mkdir -p "$scratch/$name"
  started=$SECONDS
  if HOME="$scratch" ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
      "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
      -artifact_prefix="$crashes/$name-" "$scratch/$name" "$seeds" >"$scratch/$name.log" 2>&1; then
    runs="$(grep -o 'Done [0-9]* runs' "$scratch/$name.log" | tail -1 | tr -dc 0-9)"
    echo "fuzz: $name: ${runs:-0} executions in $((SECONDS - started)) s, no crash"
  else
    echo "fuzz: $name: FAILED after $((SECONDS - started)) s"
    tail -40 "$scratch/$name.log"
    status=1
  fi
done
exit "$status"
