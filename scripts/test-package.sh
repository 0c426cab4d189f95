#!/usr/bin/env bash
# Builds the Debian package, checks its metadata, manual pages and shell
# completion, installs it, runs the tool offscreen as an
# ordinary member of its group, checks the first start's bootstrap and
# registration, and removes the package again (then purges it), checking that
# the configuration database and the settings stay. Needs root (or sudo).
#   scripts/test-package.sh [build-dir]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)

group=configvelmic
user=velmic-pkgtest
state=/var/opt/configvelmic
defs=$(sed -n 's/^VELMIC_CONNDEFS_PATH:STRING=//p' "$build/CMakeCache.txt")
upstream=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
fail() { echo "test-package: FAILED: $*" >&2; exit 1; }
check() { local what=$1; shift; if "$@"; then echo "ok: $what"; else fail "$what"; fi; }

# Leave the machine as found: the shared definitions file and the state folder.
backup=$(mktemp -d)
had_defs=0; [ -e "$defs" ] && { cp -p "$defs" "$backup/defs"; had_defs=1; }
# A save keeps the version it replaced beside the file.
had_previous=0; [ -e "$defs.previous" ] && { cp -p "$defs.previous" "$backup/previous"; had_previous=1; }
had_state=0; [ -e "$state" ] && had_state=1
cleanup() {
    "${as_root[@]}" pkill -KILL -u "$user" 2>/dev/null && sleep 0.5 || true
    "${as_root[@]}" dpkg --purge configvelmic >/dev/null 2>&1 || true
    "${as_root[@]}" userdel "$user" 2>/dev/null || true
    if [ "$had_defs" = 1 ]; then "${as_root[@]}" cp -p "$backup/defs" "$defs"; else "${as_root[@]}" rm -f "$defs"; fi
    if [ "$had_previous" = 1 ]; then "${as_root[@]}" cp -p "$backup/previous" "$defs.previous"; else "${as_root[@]}" rm -f "$defs.previous"; fi
    [ "$had_state" = 1 ] || "${as_root[@]}" rm -rf "$state"
    rm -rf "$backup"
}
trap cleanup EXIT

(cd "$build" && rm -f configvelmic_*.deb && cpack -G DEB >/dev/null)
deb=$(ls "$build"/configvelmic_*.deb)

# What Debian's own checker says: no error (the /opt placement is overridden,
# with its reason, in the package itself).
lint=$(lintian -E --pedantic "$deb" 2>&1 | grep -v 'running with root privileges' || true)
[ -z "$lint" ] || printf '%s\n' "$lint"
check "lintian finds no error" test -z "$(grep '^E:' <<<"$lint" || true)"
# Debian's hardening: fortified functions, stack protector, relro, bind-now.
exe=$(mktemp -d)
dpkg-deb -x "$deb" "$exe"
check "built with read-only relocations" bash -c "readelf -lW '$exe/opt/configvelmic/ConfigVelmic' | grep -q GNU_RELRO"
check "built with bind-now" bash -c "readelf -dW '$exe/opt/configvelmic/ConfigVelmic' | grep -Eq 'BIND_NOW|FLAGS.*NOW'"
check "built with the stack protector" bash -c "readelf -sW --dyn-syms '$exe/opt/configvelmic/ConfigVelmic' | grep -q __stack_chk_fail"
check "built with fortified functions" bash -c "readelf -sW --dyn-syms '$exe/opt/configvelmic/ConfigVelmic' | grep -q '_chk@'"
version=$(dpkg-deb -f "$deb" Version)
check "version $version: $upstream with a Debian revision" grep -qE "^${upstream//./\\.}-[0-9]+\$" <<<"$version"
check "changelog of version $version" \
    bash -c "zcat '$exe/usr/share/doc/configvelmic/changelog.Debian.gz' | head -1 | grep -qF '($version)'"
# The window runs without the Thai font, so it must not stop an install.
check "Thai font recommended, not required" \
    bash -c "dpkg-deb -f '$deb' Recommends | grep -q fonts-tlwg-garuda && ! dpkg-deb -f '$deb' Depends | grep -q fonts-tlwg-garuda"
for page in usr/share/man/man1/configvelmic.1.gz usr/share/man/man8/configvelmic-setup-server.8.gz \
    usr/share/man/man1/configvelmic-{check,export,import,restore,register-server}.1.gz; do
    check "manual page $(basename "$page") reads cleanly" \
        bash -c "test -z \"\$(LC_ALL=C.UTF-8 MANROFFSEQ='' man --warnings -E UTF-8 -l '$exe/$page' 2>&1 >/dev/null)\""
done
check "copyright installed" test -s "$exe/usr/share/doc/configvelmic/copyright"
metainfo=$(ls "$exe"/usr/share/metainfo/*.metainfo.xml)
app_id=$(basename "$metainfo" .metainfo.xml)
check "AppStream id $app_id is that of the menu entry" \
    bash -c "grep -qF '<id>$app_id</id>' '$metainfo' && test -f '$exe/usr/share/applications/$app_id.desktop'"
command -v appstreamcli >/dev/null ||
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq appstream >/dev/null 2>&1 || true
if command -v appstreamcli >/dev/null; then
    # A warning fails it; pedantic and informational notes do not.
    check "AppStream metainfo valid" appstreamcli validate --no-net --pedantic "$metainfo"
else
    echo "skipped: AppStream metainfo validation (appstreamcli missing; apt-get install appstream)"
fi
rm -rf "$exe"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >/dev/null
check "package installed" dpkg-query -W -f='${Status}' configvelmic
check "launcher on the PATH" test -x /usr/bin/configvelmic
check "menu entry" test -f "/usr/share/applications/$app_id.desktop"
check "icon" test -f /usr/share/icons/hicolor/scalable/apps/configvelmic.svg
completion=/usr/share/bash-completion/completions/configvelmic
completes() { # expected words, then the command line, its last word the one completed
    local want=$1 got; shift
    got=$(bash -c '. "$0"; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _configvelmic; echo "${COMPREPLY[*]}"' \
          "$completion" "$@")
    [ "$got" = "$want" ] || { echo "completing '$*' gave '$got', not '$want'" >&2; return 1; }
}
touch "$backup/settings.json"
check "bash completion installed" test -f "$completion"
check "completes the commands" completes "restore register-server" configvelmic re
check "completes check's options" completes "--json --timeout --help" configvelmic check --
check "completes a file for export -o" completes "$backup/settings.json" configvelmic export -o "$backup/set"
check "completes import's file" completes "$backup/settings.json" configvelmic import "$backup/set"
check "completes what restore puts back" completes "velmic.ini" configvelmic restore v
check "completes register-server's options" completes "--server" configvelmic register-server --s
check "server set-up command" sh -c "configvelmic-setup-server --help | grep -q 'firebird3.0-server'"
check "server package recommended" sh -c "dpkg-query -W -f='\${Recommends}' configvelmic | grep -q firebird3.0-server"
check "group created" getent group "$group"
check "--version" sh -c "configvelmic --version | grep -q '^ConfigVelmic '"

# An ordinary administrator: a member of the group, nothing more.
"${as_root[@]}" pkill -KILL -u "$user" 2>/dev/null && sleep 0.5 || true
"${as_root[@]}" userdel "$user" 2>/dev/null || true
"${as_root[@]}" useradd --system --no-create-home --shell /usr/sbin/nologin -G "$group" "$user"
"${as_root[@]}" rm -f "$state/data/VLMCWEB.fdb"
runtime=$backup/runtime
mkdir -m 700 "$runtime" && "${as_root[@]}" chown "$user" "$runtime" && chmod 711 "$backup"
"${as_root[@]}" runuser -u "$user" -- env -i PATH=/usr/bin:/bin HOME="$runtime" QT_QPA_PLATFORM=offscreen \
    XDG_RUNTIME_DIR="$runtime" configvelmic >"$backup/out" 2>&1 &
pid=$!
for _ in $(seq 150); do
    grep -qi '^\[VLMCWEB\]' "$defs" 2>/dev/null && break
    sleep 0.2
done
sleep 1
tool=$(pgrep -u "$user" -x configvelmic || true)
check "the tool runs as $user" test -n "$tool"
"${as_root[@]}" kill -TERM "$tool"
rc=0; wait "$pid" || rc=$?
pid=
cat "$backup/out"
check "ended by SIGTERM ($rc)" test "$rc" = 143
check "configuration database made by the first start" test -f "$state/data/VLMCWEB.fdb"
check "database belongs to the group" test "$(stat -c %G "$state/data/VLMCWEB.fdb")" = "$group"
check "registered in $defs" grep -q "^Database=/opt/configvelmic/data/VLMCWEB.fdb" "$defs"
mode=$(stat -c %A "$defs")
check "definitions file not readable by others ($mode)" test "${mode: -3}" = "---"
count=$(printf "connect '%s' user 'sysdba';\nselect count(*) from VLMCTYPEDOC;\nquit;\n" "$state/data/VLMCWEB.fdb" \
        | "${as_root[@]}" env FIREBIRD_LOCK="$backup" isql-fb -q 2>&1 | tr -d ' ' | grep -E '^[0-9]+$' || true)
check "five standard document types (found '$count')" test "$count" = 5

"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq configvelmic >/dev/null
check "program removed" test ! -e /opt/configvelmic/ConfigVelmic
check "database kept after remove" test -f "$state/data/VLMCWEB.fdb"
purged=$("${as_root[@]}" dpkg --purge configvelmic 2>&1)
check "purge says what it keeps" grep -q "Kept" <<<"$purged"
check "purge names the definitions file" grep -qF "$defs" <<<"$purged"
check "database kept after purge" test -f "$state/data/VLMCWEB.fdb"
check "definitions kept after purge" grep -qi '^\[VLMCWEB\]' "$defs"
echo "test-package: passed"
