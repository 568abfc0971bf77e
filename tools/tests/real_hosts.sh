#!/usr/bin/env bash
# Loads the built plug-in into real hosts from Debian packages, each run with a
# private temporary HOME so nothing outside it is read or written.
#   real_hosts.sh ardour_scan|ardour_export|ardour_params|qtractor_scan|qtractor_params PLUGIN.clap PLUGIN.vst3
set -euo pipefail
check=$1 clap=$2 vst3=$3
here=$(cd "$(dirname "$0")" && pwd)

HOME=$(mktemp -d)
export HOME
trap 'rm -rf "$HOME"' EXIT
mkdir -p "$HOME/.vst3"
ln -s "$vst3" "$HOME/.vst3/pemrix.vst3"

fail() { echo "FAILED: $*" >&2; exit 1; }

ardour_scan() {
  out=$(LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -f -v "$HOME/.vst3/pemrix.vst3" 2>&1) \
    || { echo "$out"; fail "the Ardour scanner could not load the module"; }
  echo "$out"
  grep -q "Class count: 1" <<<"$out" || fail "expected one class"
  grep -q "Found Plugin: pemrix" <<<"$out" || fail "the scanner did not find pemrix"
  grep -q 'uid="7A6F7276696B2E70656D726978000000"' <<<"$out" || fail "wrong class id"
  grep -q 'n_inputs="2" n_outputs="2" n_aux_inputs="2"' <<<"$out" || fail "wrong bus layout"
}

case $check in
  ardour_scan)
    ardour_scan
    ;;
  ardour_export)
    ardour_scan >/dev/null
    # A 1 kHz sine at -18 dBFS passes through the plug-in unchanged.
    ardour7-lua "$here/ardour_export.lua" "$HOME/session" "$HOME/export" || fail "the Ardour session failed"
    wav=$(ls "$HOME"/export/*.wav | head -n 1)
    stats=$(sox "$wav" -n stats 2>&1)
    echo "$stats"
    peak=$(awk '/^Pk lev dB/ {print $4}' <<<"$stats")
    rms=$(awk '/^RMS lev dB/ {print $4}' <<<"$stats")
    awk -v p="$peak" -v r="$rms" 'BEGIN { exit !(p > -18.1 && p < -17.9 && r > -21.1 && r < -20.9) }' \
      || fail "expected a -18 dBFS peak and -21 dBFS RMS on both channels, got $peak and $rms"
    ;;
  qtractor_scan)
    out=$(printf 'CLAP:%s\n' "$clap" | /usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan 2>&1)
    echo "$out"
    grep -q '^CLAP|pemrix|2:2|1:0|' <<<"$out" || fail "qtractor did not instantiate pemrix with stereo ports and a note input"
    ;;
  ardour_params)
    ardour_scan >/dev/null
    ardour7-lua "$here/ardour_params.lua" "$HOME/session" || fail "the Ardour parameter session failed"
    # Ardour keeps the plug-in's own state document in the session.
    chunk=$(sed -n 's:.*<chunk>\(.*\)</chunk>.*:\1:p' "$HOME/session/pemrix.ardour" | head -n 1)
    base64 -d <<<"$chunk" | grep -aq '{"version":"1.0.1","params":{.*"xsmpl":{"i32":3}' \
      || fail "the stored state lacks the document with Quality at X16"
    ;;
  qtractor_params)
    out=$(printf 'CLAP:%s\n' "$clap" | /usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan 2>&1)
    echo "$out"
    grep -q '^CLAP|pemrix|[^|]*|[^|]*|21:0|' <<<"$out" || fail "qtractor did not count 21 input parameters"
    ;;
  *)
    fail "unknown check $check"
    ;;
esac
echo OK
