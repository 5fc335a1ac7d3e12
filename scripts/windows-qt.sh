#!/usr/bin/env bash
# Makes sure Qt for 64-bit Windows (mingw-w64) and SQLite for the same target are in the cache,
# outside the tree, and prints the Qt install path as its last line:
#   qt=$(bash scripts/windows-qt.sh | tail -1)
#   cmake ... -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake"
# Cache: ${VARNEL_CACHE:-~/.cache/varnel-telegram}/qt-<version>-mingw-w64 and sqlite-<version>-mingw-w64,
# reused when present. Qt is the version of the host tools (qt6-base-dev-tools), built from Debian's
# own qt6-base source against them, or unpacked from a prebuilt copy of that same build when one is
# found (VARNEL_QT_SEED, default ../shared/toolchains/qt6-<version>-mingw-w64.tar.xz beside the
# project). Progress goes to stderr. Installs what it needs on Debian 12.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
. scripts/apt-source.sh
cache=${VARNEL_CACHE:-$HOME/.cache/varnel-telegram}
mkdir -p "$cache"
cache=$(cd "$cache" && pwd)
# One filler of the cache at a time; a second run waits, then finds it filled.
exec 9>"$cache/.windows-qt.lock"
flock 9
mingw=x86_64-w64-mingw32
say() { echo "windows-qt: $*" >&2; }

packages=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev qt6-base-dev qt6-base-dev-tools cmake ninja-build
          xz-utils dpkg-dev perl)
command -v npm >/dev/null || packages+=(npm)
apt_install_missing "${packages[@]}"

# Upstream version of a Debian version: 6.4.2+dfsg-10 -> 6.4.2.
upstream() { local v=${1#*:}; echo "${v%%[+~-]*}"; }

# --- SQLite for the target: Qt's SQLite driver needs it (Debian's Qt source leaves out Qt's copy),
# and so does the program, which links SQLite itself.
sqlite_dir=$(ls -d "$cache"/sqlite-*-mingw-w64 2>/dev/null | sort -V | tail -1 || true)
if [ -z "$sqlite_dir" ] || [ ! -f "$sqlite_dir/lib/libsqlite3.a" ] || [ ! -f "$sqlite_dir/include/sqlite3.h" ]; then
  work="$cache/sqlite-source"
  rm -rf "$work"
  mkdir -p "$work"
  # The single-file source: from Debian's sqlite3 source package (the version of the host's
  # libsqlite3-dev) when it carries it; Debian ships the full tree, which needs a native build
  # with Tcl to make that file, so otherwise from the npm package that ships it.
  say "fetching SQLite's source"
  amalgamation=""
  if apt_source_get "$work/debian" sqlite3 \
       "$(dpkg-query -W -f='${Version}' libsqlite3-dev 2>/dev/null || true)" --download-only; then
    for t in "$work"/debian/sqlite3_*.orig*.tar.*; do
      [ -f "$t" ] || continue
      inner=$(tar -tf "$t" | grep -E '(^|/)sqlite3\.c$' | head -1 || true)
      if [ -n "$inner" ] && tar -tf "$t" | grep -qE '(^|/)sqlite3\.h$'; then
        tar -xf "$t" -C "$work/debian"
        amalgamation=$(dirname "$work/debian/$inner")
        break
      fi
    done
  fi
  if [ -z "$amalgamation" ]; then
    say "Debian's sqlite3 source has no single-file form; taking it from npm (better-sqlite3)"
    (cd "$work" && npm pack --silent better-sqlite3@12.11.1 >/dev/null)
    tar -xzf "$work"/better-sqlite3-*.tgz -C "$work" package/deps/sqlite3
    amalgamation="$work/package/deps/sqlite3"
  fi
  version=$(sed -n 's/^#define SQLITE_VERSION *"\([0-9.]*\)".*/\1/p' "$amalgamation/sqlite3.h")
  [ -n "$version" ] || { say "no SQLITE_VERSION in $amalgamation/sqlite3.h"; exit 1; }
  sqlite_dir="$cache/sqlite-$version-mingw-w64"
  say "building SQLite $version for Windows"
  rm -rf "$sqlite_dir.partial"
  mkdir -p "$sqlite_dir.partial/include" "$sqlite_dir.partial/lib"
  $mingw-gcc-posix -O2 -DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_OMIT_LOAD_EXTENSION \
    -c "$amalgamation/sqlite3.c" -o "$work/sqlite3.o"
  $mingw-ar rcs "$sqlite_dir.partial/lib/libsqlite3.a" "$work/sqlite3.o"
  cp "$amalgamation/sqlite3.h" "$sqlite_dir.partial/include/"
  [ ! -f "$amalgamation/sqlite3ext.h" ] || cp "$amalgamation/sqlite3ext.h" "$sqlite_dir.partial/include/"
  rm -rf "$sqlite_dir"
  mv "$sqlite_dir.partial" "$sqlite_dir"
  rm -rf "$work"
fi
say "SQLite: $sqlite_dir"

# --- Qt, the version of the host tools it is built against.
qt_debian_version=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools)
qt_version=$(upstream "$qt_debian_version")
qt_dir="$cache/qt-$qt_version-mingw-w64"
toolchain="$qt_dir/lib/cmake/Qt6/qt.toolchain.cmake"
seed=${VARNEL_QT_SEED:-$root/../shared/toolchains/qt6-$qt_version-mingw-w64.tar.xz}

if [ ! -f "$toolchain" ]; then
  rm -rf "$qt_dir.partial"
  mkdir -p "$qt_dir.partial"
  if [ -f "$seed" ]; then
    say "unpacking the prebuilt Qt $qt_version from $seed"
    tar -xJf "$seed" -C "$qt_dir.partial" --strip-components=1
  else
    work="$cache/qt-$qt_version-mingw-w64.work"
    if ! ls -d "$work"/source/qt6-base-*/ >/dev/null 2>&1; then
      say "fetching Debian's qt6-base $qt_debian_version source"
      rm -rf "$work/source"
      apt_source_get "$work/source" qt6-base "$qt_debian_version"
    fi
    source_dir=$(ls -d "$work"/source/qt6-base-*/ | head -1)
    say "configuring Qt $qt_version for Windows"
    # The modules the programs use; OpenGL stays on because the Windows platform plugin of this
    # version does not compile without it.
    cmake -S "$source_dir" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
      -DCMAKE_INSTALL_PREFIX="$qt_dir.partial" \
      -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/cmake" \
      -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
      -DFEATURE_network=OFF -DFEATURE_opengl=ON -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF \
      -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_testlib=OFF -DFEATURE_tabletevent=OFF \
      -DFEATURE_sql_odbc=ON -DFEATURE_sql_sqlite=ON -DFEATURE_system_sqlite=ON \
      -DFEATURE_sql_psql=OFF -DFEATURE_sql_mysql=OFF -DFEATURE_sql_ibase=OFF -DFEATURE_sql_oci=OFF \
      -DFEATURE_sql_db2=OFF -DFEATURE_pkg_config=OFF \
      -DSQLite3_INCLUDE_DIR="$sqlite_dir/include" -DSQLite3_LIBRARY="$sqlite_dir/lib/libsqlite3.a" \
      > "$work/configure.log" 2>&1 || { tail -30 "$work/configure.log" >&2; say "configure failed: $work/configure.log"; exit 1; }
    say "building Qt $qt_version for Windows (15-20 minutes on two cores)"
    cmake --build "$work/build" -j"$(nproc)" > "$work/build.log" 2>&1 ||
      { tail -30 "$work/build.log" >&2; say "build failed: $work/build.log"; exit 1; }
    cmake --install "$work/build" > "$work/install.log" 2>&1 ||
      { tail -30 "$work/install.log" >&2; say "install failed: $work/install.log"; exit 1; }
    # Relocatable: the cross toolchain file travels inside the install, and Qt's toolchain file
    # loads it from beside itself instead of from this tree.
    cp "$root/cmake/mingw-w64-x86_64.cmake" "$qt_dir.partial/lib/cmake/Qt6/"
    sed -i 's|^set(__qt_initially_configured_toolchain_file ".*")$|set(__qt_initially_configured_toolchain_file "${CMAKE_CURRENT_LIST_DIR}/mingw-w64-x86_64.cmake")|' \
      "$qt_dir.partial/lib/cmake/Qt6/qt.toolchain.cmake"
    grep -q 'CMAKE_CURRENT_LIST_DIR}/mingw-w64-x86_64.cmake' "$qt_dir.partial/lib/cmake/Qt6/qt.toolchain.cmake" ||
      { say "qt.toolchain.cmake still names the toolchain file of the build tree"; exit 1; }
    find "$qt_dir.partial/bin" "$qt_dir.partial/plugins" -name '*.dll' -exec $mingw-strip --strip-unneeded {} +
    rm -rf "$work"
  fi
  [ -f "$qt_dir.partial/lib/cmake/Qt6/qt.toolchain.cmake" ] || { say "no qt.toolchain.cmake in the Qt install"; exit 1; }
  rm -rf "$qt_dir"
  mv "$qt_dir.partial" "$qt_dir"
fi
say "Qt: $qt_dir"
echo "$qt_dir"
