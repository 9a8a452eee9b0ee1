#!/usr/bin/env bash
# Installs the MinGW-w64 cross compiler and Wine, and cross-builds what the
# Windows build of the library needs: Xerces-C (a DLL), a static
# xsltproc.exe (libxml2 + libxslt) and GoogleTest. Everything is built from
# Debian's own source packages (`apt-get source`, the same sources and
# patches as the Linux packages the Linux build uses), nothing else is
# downloaded.
#
# The result goes to a cache folder named after the versions of everything
# that went into it and of this recipe, and is reused as long as none of
# them changes:
#   ${ORVEL_CACHE_DIR:-$HOME/.cache/orvel}/mingw-<versions>-r<recipe hash>
# The folder only appears once it is complete, so a failed or interrupted
# build is never taken for a cached one.
#
# Prints the folder on standard output (progress goes to standard error).
# ORVEL_JOBS sets the build parallelism (default: all cores).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${ORVEL_JOBS:-$(nproc)}"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
say() { echo "windows-deps: $*" >&2; }

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
apt_updated=0
apt_update() {
  $sudo apt-get update -qq -o DPkg::Lock::Timeout=600 >&2
  apt_updated=1
}

# Only the 64-bit tool chain: the mingw-w64 metapackage would add the
# 32-bit compilers too, which nothing here uses.
packages=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev
          wine wine64 dpkg-dev cmake ninja-build googletest)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  say "installing ${missing[*]}"
  apt_update
  $sudo apt-get install -y -qq -o DPkg::Lock::Timeout=600 --no-install-recommends "${missing[@]}" >&2
fi

# `apt-get source` needs deb-src entries; Debian's images ship only deb ones.
# They are added beside the existing entries, for the same mirrors and suites.
has_deb_src() {
  grep -qsE '^[[:space:]]*deb-src[[:space:]]|^Types:.*deb-src' \
    /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources
}
if ! has_deb_src; then
  say "enabling Debian source packages"
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types:[[:space:]]*deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
      | $sudo tee /etc/apt/sources.list.d/orvel-deb-src.sources > /dev/null
  elif [ -f /etc/apt/sources.list ]; then
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list \
      | $sudo tee /etc/apt/sources.list.d/orvel-deb-src.list > /dev/null
  fi
  has_deb_src || { say "found no Debian apt sources to add deb-src entries for"; exit 1; }
  apt_update
fi

# The version apt-get source would fetch, read from the name of its .dsc.
source_version() {
  local uris
  uris="$(apt-get source --print-uris -qq "$1" 2>/dev/null || true)"
  if [ -z "$uris" ] && [ "$apt_updated" = 0 ]; then
    apt_update
    uris="$(apt-get source --print-uris -qq "$1" 2>/dev/null || true)"
  fi
  awk -v pkg="$1" '$2 ~ ("^" pkg "_.*\\.dsc$") { v = $2; sub("^" pkg "_", "", v); sub("\\.dsc$", "", v); print v; exit }' <<< "$uris"
}
xerces_v="$(source_version xerces-c)"
libxml2_v="$(source_version libxml2)"
libxslt_v="$(source_version libxslt)"
gtest_v="$(dpkg-query -W -f='${Version}' googletest)"
gcc_v="$(dpkg-query -W -f='${Version}' g++-mingw-w64-x86-64-posix)"
for v in xerces_v libxml2_v libxslt_v; do
  [ -n "${!v}" ] || { say "apt-get source does not find ${v%_v}"; exit 1; }
done
# A change to this recipe or to the tool chain file rebuilds too.
recipe="$(cat "$0" "$toolchain" | sha256sum | cut -c1-8)"
key="gcc${gcc_v}-xerces${xerces_v}-libxml2_${libxml2_v}-libxslt${libxslt_v}-gtest${gtest_v}-r${recipe}"
cache_root="${ORVEL_CACHE_DIR:-${HOME:?set HOME or ORVEL_CACHE_DIR}/.cache/orvel}"
prefix="$cache_root/mingw-$key"
if [ -f "$prefix/.complete" ]; then
  say "reusing $prefix"
  echo "$prefix"
  exit 0
fi

mkdir -p "$cache_root"
work="$(mktemp -d "$cache_root/.mingw-build.XXXXXX")"
trap 'rm -rf "$work"' EXIT
stage="$work/prefix"
mkdir -p "$work/src" "$work/logs" "$stage"

# Runs a step with its output in a log, and shows the end of the log if it fails.
step() {
  local name="$1"
  shift
  if ! "$@" > "$work/logs/$name.log" 2>&1; then
    say "$name failed; end of its log:"
    tail -n 40 "$work/logs/$name.log" >&2
    exit 1
  fi
}
cmake_build() {
  local name="$1" src="$2"
  shift 2
  step "$name-configure" cmake -S "$src" -B "$work/build-$name" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$stage" -DCMAKE_PREFIX_PATH="$stage" "$@"
  step "$name-build" cmake --build "$work/build-$name" -j"$jobs"
  step "$name-install" cmake --install "$work/build-$name"
}

say "fetching the Debian sources of xerces-c $xerces_v, libxml2 $libxml2_v, libxslt $libxslt_v"
(cd "$work/src" && step source apt-get source -qq "xerces-c=$xerces_v" "libxml2=$libxml2_v" "libxslt=$libxslt_v")
src_of() { find "$work/src" -mindepth 1 -maxdepth 1 -type d -name "$1-*" | head -n 1; }

# Xerces-C: only the library. Its samples and tests are not needed (and
# tests/ThreadTest.cpp includes <Windows.h>, which the case-sensitive MinGW
# headers here name windows.h); doc/ installs doc/html, which the +debian
# tarball leaves out. Without the network accessor no schema or entity can be
# fetched from a URL, whatever the parser is asked; the Windows transcoder
# spares ICU.
xerces_src="$(src_of xerces-c)"
sed -i -E '/^add_subdirectory\((doc|tests|samples)\)/d' "$xerces_src/CMakeLists.txt"
say "building Xerces-C (-j$jobs)"
cmake_build xerces "$xerces_src" -DBUILD_SHARED_LIBS=ON -Dnetwork=OFF \
  -Dtranscoder=windows -Dmessage-loader=inmemory

# libxml2 and libxslt, static, for one static xsltproc.exe that needs no DLL
# beside it. Only what xsltproc uses: no HTTP/FTP (it runs with --nonet
# anyway), no compression, no iconv (the rule checks read UTF-8), no
# threads. Without threads libxml2 2.9.14 still includes pthread.h when it
# finds one, and then wants the winpthread symbols: HAVE_PTHREAD_H=0.
say "building libxml2 and libxslt (-j$jobs)"
cmake_build libxml2 "$(src_of libxml2)" -DBUILD_SHARED_LIBS=OFF -DHAVE_PTHREAD_H=0 \
  -DLIBXML2_WITH_THREADS=OFF -DLIBXML2_WITH_ICONV=OFF -DLIBXML2_WITH_LZMA=OFF \
  -DLIBXML2_WITH_ZLIB=OFF -DLIBXML2_WITH_PYTHON=OFF -DLIBXML2_WITH_HTTP=OFF \
  -DLIBXML2_WITH_FTP=OFF -DLIBXML2_WITH_MODULES=OFF -DLIBXML2_WITH_TESTS=OFF \
  -DLIBXML2_WITH_PROGRAMS=OFF
# xsltproc has a narrow main(): Windows hands it its arguments in the ANSI
# code page with best-fit mapping, so "ＡＢ.qif" would arrive as "AB.qif", another
# file, and "検査\部品.qif" as "??\??.qif". A manifest makes its active code
# page UTF-8 (Windows 10 1903 and later; Wine 8 honours it too), so every
# name the library passes arrives whole, and the library passes them in
# UTF-8 without short names. longPathAware lets it open paths past 260
# characters where Windows has long paths turned on (LongPathsEnabled).
cat > "$work/utf8.manifest" <<'MANIFEST'
<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<assembly manifestVersion="1.0" xmlns="urn:schemas-microsoft-com:asm.v1">
  <application xmlns="urn:schemas-microsoft-com:asm.v3">
    <windowsSettings>
      <activeCodePage xmlns="http://schemas.microsoft.com/SMI/2019/WindowsSettings">UTF-8</activeCodePage>
      <longPathAware xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">true</longPathAware>
    </windowsSettings>
  </application>
</assembly>
MANIFEST
printf '#include <winuser.h>\nCREATEPROCESS_MANIFEST_RESOURCE_ID RT_MANIFEST "%s"\n' "$work/utf8.manifest" > "$work/utf8.rc"
step manifest x86_64-w64-mingw32-windres "$work/utf8.rc" -O coff -o "$work/utf8-manifest.o"
cmake_build libxslt "$(src_of libxslt)" -DBUILD_SHARED_LIBS=OFF \
  -DLIBXSLT_WITH_THREADS=OFF -DLIBXSLT_WITH_PYTHON=OFF -DLIBXSLT_WITH_TESTS=OFF \
  -DLIBXSLT_WITH_MODULES=OFF -DLIBXSLT_WITH_CRYPTO=OFF \
  "-DCMAKE_EXE_LINKER_FLAGS=-static $work/utf8-manifest.o"

# GoogleTest from Debian's googletest package, static like on Linux.
say "building GoogleTest (-j$jobs)"
cmake_build googletest /usr/src/googletest -DBUILD_SHARED_LIBS=OFF -DBUILD_GMOCK=ON

# The MinGW runtime DLLs that the project's DLL and programs load, beside
# Xerces' DLL, so one folder on the path serves them all.
for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
  found="$(x86_64-w64-mingw32-g++-posix -print-file-name="$dll")"
  [ -f "$found" ] || { say "no $dll in the MinGW tool chain"; exit 1; }
  cp "$found" "$stage/bin/"
done
[ -f "$stage/bin/xsltproc.exe" ] || { say "libxslt installed no xsltproc.exe"; exit 1; }
grep -q activeCodePage "$stage/bin/xsltproc.exe" && grep -q longPathAware "$stage/bin/xsltproc.exe" \
  || { say "xsltproc.exe lacks its manifest (UTF-8 code page, long paths)"; exit 1; }

# The prefix is relocated by the rename below: CMake's package files are
# relative to themselves, pkg-config files are not used here.
touch "$stage/.complete"
[ -f "$prefix/.complete" ] || rm -rf "$prefix"
if ! mv -T "$stage" "$prefix" 2> /dev/null; then
  # Another run finished the same folder meanwhile: its copy is as good.
  [ -f "$prefix/.complete" ] || { say "cannot move the build to $prefix"; exit 1; }
fi
say "built $prefix"
# Folders of earlier version sets (about 64 MB each) are not used again.
for old in "$cache_root"/mingw-*; do
  [ "$old" = "$prefix" ] || rm -rf "$old"
done
echo "$prefix"
