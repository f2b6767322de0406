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

# Python: the package, installed into a virtual environment of Debian's
# python3 offline, finds the installed library both ways the package's README
# gives for a prefix the loader does not search (KOLVARIN_LIBRARY, and the
# library search path), and its example prints a route table from the
# installed simulator.  Skipped without Debian's python3 tooling.
if ! /usr/bin/python3 -c 'import importlib.util as u, sys
sys.exit(any(u.find_spec(n) is None for n in ("venv", "pip", "setuptools", "wheel")))'; then
  echo "install: Debian's python3 tooling is missing (scripts/setup.sh); Python not tried"
  exit 0
fi
venv=$work/venv
cp -R "$source/python" "$work/python"
rm -rf "$work/python/tests" "$work/python/build" "$work/python"/*.egg-info
/usr/bin/python3 -m venv --system-site-packages --without-pip "$venv"
PIP_DISABLE_PIP_VERSION_CHECK=1 PIP_NO_INPUT=1 \
  "$venv/bin/python" -m pip install --quiet --no-build-isolation --no-index --no-deps "$work/python"
cd "$work"
# Prints where the package and the library it loaded come from.
where='import kolvarin, os
kolvarin.load()
print(os.path.dirname(os.path.realpath(kolvarin.__file__)))
with open("/proc/self/maps") as f:
    print("\n".join(sorted({l.split()[-1] for l in f if "libkolvarin" in l})))'
for way in "KOLVARIN_LIBRARY=$libdir/libkolvarin.so.2" "LD_LIBRARY_PATH=$libdir"; do
  seen=$(env -u KOLVARIN_LIBRARY -u LD_LIBRARY_PATH "$way" "$venv/bin/python" -c "$where")
  package=$(head -n 1 <<<"$seen")
  libraries=$(tail -n +2 <<<"$seen")
  [[ $package == "$(realpath "$venv")"/* ]] || { echo "install: ($way) kolvarin came from $package" >&2; exit 1; }
  [[ -n $libraries ]] || { echo "install: ($way) no library was loaded" >&2; exit 1; }
  while read -r library; do
    [[ $library == "$(realpath "$libdir")"/* ]] ||
      { echo "install: ($way) the package loaded $library" >&2; exit 1; }
  done <<<"$libraries"
done
table=$("$with_sim" "$prefix/bin/kolvarin-sim" -- env -u KOLVARIN_LIBRARY LD_LIBRARY_PATH="$libdir" \
  "$venv/bin/python" "$source/examples/python/route_table.py" --url @URL@)
grep -q '名古屋市役所' <<<"$table" || { echo "install: the route table lacks its last stop:" >&2; echo "$table" >&2; exit 1; }
echo "install: the Python package ran against the installed library"
