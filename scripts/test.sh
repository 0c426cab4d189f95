#!/usr/bin/env bash
# Installs, builds and runs the whole test suite offscreen.
#   scripts/test.sh              normal build in build/
#   scripts/test.sh --sanitize   AddressSanitizer + UndefinedBehaviorSanitizer build in build-asan/
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" = "--sanitize" ]; then
  build=$here/build-asan
  "$here/scripts/setup.sh" "$build" -DVELMIC_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
  # Qt, fontconfig and the Firebird client keep process-lifetime allocations;
  # leak reports on them say nothing about this code.
  export ASAN_OPTIONS=detect_leaks=0:halt_on_error=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
else
  build=$here/build
  "$here/scripts/setup.sh" "$build"
fi
# Every benchmark is built, so that none rots unseen; running them is manual.
[ "${1:-}" = "--sanitize" ] || cmake --build "$build" --target benchmarks -j2
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2
