#!/usr/bin/env bash
# Builds the fuzz targets with clang into fuzz-build/ and runs each for
# FUZZ_SECONDS (60 unless set). A crash fails the script and leaves its input
# under fuzz-build/artifacts/; the corpora grow under fuzz-build/corpus/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${FUZZ_SECONDS:-60}
build=$root/fuzz-build

if ! command -v clang++-14 >/dev/null; then
  echo "fuzz.sh: clang++-14 is needed" >&2
  exit 1
fi
# The "fuzz" presets of CMakePresets.json: clang 14, into fuzz-build/, only these targets.
(cd "$root" && cmake --preset fuzz >/dev/null && cmake --build --preset fuzz -j "$(nproc)")

rm -rf "$build/seeds"
"$build/fuzz/make_seeds" "$build/seeds"
# The PNG seeds: the unit tests' fixtures, every layout and some damage.
python3 "$root/tests/platform/png_fixtures.py" "$build/seeds/png"
rm -f "$build/seeds/png/"*.want
mkdir -p "$build/artifacts"
for target in bmp png settings recovery; do
  mkdir -p "$build/corpus/$target"
  echo "fuzz.sh: ${target}_fuzz for $seconds seconds"
  "$build/fuzz/${target}_fuzz" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
    -artifact_prefix="$build/artifacts/${target}-" -print_final_stats=1 \
    "$build/corpus/$target" "$build/seeds/$target" 2>"$build/${target}_fuzz.log" || {
      tail -n 60 "$build/${target}_fuzz.log" >&2
      echo "fuzz.sh: ${target}_fuzz failed; the input is in $build/artifacts/" >&2
      exit 1
    }
  grep -E '^stat::number_of_executed_units|^Done' "$build/${target}_fuzz.log" || true
done
echo "fuzz.sh: no crash. For a longer run: FUZZ_SECONDS=600 scripts/fuzz.sh"
