#!/usr/bin/env bash
# Cross-builds every program and test executable of the main CMake tree for 64-bit Windows with
# mingw-w64, against Qt and SQLite built for Windows and kept in a cache folder outside the tree.
# Usage: scripts/windows-build.sh [BUILD_DIR]   (default: build-windows-full)
#   VARNEL_CACHE        cache folder (default ~/.cache/varnel-telegram) holding
#                       qt-6.4.2-mingw-w64/ and sqlite-<version>-mingw-w64/{include,lib}
#   VARNEL_THIRD_PARTY  folder with nlohmann/ and httplib.h (default: the one
#                       scripts/windows-check.sh fills in build-windows/third-party)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build_dir=${1:-build-windows-full}
cache=${VARNEL_CACHE:-$HOME/.cache/varnel-telegram}
qt_dir=$cache/qt-6.4.2-mingw-w64

# Qt (and the SQLite its driver links) from scripts/windows-qt.sh where it exists; otherwise from
# whatever already fills the cache.
if [ -x scripts/windows-qt.sh ] && [ ! -f "$qt_dir/lib/cmake/Qt6/qt.toolchain.cmake" ]; then
  scripts/windows-qt.sh
fi
missing=()
[ -f "$qt_dir/lib/cmake/Qt6/qt.toolchain.cmake" ] || missing+=("Qt for Windows in $qt_dir")
sqlite_dir=$(find "$cache" -maxdepth 1 -name 'sqlite-*-mingw-w64' -type d 2>/dev/null | sort -V | tail -1 || true)
if [ -z "$sqlite_dir" ] || [ ! -f "$sqlite_dir/include/sqlite3.h" ] || [ ! -f "$sqlite_dir/lib/libsqlite3.a" ]; then
  missing+=("SQLite for Windows in $cache/sqlite-<version>-mingw-w64/{include/sqlite3.h,lib/libsqlite3.a}")
fi
third_party=${VARNEL_THIRD_PARTY:-$root/build-windows/third-party}
if [ ! -f "$third_party/nlohmann/json.hpp" ] || [ ! -f "$third_party/httplib.h" ]; then
  missing+=("nlohmann/ and httplib.h in $third_party (scripts/windows-check.sh fetches them)")
fi
for tool in x86_64-w64-mingw32-g++-posix cmake ninja /usr/lib/qt6/libexec/moc; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if ((${#missing[@]})); then
  echo "Cannot build for Windows; missing:" >&2
  printf '  %s\n' "${missing[@]}" >&2
  exit 1
fi

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
# -O1: built to be tested on a CI machine, where compile time counts more than speed.
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG" \
  -DCMAKE_TOOLCHAIN_FILE="$qt_dir/lib/cmake/Qt6/qt.toolchain.cmake" \
  -DQT_CHAINLOAD_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DVARNEL_TARGET_SQLITE="$sqlite_dir" -DVARNEL_THIRD_PARTY="$third_party" \
  -DVARNEL_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build "$build_dir" -j"$(nproc)"
echo "Windows build in $build_dir:"
find "$build_dir" -name '*.exe' -not -path '*/CMakeFiles/*' -printf '  %P (%s bytes)\n' | sort
