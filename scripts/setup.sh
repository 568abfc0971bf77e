#!/usr/bin/env bash
# Installs what pemrix needs on Debian 12, builds it and installs the plug-in
# where hosts look for it (~/.clap and ~/.vst3). Safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libkissfft-dev libwebp-dev libcurl4-openssl-dev ca-certificates openssl
  libstb-dev
  libx11-dev libx11-xcb-dev libxcb1-dev libgl-dev libxtst-dev libxres-dev libegl-dev libgl1-mesa-dri libegl-mesa0 libglx-mesa0
  libxcursor1 libxfixes-dev dmz-cursor-theme
  xvfb xauth x11-utils xdotool openbox
  libfreetype-dev fonts-dejavu-core
  sox ardour qtractor
)

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

BUILD_DIR=${BUILD_DIR:-build}
# A compiler cache, where there is one, keeps the three builds of .ci/run short.
LAUNCHER=()
if command -v ccache >/dev/null; then
  LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
# PEMRIX_SANITIZE (for example "address,undefined" or "thread") builds an
# instrumented copy for the tests only: no benchmarks, nothing installed.
if [ -n "${PEMRIX_SANITIZE:-}" ]; then
  # -O1 with line tables only: instrumented, -O2 -g takes GCC about three
  # times as long, and the reports need no more than file and line.
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    -DPEMRIX_SANITIZE="$PEMRIX_SANITIZE" -DPEMRIX_BENCH=OFF "${LAUNCHER[@]}"
  # PEMRIX_TARGETS: build only these targets (default: all).
  # shellcheck disable=SC2086
  cmake --build "$BUILD_DIR" ${PEMRIX_TARGETS:+--target $PEMRIX_TARGETS}
  exit 0
fi
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${LAUNCHER[@]}"
cmake --build "$BUILD_DIR"
cmake --build "$BUILD_DIR" --target install-user
