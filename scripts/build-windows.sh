#!/usr/bin/env bash
# Cross-builds Kolvarin.dll for 32-bit and 64-bit Windows with mingw-w64,
# with its tests, into build-windows/i686/ and build-windows/x86_64/.
#
# Installs what it needs with apt-get when it is missing (mingw-w64, Wine,
# dpkg-dev, GoogleTest's sources; the 32-bit half of Wine with
# KOLVARIN_WINDOWS_WINE32=1), and compiles pugixml from Debian's source
# package, fetched with apt-get source through a deb-src entry made from the
# machine's own Debian sources.  Safe to run again: what is there is kept.
# Runs as root without a terminal (CI); as another user it uses sudo.
#
#   bash scripts/build-windows.sh [i686|x86_64]...   (default: both)
#
# KOLVARIN_WINDOWS_QUICK=1 leaves the shared suite (tests/api, tests/unit)
# out of the build: the DLL, its export check, ordinal_route and the tests
# of tests/windows are built, in a fraction of the time.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${KOLVARIN_WINDOWS_BUILD_DIR:-$root/build-windows}
jobs=${KOLVARIN_JOBS:-2}
arches=("$@")
((${#arches[@]} > 0)) || arches=(i686 x86_64)

as_root=()
if ((EUID != 0)); then
  if [[ -t 0 ]]; then as_root=(sudo); else as_root=(sudo -n); fi
fi
apt() {
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -q -o DPkg::Lock::Timeout=900 "$@" </dev/null
}

# --- Packages ---------------------------------------------------------------
PACKAGES=(
  cmake
  make
  g++
  g++-mingw-w64-x86-64-posix
  g++-mingw-w64-i686-posix
  binutils-mingw-w64-x86-64
  binutils-mingw-w64-i686
  googletest
  dpkg-dev
  wine
  wine64
  openssl
  tinyproxy
  socat
  libz-mingw-w64-dev
  locales
)
# The 32-bit half of Wine (and qemu-user, for kernels that run no 32-bit
# programs themselves), for the 32-bit DLL's runs under Wine: asked for with
# KOLVARIN_WINDOWS_WINE32=1 (scripts/test-windows.sh).
if [[ ${KOLVARIN_WINDOWS_WINE32:-0} == 1 ]]; then
  PACKAGES+=(wine32:i386 qemu-user)
fi
installed() {
  [[ $(dpkg-query -W -f='${Status}' "$1" 2>/dev/null || true) == "install ok installed" ]]
}
missing=()
for pkg in "${PACKAGES[@]}"; do installed "$pkg" || missing+=("$pkg"); done
if ((${#missing[@]} > 0)); then
  if [[ ${KOLVARIN_WINDOWS_WINE32:-0} == 1 ]] &&
    ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${as_root[@]}" dpkg --add-architecture i386
  fi
  echo "build-windows: installing ${missing[*]}"
  started=$SECONDS
  apt update
  apt install -y --no-install-recommends "${missing[@]}"
  echo "build-windows: packages took $((SECONDS - started)) s"
fi

# --- pugixml from its Debian source package --------------------------------
deps=$out/deps
source_tree() { find "$deps" -maxdepth 1 -type d -name 'pugixml-*' 2>/dev/null | sort | tail -n 1; }
pugixml_dir=$(source_tree || true)
if [[ -z $pugixml_dir ]]; then
  started=$SECONDS
  # A deb-src twin of every deb entry of the machine's own sources, made
  # once: the same archives, suites, components and keys.
  if ! grep -rqsE '^[[:space:]]*(deb-src[[:space:]]|Types:.*deb-src)' \
    /etc/apt/sources.list /etc/apt/sources.list.d/; then
    twin=$(mktemp)
    for f in /etc/apt/sources.list.d/*.sources; do
      [[ -e $f ]] || continue
      awk 'BEGIN { RS = "" }
           {
             n = split($0, lines, "\n"); keep = 0; text = ""
             for (i = 1; i <= n; i++) {
               line = lines[i]
               if (line ~ /^[ \t]*#/) continue
               if (line ~ /^Types:/) {
                 if (line ~ /[: \t]deb([ \t]|$)/) keep = 1
                 line = "Types: deb-src"
               }
               text = text line "\n"
             }
             if (keep) printf "%s\n", text
           }' "$f" >>"$twin.sources"
    done
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
      [[ -e $f ]] || continue
      sed -nE 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >>"$twin.list"
    done
    for kind in sources list; do
      if [[ -s $twin.$kind ]]; then
        "${as_root[@]}" install -m 0644 "$twin.$kind" \
          "/etc/apt/sources.list.d/kolvarin-deb-src.$kind"
      fi
      rm -f "$twin.$kind"
    done
    rm -f "$twin"
    apt update
  fi
  mkdir -p "$deps"
  # The package lists may predate the deb-src entry: update once and retry.
  (cd "$deps" && apt-get -q source pugixml </dev/null) ||
    { apt update && (cd "$deps" && apt-get -q source pugixml </dev/null); }
  pugixml_dir=$(source_tree || true)
  [[ -n $pugixml_dir ]] || {
    echo "build-windows: apt-get source pugixml gave no source tree" >&2
    exit 1
  }
  echo "build-windows: pugixml source took $((SECONDS - started)) s"
fi

# --- The two builds ---------------------------------------------------------
# Optimised as on Linux, without debugging information, which would double
# the time of the build.
shared_suite=ON
[[ ${KOLVARIN_WINDOWS_QUICK:-0} == 1 ]] && shared_suite=OFF
for arch in "${arches[@]}"; do
  case $arch in
    i686 | x86_64) ;;
    *)
      echo "build-windows: unknown architecture $arch (i686 or x86_64)" >&2
      exit 2
      ;;
  esac
  dir=$out/$arch
  started=$SECONDS
  cmake -S "$root" -B "$dir" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-$arch.cmake" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DKOLVARIN_WINDOWS_SHARED_SUITE="$shared_suite" \
    -DKOLVARIN_WERROR=ON \
    -DKOLVARIN_PUGIXML_SOURCE_DIR="$pugixml_dir" \
    -DKOLVARIN_GTEST_SOURCE_DIR=/usr/src/googletest
  targets=()
  # The quick 32-bit build without 32-bit Wine: only what its checks read.
  if [[ $arch == i686 && $shared_suite == OFF && ${KOLVARIN_WINDOWS_WINE32:-0} != 1 ]]; then
    targets=(--target kolvarin kolvarin_def)
  fi
  cmake --build "$dir" -j "$jobs" "${targets[@]}"
  echo "build-windows: $dir/Kolvarin.dll ($arch took $((SECONDS - started)) s)"
done
