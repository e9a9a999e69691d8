#!/usr/bin/env bash
# The lint gate: the whitespace rules of .editorconfig over every tracked text
# file, the layer rules of src/ (scripts/check_layers.py), clang-format over
# the C++ of src/, tests/ and bench/, clang-tidy over src/ with the build's
# compile_commands.json, and `npm run lint` when package.json has that script.
# Any finding fails it.
# With --fix, applies clang-format to those C++ files instead, and stops.
# clang-format and clang-tidy are version 16 (Debian 12's clang-14 cannot
# parse our C++20 with this libstdc++); setup.sh installs them.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

fix=0
case "${1:-}" in
  "") ;;
  --fix) fix=1 ;;
  *) echo "usage: scripts/lint.sh [--fix]" >&2; exit 2 ;;
esac

"$root/scripts/setup.sh"

format=clang-format-16
tidy=clang-tidy-16
jobs="$(nproc)"

mapfile -d '' -t cxx < <(git ls-files -z -- 'src/*.cpp' 'src/*.hpp' 'src/*.h' \
  'tests/*.cpp' 'tests/*.hpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.hpp' 'bench/*.h')

if ((fix)); then
  printf '%s\0' "${cxx[@]}" | xargs -0 -r -P "$jobs" -n 16 "$format" -i
  echo "formatted ${#cxx[@]} files"
  exit 0
fi

status=0
log="$(mktemp)"
trap 'rm -f "$log"' EXIT

# Whitespace: text files only (grep -I skips binaries); Markdown keeps its
# trailing spaces, which are line breaks there. Fuzz seeds are inputs, kept
# byte for byte.
mapfile -t text < <(git ls-files -z -- ':!fuzz/corpus/' | xargs -0 -r grep -Il '' -- 2>/dev/null || true)
for f in "${text[@]}"; do
  if grep -q $'\t' "$f"; then echo "$f: tab character (indent with spaces)"; status=1; fi
  if [[ "$f" != *.md ]] && grep -qE '[[:space:]]$' "$f"; then
    echo "$f: trailing whitespace or CR"; status=1
  fi
  if [ -n "$(tail -c1 "$f")" ]; then echo "$f: no newline at the end"; status=1; fi
done

# Layers: which folder of src/ may include which (README, Working here).
python3 "$root/scripts/check_layers.py" "$root" || status=1

# Formatting: the names of the files clang-format would change.
printf '%s\0' "${cxx[@]}" | xargs -0 -r -P "$jobs" -I{} \
  sh -c '"$0" --dry-run -Werror "$1" >/dev/null 2>&1 || echo "$1: not formatted"' "$format" {} >"$log"
if [ -s "$log" ]; then
  sort "$log"
  echo "clang-format: $(wc -l <"$log") files differ; scripts/lint.sh --fix formats them"
  status=1
fi

# clang-tidy reads how each file is compiled; configuring is enough (the one
# generated header comes from configure_file).
[ -f build/compile_commands.json ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
tidy_status=0
# clang-tidy 16's optional-access check now and then runs away on a file that
# it passes in seconds on another try (its solver's order follows addresses):
# a file still running after four minutes is checked once more.
once_more='timeout 240 "$0" -p build --quiet "$1" && exit 0
rc=$?; [ "$rc" -eq 124 ] || exit "$rc"
echo "$1: clang-tidy still running after 240 s; once more"
timeout 240 "$0" -p build --quiet "$1"'
python3 - "$root" <<'EOF' | xargs -0 -r -P "$jobs" -n 1 sh -c "$once_more" "$tidy" >"$log" 2>&1 || tidy_status=$?
import json, os, sys
src = os.path.join(sys.argv[1], "src") + os.sep
with open("build/compile_commands.json") as f:
    files = {os.path.normpath(os.path.join(e["directory"], e["file"])) for e in json.load(f)}
sys.stdout.write("".join(f + "\0" for f in sorted(files) if f.startswith(src)))
EOF
grep -vE '^[0-9]+ warnings? generated\.$' "$log" || true
if ((tidy_status)); then echo "clang-tidy: findings above"; status=1; fi

# The page's own linters, when the page has them.
if python3 -c 'import json, sys; sys.exit(0 if "lint" in json.load(open("package.json")).get("scripts", {}) else 1)'; then
  npm run --silent lint || status=1
fi

((status)) || echo "lint: clean"
exit "$status"
