#!/usr/bin/env bash
# Runs the real settings window on a display and an accessibility bus of its
# own and drives it over AT-SPI, as a screen reader does.
#   run.sh <executable> <window library> <built program folder> <script>
set -euo pipefail
exe=$1 library=$2 built=$3 script=$4
work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# A program folder as the package lays it out, its definitions file beside it.
mkdir -p "$work/prog/data" "$work/prog/wwwroot/Docs" "$work/share"
cp "$exe" "$work/prog/ConfigVelmic"
cp "$library" "$work/prog/"
cp -r "$built/Structure" "$built/script" "$work/prog/"
printf '[program]\r\nport=8080\r\nDBCount=2\r\nCountLogin=5\r\n' >"$work/prog/velmic.ini"

# A system log that takes the change record, as a listening one does (else
# the window says, in a message box, that none took it).
export VELMIC_SYSLOG_SOCKET="$work/log"
/usr/bin/python3 -c '
import socket, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
s.bind(sys.argv[1])
while s.recv(65536):
    pass' "$VELMIC_SYSLOG_SOCKET" &
pids+=($!)

# A display of its own, on the first free number.
exec {displayfd}<> <(:)
Xvfb -displayfd "$displayfd" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
read -r -t 20 number <&"$displayfd"
export DISPLAY=":$number"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 QT_QPA_PLATFORM=xcb
unset QT_QPA_PLATFORMTHEME
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/bus.log" 2>&1 &
pids+=($!)
sleep 1
(cd "$work/prog" && exec ./ConfigVelmic --lang th) >"$work/app.log" 2>&1 &
pids+=($!)
export VELMIC_ATSPI_PROGRAM="$work/prog"
status=0
/usr/bin/python3 "$script" || status=$?
if [ "$status" -ne 0 ]; then
    echo "--- the program said:" >&2
    cat "$work/app.log" >&2
fi
exit "$status"
