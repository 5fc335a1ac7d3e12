#!/usr/bin/env bash
# Cross-builds the Qt-free layers (telegram/http with the WinHTTP transport, telegram) and their
# tests for 64-bit Windows with mingw-w64 and runs them under Wine, against the fake Bot API on
# 127.0.0.1. Installs what it needs on Debian 12. Exits non-zero when a test fails.
# Usage: scripts/windows-check.sh [BUILD_DIR]   (default: build-windows)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
. scripts/apt-source.sh
build_dir=${1:-build-windows}
mkdir -p "$build_dir"
build_dir=$(cd "$build_dir" && pwd)

packages=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64 googletest nlohmann-json3-dev
          cmake ninja-build xz-utils)
apt_install_missing "${packages[@]}"

# Header-only libraries for the target: nlohmann/json copied from Debian's package (not the whole
# of /usr/include, whose glibc headers must not reach mingw), and the fake Bot API's HTTP server in
# its single-header form, taken from Debian's source package of the same version as the installed
# one (the binary package ships it split into a Linux library), through this machine's own mirror.
third_party="$build_dir/third-party"
mkdir -p "$third_party"
[ -d "$third_party/nlohmann" ] || cp -r /usr/include/nlohmann "$third_party/"
if [ ! -f "$third_party/httplib.h" ]; then
  src="$build_dir/httplib-source"
  apt_source_get "$src" cpp-httplib "$(dpkg-query -W -f='${Version}' libcpp-httplib-dev 2>/dev/null || true)" --download-only
  tar -xJf "$src"/cpp-httplib_*.orig.tar.xz -C "$src" --wildcards '*/httplib.h'
  cp "$(find "$src" -name httplib.h | head -1)" "$third_party/httplib.h"
fi

cmake -S cmake/windows-check -B "$build_dir" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DVARNEL_THIRD_PARTY="$third_party" >/dev/null

# Wine in a prefix of its own, quiet, without desktop integration.
export WINEPREFIX="$build_dir/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot --init >/dev/null 2>&1 || true
  wineserver --wait || true
fi

failed=0
wine_seconds=0
passed=0
total=0
for exe in telegram_http_tests telegram_tests; do
  cmake --build "$build_dir" -j"$(nproc)" --target "$exe"
  log="$build_dir/$exe.log"
  echo "== $exe (Wine)"
  set +e
  started=$(date +%s)
  # Left to the Linux runs: the manager's soak test, which times closings against a jumping clock
  # (its races are the Linux and ThreadSanitizer runs' business; Wine's timers on a busy machine only
  # make it flaky), and breaking off a long poll the server holds, which Wine's WinHTTP cannot do by
  # closing the request's handle from another thread (Windows does; the transport's own
  # cancellation test runs here with a short stall limit instead).
  skip=-ManagerTest.SoakWithSeveralChatsClosingsAndPromotions:LongPoll.StopBreaksOffAPollTheBotApiIsHolding
  (cd "$build_dir" && wine "$exe.exe" --gtest_brief=1 --gtest_filter="$skip") >"$log" 2>&1
  rc=$?
  set -e
  grep -E '^\[  (FAILED|PASSED)  \]|^\[==========\]|Failure|error' "$log" | grep -v '^\[==========\] Running' || true
  n=$(sed -n 's/^\[==========\] \([0-9]*\) tests\? from .* ran\..*/\1/p' "$log" | tail -1)
  p=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\?\..*/\1/p' "$log" | tail -1)
  wine_seconds=$((wine_seconds + $(date +%s) - started))
  total=$((total + ${n:-0}))
  passed=$((passed + ${p:-0}))
  if [ "$rc" -ne 0 ] || [ -z "$n" ]; then
    failed=1
    echo "$exe failed (exit $rc); full output in $log"
  fi
done
wineserver -k >/dev/null 2>&1 || true
echo "Windows check under Wine: $passed of $total tests passed in $wine_seconds s"
exit "$failed"
