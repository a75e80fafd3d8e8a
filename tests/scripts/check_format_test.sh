#!/usr/bin/env bash
# The style check on a small tree of its own (with the tree's .clang-format):
# it names the tracked C++ file clang-format would change and the README
# block past 12 lines, and nothing else (not a formatted file, an untracked
# one, a block of exactly 12 lines or a long code block); once both are
# mended it passes.
set -uo pipefail
source_root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/scripts"
cp "$source_root/scripts/check-format" "$work/scripts/"
cp "$source_root/.clang-format" "$work/"

lines() { for i in $(seq "$1"); do echo "line $i of the block"; done; }
printf 'int Formatted(int a) { return a + 1; }\n' > "$work/formatted.cpp"
printf 'int  NotFormatted( int a ){return a+1;}\n' > "$work/not_formatted.h"
printf 'int  Untracked( int a ){return a+1;}\n' > "$work/untracked.cpp"
{
  echo '# Title'
  echo
  lines 12
  echo
  echo '```'
  lines 20
  echo '```'
  echo
  echo '- an item'
  lines 12
  echo '- the next item'
} > "$work/README.md"
(cd "$work" && git init -q && git add scripts .clang-format formatted.cpp not_formatted.h README.md) || exit 1

failures=0
output=$(bash "$work/scripts/check-format" 2>&1)
status=$?
[ $status -eq 1 ] || { echo "FAIL: exit $status, not 1: $output"; failures=$((failures + 1)); }
for wanted in "  not_formatted.h" "  README.md:39: 13 lines"; do
  grep -qxF -- "$wanted" <<< "$output" ||
    { echo "FAIL: '$wanted' not named: $output"; failures=$((failures + 1)); }
done
for unwanted in formatted.cpp untracked.cpp "README.md:3:" "README.md:17:"; do
  grep -q -- " $unwanted" <<< "$output" && { echo "FAIL: '$unwanted' named: $output"; failures=$((failures + 1)); }
done

# Mended: the file formatted, the item split.
clang_format=$(command -v clang-format-14 || command -v clang-format)
"$clang_format" -i --style=file "$work/not_formatted.h"
sed -i '45i - a new item' "$work/README.md"
output=$(bash "$work/scripts/check-format" 2>&1)
status=$?
[ $status -eq 0 ] || { echo "FAIL: exit $status once mended: $output"; failures=$((failures + 1)); }

[ $failures -eq 0 ] && echo "check-format: all cases pass"
exit $((failures > 0))
