#!/usr/bin/env bash
# Installs, builds, lays out the program folder, adds the demo payroll
# database, and opens the settings window.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh" "$here/build"
"$here/scripts/make-demo.sh" /var/lib/ZVX/Share/FDConnectionDefs.ini
program=$here/build/program/ConfigVelmic
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found, so the settings window cannot open here."
  echo "Built and ready: $program"
  echo "Open it on a virtual display with:  xvfb-run -a $program"
  echo "or from a desktop session (or ssh -X) with:  $program"
  exit 2
fi
exec "$program"
