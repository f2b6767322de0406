#!/usr/bin/env bash
# Builds Kolvarin.dll for 32-bit and 64-bit Windows when it is not up to date
# (scripts/build-windows.sh) and runs its tests under Wine, in a private Wine
# prefix under build-windows/, without a display.
#
#   bash scripts/test-windows.sh [i686|x86_64]...   (default: both)
#
# Each architecture runs the ctest suite of its build directory
# (tests/windows/CMakeLists.txt says what it holds).  Every Wine run is
# bounded by `timeout`.  On a machine whose kernel does not run 32-bit
# programs itself, 32-bit Wine runs through qemu-i386, registered for i386
# programs in binfmt_misc (root; the 32-bit run is then several times
# slower).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${KOLVARIN_WINDOWS_BUILD_DIR:-$root/build-windows}
arches=("$@")
((${#arches[@]} > 0)) || arches=(i686 x86_64)

bash "$root/scripts/build-windows.sh" "${arches[@]}"

as_root=()
if ((EUID != 0)); then
  if [[ -t 0 ]]; then as_root=(sudo); else as_root=(sudo -n); fi
fi

export WINEPREFIX=$out/wineprefix
export WINEARCH=win64
export WINEDEBUG=-all
# No Mono or Gecko installation is offered: nothing here needs them.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
wine64=/usr/lib/wine/wine64
wine32=/usr/lib/wine/wine

# --- 32-bit programs --------------------------------------------------------
runs_32_bit() { timeout 600 "$wine32" --version >/dev/null 2>&1; }
for arch in "${arches[@]}"; do
  [[ $arch == i686 ]] || continue
  if ! runs_32_bit; then
    echo "test-windows: this kernel does not run 32-bit programs; running them with qemu-i386"
    binfmt=/proc/sys/fs/binfmt_misc
    if [[ ! -e $binfmt/register ]]; then
      "${as_root[@]}" mount -t binfmt_misc binfmt_misc "$binfmt"
    fi
    if [[ ! -e $binfmt/qemu-i386 ]]; then
      magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
      mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
      echo ":qemu-i386:M::$magic:$mask:/usr/bin/qemu-i386:" |
        "${as_root[@]}" tee "$binfmt/register" >/dev/null
    fi
    runs_32_bit || {
      echo "test-windows: 32-bit programs still do not run" >&2
      exit 1
    }
  fi
done

# --- The Wine prefix: made once, kept for later runs ------------------------
if [[ ! -e $WINEPREFIX/system.reg ]]; then
  echo "test-windows: making the Wine prefix $WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  timeout 1800 "$wine64" wineboot --init >/dev/null 2>&1
  timeout 300 wineserver -w
fi
# One server for the whole run, ended with it.
timeout 60 wineserver -p 30
trap 'timeout 60 wineserver -k || true' EXIT

status=0
for arch in "${arches[@]}"; do
  echo "test-windows: $arch"
  started=$SECONDS
  # Each test carries its own bound (tests/windows/CMakeLists.txt); this one
  # bounds the whole run.
  if ! (cd "$out/$arch" && timeout 5400 ctest --output-on-failure --no-tests=error); then
    status=1
  fi
  echo "test-windows: $arch took $((SECONDS - started)) s"
done
exit $status
