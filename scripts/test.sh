#!/usr/bin/env bash
# Runs the whole test suite: installs and builds first (scripts/setup.sh is
# idempotent), then runs every CTest test, with an X server for the window tests.
#   scripts/test.sh [--sanitize asan|tsan [--scope hosts|wrappers]] [--build-only] [ctest arguments...]
# --sanitize asan builds into build-asan with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs the whole suite there; --sanitize tsan
# builds into build-tsan with ThreadSanitizer and runs the tests that cross
# threads. --scope hosts narrows either to the built plug-in driven through
# the wrappers and our test hosts (CTest label "hosts"), --scope wrappers to
# the wrappers around a fake plug-in (label "wrappers"), building only that:
# what CI can afford (see README.md, "Sanitizers"). --build-only stops after
# the build.
set -euo pipefail
cd "$(dirname "$0")/.."

SANITIZE=""
if [ "${1:-}" = "--sanitize" ]; then
  SANITIZE=${2:?"--sanitize needs asan or tsan"}
  shift 2
elif [[ "${1:-}" == --sanitize=* ]]; then
  SANITIZE=${1#--sanitize=}
  shift
fi
SCOPE=""
if [ -n "$SANITIZE" ] && [ "${1:-}" = "--scope" ]; then
  SCOPE=${2:?"--scope needs hosts or wrappers"}
  shift 2
  case "$SCOPE" in hosts|wrappers) ;; *) echo "unknown scope '$SCOPE' (hosts or wrappers)" >&2; exit 2 ;; esac
fi
BUILD_ONLY=""
if [ "${1:-}" = "--build-only" ]; then
  BUILD_ONLY=1
  shift
fi
SELECT=()
SUPP="$PWD/scripts/sanitizers"
case "$SANITIZE" in
  "") ;;
  asan)
    export PEMRIX_SANITIZE=address,undefined
    BUILD_DIR=${BUILD_DIR:-build-asan}
    export ASAN_OPTIONS=detect_leaks=1:strict_init_order=1:detect_stack_use_after_return=1
    export LSAN_OPTIONS="suppressions=$SUPP/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
    # Real hosts are not built with the sanitizer runtime, which must be the
    # first library of a process: they cannot load an instrumented plug-in.
    SELECT=(-LE real_host)
    ;;
  tsan)
    export PEMRIX_SANITIZE=thread
    BUILD_DIR=${BUILD_DIR:-build-tsan}
    export TSAN_OPTIONS="suppressions=$SUPP/tsan.supp:halt_on_error=1:second_deadlock_stack=1"
    # Only the tests that cross threads (label "threads"), and only what they
    # need is built: the whole suite twice more would not fit CI's time.
    export PEMRIX_TARGETS="core_tests crash_tests triple_tsan_test simd_tests window_test window_lost_setup_test wrapper_tests host_tests
      editor_host_tests widget_host_tests pemrix_editor_tests pemrix_menu_tests curve_host_tests editor_unseen_tests
      clap_host vst3_host pemrix"
    SELECT=(-L threads -LE real_host)
    ;;
  *) echo "unknown sanitizer '$SANITIZE' (asan or tsan)" >&2; exit 2 ;;
esac
case "$SCOPE" in
  hosts)
    export PEMRIX_TARGETS="pemrix clap_host vst3_host wrapper_tests host_tests unload_tests host_param_tests"
    SELECT=(-L hosts -LE real_host) ;;
  wrappers)
    export PEMRIX_TARGETS="wrapper_tests"
    SELECT=(-L wrappers) ;;
esac
BUILD_DIR=${BUILD_DIR:-build}
export BUILD_DIR

./scripts/setup.sh
[ -z "$BUILD_ONLY" ] || exit 0

# Window and editor tests need an X server; start a private Xvfb when none is given.
# The editor input tests run a second time on another private Xvfb with a window
# manager (openbox, with Debian's default configuration: click to focus), as on a
# desktop; PEMRIX_WM_DISPLAY names it, or an existing one when given.
PIDS=()
cleanup() { for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT
# Starts Xvfb on the first free display from 90; prints its number.
start_xvfb() {
  local n
  for n in $(seq 90 130); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
      Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
      PIDS+=($!)
      for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
      XVFB_NUMBER=$n
      return 0
    fi
  done
  return 1
}
if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null && start_xvfb; then
  export DISPLAY=":$XVFB_NUMBER"
fi
if [ -z "${PEMRIX_WM_DISPLAY:-}" ] && command -v Xvfb >/dev/null && command -v openbox >/dev/null \
    && command -v xprop >/dev/null && start_xvfb; then
  DISPLAY=":$XVFB_NUMBER" openbox --config-file /etc/xdg/openbox/rc.xml >/dev/null 2>&1 &
  PIDS+=($!)
  # The manager has taken the screen once it announces itself on the root.
  for _ in $(seq 100); do
    if DISPLAY=":$XVFB_NUMBER" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
      export PEMRIX_WM_DISPLAY=":$XVFB_NUMBER"
      break
    fi
    sleep 0.1
  done
  if [ -z "${PEMRIX_WM_DISPLAY:-}" ]; then
    echo "openbox did not start: the window manager tests are skipped" >&2
    # CI must not pass without them.
    [ "${CI:-}" != true ] || exit 1
  fi
elif [ -z "${PEMRIX_WM_DISPLAY:-}" ] && [ "${CI:-}" = true ]; then
  echo "Xvfb, openbox or xprop is missing: run scripts/setup.sh" >&2
  exit 1
fi
export LIBGL_ALWAYS_SOFTWARE=1

ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)" "${SELECT[@]}" "$@"
