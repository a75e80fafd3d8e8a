#!/usr/bin/env bash
# The build script on a small project: a configure step that fails shows
# CMake's cause, a compile that fails shows the compiler's error, and a
# build that succeeds shows its progress up to 100% and where it went.
set -uo pipefail
script=$(cd "$(dirname "$0")/../.." && pwd)/scripts/build
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0

# project body | expected status | lines the output must hold (|-separated)
cases=(
  'find_library(ZVC_TEST_ABSENT_LIBRARY zvc_test_absent_library REQUIRED)|1|Could not find ZVC_TEST_ABSENT_LIBRARY|configuring out failed'
  'add_library(broken OBJECT broken.cpp)|1|no_such_function|building out failed'
  'add_library(fine OBJECT fine.cpp)|0|building out: 100%|built out (log: out/build.log)'
)
echo 'int f() { return no_such_function(); }' > broken.cpp
echo 'int f() { return 1; }' > fine.cpp
for row in "${cases[@]}"; do
  IFS='|' read -r -a fields <<< "$row"
  printf 'cmake_minimum_required(VERSION 3.20)\nproject(p CXX)\n%s\n' "${fields[0]}" > CMakeLists.txt
  rm -rf out
  output=$(bash "$script" out 2>&1)
  status=$?
  [ "$status" -eq "${fields[1]}" ] || { echo "FAIL: '${fields[0]}' ended with $status: $output"; failures=$((failures + 1)); }
  for expected in "${fields[@]:2}"; do
    grep -qF -- "$expected" <<< "$output" ||
      { echo "FAIL: '${fields[0]}' did not show '$expected': $output"; failures=$((failures + 1)); }
  done
done
[ $failures -eq 0 ] && echo "all cases passed"
exit $((failures > 0))
