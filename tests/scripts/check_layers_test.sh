#!/usr/bin/env bash
# The layer check on a copy of the tree: the copy as it is passes; an
# include the table does not allow, added to one file of the copy, fails
# the check with that file and line named (and nothing else); an include
# the table allows, up or down, still passes.
set -uo pipefail
source_root=$(cd "$(dirname "$0")/../.." && pwd)
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
for folder in scripts include api manager legacy32 device sensors pipeline support platform demosaic lib3d sim; do
  cp -r "$source_root/$folder" "$copy/"
done

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if ! output=$(bash "$copy/scripts/check-layers" 2>&1); then
  fail "the unchanged copy: $output"
fi

# file | the include added at its end
refused=(
  'platform/clock.cpp|#include "device/device.h"'
  'platform/files/files.cpp|#include "../../device/capability/capability.h"'
  'support/log.cpp|#include "device/fpga/fpga_shadow.h"'
  'demosaic/nearest.cpp|#include "support/log.h"'
  'pipeline/preview/display.cpp|#include "device/device.h"'
  'pipeline/preview/display.cpp|#include "sensors/window_rules.h"'
  'sensors/groups/imx174.cpp|#include "manager/device_manager.h"'
  'sensors/groups/imx174.cpp|#include "device/device.h"'
  'sensors/groups/imx174.cpp|#include "device/trigger/trigger_control.h"'
  'device/trigger/gpio.cpp|#include "api/export_frame.h"'
  'device/trigger/gpio.cpp|#include "ZVCSim.h"'
  'api/exports_gpio.cpp|  #  include <sim/ZVCSim.h>'
  'manager/device_manager.cpp|#include "legacy32/diagnostics.h"'
  'sim/sim_driver.cpp|#include "device/device.h"'
  'lib3d/laser_line.cpp|#include "platform/sync/sync.h"'
  'include/ZVCApi.h|#include "support/log.h"'
  'pipeline/files/bmp_file.cpp|#include "pipeline/preview/run_owner.h"'
  'pipeline/capture/raw_chain.cpp|#include "pipeline/preview/run_owner.h"'
  'pipeline/corrections/flat_field.cpp|#include "pipeline/capture/capture_road.h"'
  'pipeline/geometry/field_of_view.cpp|#include "pipeline/auto/white_balance.h"'
)
allowed=(
  'pipeline/preview/display.cpp|#include "device/capability/capability.h"'
  'sensors/groups/imx174.cpp|#include "device/capability/capability.h"'
  'device/trigger/gpio.cpp|#include "manager/device_manager.h"'
  'api/exports_gpio.cpp|#include <pipeline/capture/capture_road.h>'
  'legacy32/recorder.cpp|#include "sensors/sensor_group.h"'
  'pipeline/preview/display.cpp|#include "pipeline/capture/capture_road.h"'
  'pipeline/capture/raw_chain.cpp|#include "pipeline/preview/run_control.h"'
  'sensors/sensor_dispatch.cpp|#include "sensors/groups/line_scan.h"'
)

# Adds the include, runs the check, puts the file back; the check's output
# and status in $output and $status, the include's line in $line.
try() {
  local file=${1%%|*} include=${1#*|}
  cp "$copy/$file" "$copy/$file.kept"
  printf '%s\n' "$include" >> "$copy/$file"
  line=$(wc -l < "$copy/$file")
  output=$(bash "$copy/scripts/check-layers" 2>&1)
  status=$?
  mv "$copy/$file.kept" "$copy/$file"
}

for case in "${refused[@]}"; do
  try "$case"
  file=${case%%|*}
  if [ $status -ne 1 ]; then
    fail "$case passed the check"
  elif [ "$(grep -c . <<< "$output")" -ne 1 ] || ! grep -q "^$file:$line: " <<< "$output"; then
    fail "$case: expected one line naming $file:$line, got: $output"
  fi
done
for case in "${allowed[@]}"; do
  try "$case"
  [ $status -eq 0 ] || fail "$case was refused: $output"
done

[ $failures -eq 0 ] && echo "check-layers: ${#refused[@]} refused and ${#allowed[@]} allowed includes as its table says"
exit $((failures > 0))
