#!/usr/bin/env bash
# Installs what the build and the tests need (only what is missing), then
# configures and builds into build/. Sourced by run.sh and test.sh.
set -euo pipefail

# What building and running the program needs.
QUILLOX_RUN_PACKAGES=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-translations-l10n qt6-l10n-tools libx11-dev zlib1g-dev libspng-dev libdeflate-dev
  libfontconfig-dev
  fonts-ipafont-gothic
)
# And what the tests, benchmarks and fuzz targets need besides (python3 for
# the PNG fixtures, dpkg-dev and appstream for building and checking the
# Debian package, clang-format for the layout check).
QUILLOX_TEST_PACKAGES=(
  "${QUILLOX_RUN_PACKAGES[@]}"
  libgtest-dev libbenchmark-dev python3
  xvfb xauth xdotool openbox wmctrl libxtst-dev
  dpkg-dev appstream
  clang-14 libclang-rt-14-dev clang-format
)
# And what the benchmarks compare with besides: the peers' PNG writers and readers.
QUILLOX_BENCH_PACKAGES=(
  "${QUILLOX_TEST_PACKAGES[@]}"
  python3-pil libpng-dev
)

quillox_missing_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  echo "${missing[@]:-}"
}

quillox_install() {
  local missing
  missing=$(quillox_missing_packages "$@")
  [ -z "$missing" ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: $missing"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 update -q
  # shellcheck disable=SC2086
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends $missing
}

# Configures dir with the default preset of CMakePresets.json (further
# arguments go to the configure step) and builds it. Run from the source
# folder. Under CI (CI=true) warnings in our code are errors.
quillox_build() {
  local dir=$1; shift
  local werror=()
  [ "${CI:-}" = true ] && werror=(-DQUILLOX_WERROR=ON)
  cmake --preset default -B "$dir" "${werror[@]}" "$@" >/dev/null
  cmake --build "$dir" -j "$(nproc)"
}

# Configures dir for the program alone (no tests, no benchmarks) and builds
# only what running it needs.
quillox_build_program() {
  local dir=$1
  cmake --preset default -B "$dir" -DQUILLOX_TESTS=OFF -DQUILLOX_BENCH=OFF >/dev/null
  cmake --build "$dir" -j "$(nproc)" --target quillox
}
