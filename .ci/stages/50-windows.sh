#!/usr/bin/env bash
# The native Windows console build: cross-compiled with MinGW-w64 (outside the tree), and
# every test of it run under Wine (the unit tests, the Windows file-system tests, and the
# program in tmux through Wine's console), in a fresh Wine prefix that is removed after.
set -euo pipefail
source .ci/lib.sh

ensure_commands cmake:cmake make:make tmux:tmux
ensure_packages g++-mingw-w64-x86-64-posix wine64 googletest libz-mingw-w64-dev

wine=/usr/lib/wine/wine64 wineserver=/usr/lib/wine/wineserver64
build="$VERDANIX_BUILD_ROOT/windows"
jobs=$(nproc)

prefix=$(mktemp -d "${TMPDIR:-/tmp}/verdanix-wine.XXXXXX")
cleanup() {
  WINEPREFIX="$prefix" timeout 30 "$wineserver" -k 2>/dev/null || true
  rm -rf "$prefix"
}
trap cleanup EXIT
# Console programs need no display; Mono and Gecko are never asked for.
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
unset DISPLAY WAYLAND_DISPLAY

echo "-- cross build"
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DVERDANIX_WERROR=ON
cmake --build "$build" -j "$jobs"
# gzip images read the same as on Linux: zlib linked in statically, no DLL beside the .exe.
grep -Eq '^ZLIB_LIBRARY_RELEASE:FILEPATH=.*/libz\.a$' "$build/CMakeCache.txt" ||
  { echo "FAIL: the Windows build has no static zlib" >&2; exit 1; }

echo "-- Wine prefix"
# One server for the whole run, started first and detached from every stream: a server
# that a test program started would hold CTest's output pipe open after the test ended.
# It puts itself in the background and stays until the cleanup ends it.
timeout 30 "$wineserver" -p </dev/null >/dev/null 2>&1
timeout 180 "$wine" wineboot --init </dev/null >/dev/null 2>&1

echo "-- tests under Wine"
log="$prefix/ctest.log"
(cd "$build" && timeout 900 ctest --output-on-failure -j "$jobs" --timeout 180 </dev/null) |
  tee "$log"
# .ci/run counts the tests skipped here among its own.
echo "skipped: $(ctest_skips "$log")"
# Starts that Wine failed and the script made again are told, not hidden.
awk '/^Command:/ { command = $0 } /^wine-run:/ { print command; print }' \
  "$build/Testing/Temporary/LastTest.log"
