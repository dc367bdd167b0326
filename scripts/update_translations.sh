#!/usr/bin/env bash
# Collects the texts the program shows into translations/*.ts, keeping the
# translations already made: run after adding or changing a text, then
# translate what is marked unfinished (with Qt Linguist, or by hand).
set -euo pipefail
cd "$(dirname "$0")/.."
lupdate=$(command -v lupdate || echo /usr/lib/qt6/bin/lupdate)
"$lupdate" -no-obsolete -locations none -source-language ja -target-language en \
  -tr-function-alias QT_TRANSLATE_NOOP+=QUILLOX_TRANSLATABLE \
  app editor input pointer render platform main.cpp -ts translations/quillox_en.ts
