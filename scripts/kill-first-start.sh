#!/usr/bin/env bash
# Kills the built executable (SIGKILL) at uniformly random moments of its
# first start, again and again, and starts it anew after each kill; reports how
# many of those later starts failed (expect 0).
#   scripts/kill-first-start.sh [kills] [build-dir]      default: 250 build/
# VELMIC_FIRSTSTART_SEED=n repeats the kill moments of an earlier run.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
kills=${1:-250}
build=${2:-$here/build}
[ -d "$build" ] || "$here/scripts/setup.sh" "$build"
cmake --build "$build" --target ConfigVelmic tst_firststart >/dev/null

log=$(mktemp)
trap 'rm -f "$log"' EXIT
rc=0
# No time budget, and no watchdog short of a minute per kill.
VELMIC_FIRSTSTART_KILLS=$kills VELMIC_FIRSTSTART_SECONDS=0 QTEST_FUNCTION_TIMEOUT=$((kills * 60000 + 300000)) \
  QT_QPA_PLATFORM=offscreen "$build/tests/tst_firststart" everyLaterStartWorksAfterAKill >"$log" 2>&1 || rc=$?
grep -E 'QINFO|FAIL!|SKIP|Totals' "$log" | sed -e 's/^QINFO  : [^ ]* //'
if [ "$rc" -ne 0 ] && ! grep -q 'later starts failed' "$log"; then
  echo "the run did not finish (exit $rc):"; tail -20 "$log"
fi
exit "$rc"
