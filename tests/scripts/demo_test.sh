#!/usr/bin/env bash
# The demo on a camera without a fixed frame rate (a CMOS2592): it says so,
# and the frames and playing time it reports are those of the file it wrote
# (read back with ffprobe).
# Usage: demo_test.sh DEMO_PROGRAM
set -uo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
output=$("$1" --camera 10 "$work" 2>&1) || { echo "FAIL: the demo failed: $output"; exit 1; }
failures=0
fail() { echo "FAIL: $*"; echo "$output"; failures=$((failures + 1)); }

grep -q "the camera has no fixed frame rate (-3): it runs at its own pace" <<< "$output" ||
  fail "no word of the camera's own pace"
read -r frames seconds < <(sed -nE 's/.*about ([0-9]+) frames, which the file plays in ([0-9.]+) s at 25 .*/\1 \2/p' \
                             <<< "$output")
written=$(ffprobe -v error -count_packets -show_entries stream=nb_read_packets -of csv=p=0 \
          "$work/camera0_preview.avi")
# The demo counts the frames shown between its start and stop calls; the
# file may hold one more or less at either end.
if [ -z "${frames:-}" ] || [ $((frames - written)) -gt 2 ] || [ $((written - frames)) -gt 2 ]; then
  fail "reported ${frames:-no} frames, the file holds $written"
elif [ "$(awk -v f="$frames" 'BEGIN { printf "%.2f", f / 25 }')" != "$seconds" ]; then
  fail "reported $seconds s for $frames frames at 25 per second"
fi
[ $failures -eq 0 ] && echo "the demo told what it recorded: $frames frames, $seconds s"
exit $((failures > 0))
