#!/usr/bin/env bash
# Checks the layout of the tracked files: C++ as .clang-format describes it,
# and for every text file what .editorconfig asks (a final newline, no
# trailing white space outside Markdown, no tabs where spaces indent).
# Prints each file that is off and fails when there is one.
#   scripts/style_check.sh [--fix]    (--fix rewrites the C++ files in place)
set -euo pipefail
cd "$(dirname "$0")/.."

fix=false
[ "${1:-}" = --fix ] && fix=true
status=0

mapfile -t cpp < <(git ls-files '*.cpp' '*.h')
if command -v clang-format >/dev/null; then
  if $fix; then
    clang-format -i "${cpp[@]}"
  else
    for f in "${cpp[@]}"; do
      if ! clang-format --dry-run --Werror "$f" >/dev/null 2>&1; then
        echo "style: $f is not laid out as .clang-format says (clang-format -i $f)"
        status=1
      fi
    done
  fi
else
  echo "style: clang-format not installed, the C++ layout is not checked"
fi

mapfile -t texts < <(git ls-files | grep -v -E '\.(png|bmp|svg|ico|gz|qm)$' | grep -v -E '^(docs/screenshot)')
for f in "${texts[@]}"; do
  [ -f "$f" ] && [ -s "$f" ] || continue
  grep -Iq . "$f" || continue  # binary
  if [ -n "$(tail -c 1 "$f")" ]; then
    echo "style: $f does not end with a newline"
    status=1
  fi
  case "$f" in
    *.md) ;;
    *) if grep -n -E '[[:space:]]+$' "$f" | head -n 1 | grep -q .; then
         echo "style: $f has trailing white space (line $(grep -n -E '[[:space:]]+$' "$f" | head -n 1 | cut -d: -f1))"
         status=1
       fi ;;
  esac
  case "$f" in
    *.cpp | *.h | *.cmake | */CMakeLists.txt | CMakeLists.txt | *.sh | *.py)
      if grep -q -P '^\t' "$f"; then
        echo "style: $f indents with tabs"
        status=1
      fi ;;
  esac
done
exit "$status"
