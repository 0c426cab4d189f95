#!/usr/bin/env bash
# Installs, builds, lays out the program folder, adds the demo payroll
# database, and opens the settings window. Works in a root shell and as a
# user with sudo, which is asked only for the steps that need root.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
defs=/var/lib/ZVX/Share/FDConnectionDefs.ini
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
"$here/scripts/setup.sh" "$here/build"
"${as_root[@]}" "$here/scripts/make-demo.sh" "$defs"
program=$here/build/program/ConfigVelmic
launch=("$program")
if [ "$(id -u)" -ne 0 ]; then
  # The shared definitions file belongs to the tool's administrators' group.
  "${as_root[@]}" "$here/scripts/grant-access.sh" "$(id -un)" "$defs"
  # A group joined just now reaches this session's processes only through sg.
  id -nG | tr ' ' '\n' | grep -qx configvelmic || launch=(sg configvelmic -c "$(printf '%q' "$program")")
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found, so the settings window cannot open here."
  echo "Built and ready: $program"
  echo "Open it on a virtual display with:  xvfb-run -a $program"
  echo "or from a desktop session (or ssh -X) with:  $program"
  exit 2
fi
exec "${launch[@]}"
