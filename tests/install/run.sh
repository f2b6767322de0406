#!/usr/bin/env bash
# Installs the build into a fresh prefix and builds two programs outside the
# tree against it, one through pkg-config and one through find_package, then
# runs both against a simulator.
#
#   run.sh BUILD-DIR SOURCE-DIR
set -euo pipefail

build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" >/dev/null
libdir=$(dirname "$(find "$prefix" -name 'libkolvarin.so' | head -n 1)")
[[ -n $libdir ]] || { echo "install: no libkolvarin.so under $prefix" >&2; exit 1; }
for file in "$libdir/libkolvarin.so.2" "$libdir/kolvarin/kolvarin-proxy-script" \
    "$prefix/include/kolvarin.h" "$prefix/bin/kolvarin" "$prefix/bin/kolvarin-sim"; do
  [[ -e $file ]] || { echo "install: $file is missing" >&2; exit 1; }
done
soname=$(objdump -p "$libdir/libkolvarin.so" | awk '/SONAME/ {print $2}')
[[ $soname == libkolvarin.so.2 ]] || { echo "install: SONAME is '$soname'" >&2; exit 1; }

# pkg-config
export PKG_CONFIG_PATH=$libdir/pkgconfig
[[ $(pkg-config --modversion kolvarin) == 2.6.0 ]] || { echo "install: pkg-config version" >&2; exit 1; }
# shellcheck disable=SC2046
cc -std=c11 -o "$work/route" "$source/examples/c/route.c" $(pkg-config --cflags --libs kolvarin) \
  -Wl,-rpath,"$libdir"

# find_package
cmake -S "$source/tests/install/project" -B "$work/project" -DCMAKE_PREFIX_PATH="$prefix" \
  -DEXAMPLE_SOURCE="$source/examples/c/geocode.c" -DCMAKE_BUILD_RPATH="$libdir" >/dev/null
cmake --build "$work/project" >/dev/null

# Both run against the installed simulator, and find nothing of the build
# tree.
with_sim=$source/tests/support/with_sim.sh
"$with_sim" "$prefix/bin/kolvarin-sim" -- "$work/route" @URL@
"$with_sim" "$prefix/bin/kolvarin-sim" -- "$work/project/geocode" @URL@
if ldd "$work/route" "$work/project/geocode" | grep -q "$build"; then
  echo "install: a program found the build tree's library" >&2
  exit 1
fi
echo "install: both programs ran against the installed library"
