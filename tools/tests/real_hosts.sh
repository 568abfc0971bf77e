#!/usr/bin/env bash
# Loads the built plug-in into real hosts from Debian packages, each run with a
# private temporary HOME so nothing outside it is read or written.
#   real_hosts.sh ardour_scan|ardour_export|ardour_lowcut|ardour_limiter|ardour_params|qtractor_scan|qtractor_params \
#     PLUGIN.clap PLUGIN.vst3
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

# The float WAV export preset the Lua script asks for (Ardour's own presets are 16-bit).
float_preset() {
  mkdir -p "$HOME/.config/ardour7/export"
  cat >"$HOME/.config/ardour7/export/float.preset" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<ExportPreset id="3f0c6b1e-8a52-4d7e-9c1b-5e2f7a9d0c41" name="pemrix float WAV">
  <ExportFormat id="20b4ab09-6452-4cb3-bd66-b921cdbd2942"/>
  <ExportFilename>
    <Folder relative="1" path="export"/>
    <Field name="label" enabled="0"/>
    <Field name="session" enabled="0"/>
    <Field name="snapshot" enabled="0"/>
    <Field name="timespan" enabled="1"/>
    <Field name="revision" enabled="0"/>
    <Field name="time" enabled="0" value="T_None"/>
    <Field name="date" enabled="0" value="D_None"/>
  </ExportFilename>
</ExportPreset>
XML
}

# ardour_session SETTING: renders the setting's file into $HOME/export, in a
# session of its own. (Ardour 7.3's headless runner often crashes while closing
# a session that exported twice, with or without a plug-in, so every session
# exports once.)
ardour_session() {
  ardour_scan >/dev/null
  float_preset
  ardour7-lua "$here/ardour_export.lua" "$HOME/session-$1" "$HOME/export" "$1" || fail "the Ardour session failed"
}

# expect_level NAME SKIP PEAK_MIN PEAK_MAX RMS_MIN RMS_MAX: the levels (dBFS)
# of the exported file whose name ends in NAME, after SKIP seconds.
expect_level() {
  local wav
  wav=$(ls "$HOME"/export/*"$1" | head -n 1) || fail "no file $1 was exported"
  stats=$(sox "$wav" -n trim "$2" stats 2>&1)
  echo "$1: $stats"
  peak=$(awk '/^Pk lev dB/ {print $4}' <<<"$stats")
  rms=$(awk '/^RMS lev dB/ {print $4}' <<<"$stats")
  awk -v p="$peak" -v r="$rms" -v a="$3" -v b="$4" -v c="$5" -v d="$6" \
    'BEGIN { exit !(p >= a && p <= b && r >= c && r <= d) }' \
    || fail "$1: expected a peak in [$3, $4] and an RMS level in [$5, $6] dBFS, got $peak and $rms"
}

# float_peak NAME: the largest magnitude in the 32-bit float samples of the
# exported file whose name ends in NAME (its data chunk follows the word "data").
float_peak() {
  local wav offset
  wav=$(ls "$HOME"/export/*"$1" | head -n 1) || fail "no file $1 was exported"
  offset=$(grep -obUa data "$wav" | head -n 1 | cut -d: -f1)
  od -A n -v -t f4 -j $((offset + 8)) "$wav" |
    awk '{ for (i = 1; i <= NF; i++) { v = $i < 0 ? -$i : $i; if (v > m) m = v } } END { printf "%.9g\n", m }'
}

case $check in
  ardour_scan)
    ardour_scan
    ;;
  ardour_export)
    ardour_session dry
    # With the mix at 0 the 1 kHz sine at -18 dBFS passes at its level.
    expect_level render.wav 0 -18.1 -17.9 -21.1 -20.9
    ;;
  ardour_lowcut)
    ardour_session lowcut
    # A four-pole low-pass at 250 Hz (4x oversampled at 48 kHz) takes 1 kHz
    # down by 49.22 dB: |g^4 (1 + 1/z)^4 / ((1 + g) - (1 - g)/z)^4| at 1 kHz,
    # g = tan(pi 250 / 192000) to third order. Measured after the first second.
    expect_level render.wav 1 -67.5 -67.0 -70.5 -70.0
    ;;
  ardour_limiter)
    ardour_session safe
    ardour_session unsafe
    # The self-oscillating, +40 dB loud setting never leaves full scale with
    # the safety limiter on, and goes far beyond it with the limiter off.
    # sox clips float input at full scale as it reads, so the peaks are read raw.
    safe=$(float_peak safe.wav) unsafe=$(float_peak unsafe.wav)
    echo "peaks: safe $safe, unsafe $unsafe"
    awk -v s="$safe" -v u="$unsafe" 'BEGIN { exit !(s > 0.5 && s <= 1.0 && u > 10.0) }' \
      || fail "expected a peak in (0.5, 1] with the limiter and above 10 without, got $safe and $unsafe"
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
