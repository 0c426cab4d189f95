#!/usr/bin/env bash
# Installs what the tool needs on Debian 12 and builds it.
#   scripts/setup.sh [build-dir] [extra cmake arguments...]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
shift || true

# firebird3.0-server: the tests start servers of their own with its program;
# its service is neither started nor enabled here (setup-server.sh does that).
packages=(build-essential cmake ninja-build qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-l10n-tools
          libqt6sql6-ibase libqt6sql6-odbc firebird3.0-server-core firebird3.0-server firebird3.0-utils
          libfbclient2 tdsodbc unixodbc fonts-thai-tlwg fonts-tlwg-garuda xvfb xauth libgl-dev lintian man-db appstream
          python3-pyatspi at-spi2-core dbus xdotool g++-mingw-w64-x86-64-posix)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  echo "Installing: ${missing[*]}"
  "${as_root[@]}" apt-get update -qq
  # Services of packages installed here are not started (Debian's policy-rc.d).
  guard=0
  if [ ! -e /usr/sbin/policy-rc.d ]; then
    printf '#!/bin/sh\nexit 101\n' | "${as_root[@]}" tee /usr/sbin/policy-rc.d >/dev/null
    "${as_root[@]}" chmod 755 /usr/sbin/policy-rc.d
    guard=1
  fi
  rc=0
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" || rc=$?
  if ((guard)); then "${as_root[@]}" rm -f /usr/sbin/policy-rc.d; fi
  ((rc == 0)) || exit "$rc"
  if [[ " ${missing[*]} " == *" firebird3.0-server "* ]] && command -v systemctl >/dev/null; then
    "${as_root[@]}" systemctl disable firebird3.0 >/dev/null 2>&1 || true
  fi
fi

cmake -S "$here" -B "$build" -G Ninja "$@" >/dev/null
cmake --build "$build" -j2
