#!/usr/bin/env bash
# Runs the whole test suite: installs and builds first (scripts/setup.sh is
# idempotent), then runs every CTest test, with an X server for the window tests.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
export BUILD_DIR

./scripts/setup.sh

# Window and editor tests need an X server; start a private Xvfb when none is given.
XVFB_PID=""
cleanup() { [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true; }
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null; then
  for n in $(seq 90 120); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
      Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
      XVFB_PID=$!
      export DISPLAY=":$n"
      for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
      break
    fi
  done
fi
export LIBGL_ALWAYS_SOFTWARE=1

ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)" "$@"
