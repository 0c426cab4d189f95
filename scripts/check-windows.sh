#!/usr/bin/env bash
# Keeps the Windows sources compiling: a syntax-only compile, with the
# mingw-w64 cross compiler against the Linux Qt 6 headers, of every source a
# Windows build compiles (all but the *_posix / *_linux ones). Fails on an
# error in the project's own files; what the Linux-configured Qt headers say
# of themselves is not the project's to mend.
#   scripts/check-windows.sh
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cxx=$(command -v x86_64-w64-mingw32-g++-posix || command -v x86_64-w64-mingw32-g++ || true)
[ -n "$cxx" ] || { echo "check-windows: no mingw-w64 compiler (apt-get install g++-mingw-w64-x86-64-posix)" >&2; exit 2; }
qt=$(qmake6 -query QT_INSTALL_HEADERS 2>/dev/null || echo /usr/include/x86_64-linux-gnu/qt6)
flags=(-std=c++20 -fsyntax-only "-I$here/src" "-I$qt")
for module in QtCore QtGui QtWidgets QtSql; do flags+=("-I$qt/$module"); done
flags+=(-DQT_CORE_LIB -DQT_GUI_LIB -DQT_WIDGETS_LIB -DQT_SQL_LIB '-DVELMIC_VERSION="0"'
        '-DVELMIC_MSSQL_ODBC_DRIVER="driver"' '-DVELMIC_CONNDEFS_PATH="defs.ini"'
        '-DVELMIC_WINDOW_LIBRARY="configvelmic-window.dll"')
mapfile -t sources < <(cd "$here" && find src -name '*.cpp' ! -name '*_posix.cpp' ! -name '*_linux.cpp' | sort)
out=$(mktemp)
trap 'rm -f "$out"' EXIT
export cxx
printf '%s\n' "${sources[@]}" |
    (cd "$here" && xargs -P "$(nproc)" -I{} sh -c '"$cxx" "$@" {} 2>&1 || true' _ "${flags[@]}") >"$out"
# Diagnostics are "file:line:col: error: ..."; the project's own files are src/....
own=$(grep -E '^(\./)?src/[^:]+:[0-9]+:[0-9]+: (fatal )?error:' "$out" || true)
others=$(grep -cE ': (fatal )?error:' "$out" || true)
if [ -n "$own" ]; then
    printf '%s\n' "$own" >&2
    echo "check-windows: FAILED: the Windows build of these sources does not compile" >&2
    exit 1
fi
echo "check-windows: ${#sources[@]} sources compile for Windows (errors outside the project: $others)"
