#!/usr/bin/env bash
# Makes the Debian package (build-package/package/kolvarin_<version>_<arch>.deb)
# and proves it: its dependencies are declared, and, when run as root on a
# machine where no kolvarin package is installed yet, it installs with
# dpkg -i, its tool calls its simulator from /usr, and it is removed again.
# Does not install build dependencies: run scripts/setup.sh first.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ROOT"
BUILD=build-package

cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DBUILD_TESTING=OFF >/dev/null
cmake --build "$BUILD" -j2 >/dev/null
echo "package: built in ${SECONDS}s"
SECONDS=0
rm -rf "$BUILD/package"
(cd "$BUILD" && cpack -G DEB >/dev/null)
deb=$(ls "$BUILD"/package/kolvarin_*.deb)
echo "package: $deb, made in ${SECONDS}s"
SECONDS=0

fail() { echo "package: $*" >&2; exit 1; }
depends=$(dpkg-deb -f "$deb" Depends)
echo "package: Depends: $depends"
for needed in libcurl4 libpugixml1v5 libpacparser1 libc6 libstdc++6; do
  [[ $depends == *"$needed"* ]] || fail "Depends lacks $needed"
done
contents=$(dpkg-deb -c "$deb")
for path in ./usr/lib/x86_64-linux-gnu/libkolvarin.so.2.6.0 ./usr/lib/x86_64-linux-gnu/libkolvarin.so.2 \
    ./usr/lib/x86_64-linux-gnu/kolvarin/kolvarin-proxy-script ./usr/include/kolvarin.h \
    ./usr/lib/x86_64-linux-gnu/pkgconfig/kolvarin.pc \
    ./usr/lib/x86_64-linux-gnu/cmake/Kolvarin/KolvarinConfig.cmake ./usr/bin/kolvarin \
    ./usr/bin/kolvarin-sim ./usr/share/man/man3/NVX_RVWS_CalcRoute.3; do
  grep -qF " $path" <<<"$contents" || fail "the package lacks $path"
done

if [[ $EUID -ne 0 ]]; then
  echo "package: not root, so not installed"
  exit 0
fi
if dpkg-query -W -f='${Status}' kolvarin 2>/dev/null | grep -q "install ok installed"; then
  echo "package: a kolvarin package is installed already, so this one is not tried"
  exit 0
fi
work=$(mktemp -d)
cleanup() {
  [[ -n ${sim_pid:-} ]] && kill "$sim_pid" 2>/dev/null || true
  dpkg -r kolvarin >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
dpkg -i "$deb" >/dev/null || fail "dpkg -i failed"
/usr/bin/kolvarin-sim --port 0 --quiet >"$work/sim.out" 2>&1 &
sim_pid=$!
url=
for _ in $(seq 100); do
  line=$(head -n 1 "$work/sim.out" 2>/dev/null || true)
  [[ $line == "listening on "* ]] && { url=${line#listening on }; break; }
  sleep 0.1
done
[[ -n $url ]] || fail "the installed simulator did not start"
timeout 60 /usr/bin/kolvarin --url "$url" straight-line 139.6917,35.6895 135.5023,34.6937 \
  >"$work/out" || fail "the installed tool failed"
grep -q 135.502300 "$work/out" || fail "the installed tool printed no result"
pkg-config --modversion kolvarin >/dev/null || fail "pkg-config does not find the installed library"
echo "package: installed with dpkg -i and ran in ${SECONDS}s; removing it"
