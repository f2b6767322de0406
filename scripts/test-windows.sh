#!/usr/bin/env bash
# Builds Kolvarin.dll for 32-bit and 64-bit Windows when it is not up to date
# (scripts/build-windows.sh) and runs its tests under Wine, in a private Wine
# prefix under build-windows/, without a display.
#
#   bash scripts/test-windows.sh [i686|x86_64]...   (default: both)
#
# Each architecture runs the ctest suite of its build directory
# (tests/windows/CMakeLists.txt says what it holds).  Every Wine run is
# bounded by `timeout`.
#
# KOLVARIN_WINDOWS_QUICK=1: the quick build (scripts/build-windows.sh) and
# its tests: the export directories, ordinal_route and tests/windows, not
# the shared suite.
#
# The 32-bit DLL runs under Wine with KOLVARIN_WINDOWS_WINE32=1 (which
# installs the 32-bit half of Wine); without it, it gets the checks that need
# no Wine: its export directory and imports.  On a machine whose kernel does
# not run 32-bit programs itself, 32-bit Wine can only run through qemu-i386
# (registered here in binfmt_misc), where Wine's start-up takes minutes for
# every process.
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

# --- The Japanese locale ----------------------------------------------------
# Wine takes its ANSI code page from the locale (ja_JP.UTF-8: 932), and only
# from one the system has.
if ! locale -a 2>/dev/null | grep -qix 'ja_JP.utf-\?8'; then
  "${as_root[@]}" localedef -i ja_JP -c -f UTF-8 ja_JP.UTF-8
fi

# --- 32-bit programs --------------------------------------------------------
runs_32_bit() { timeout 600 "$wine32" --version >/dev/null 2>&1; }
wine32_runs=0
if [[ ${KOLVARIN_WINDOWS_WINE32:-0} == 1 && " ${arches[*]} " == *" i686 "* ]]; then
  if ! runs_32_bit; then
    echo "test-windows: this kernel does not run 32-bit programs; running them with qemu-i386 (slow)"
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
  wine32_runs=1
fi

# --- The Wine prefix: made once, kept for later runs ------------------------
if [[ ! -e $WINEPREFIX/system.reg ]]; then
  echo "test-windows: making the Wine prefix $WINEPREFIX"
  started=$SECONDS
  mkdir -p "$WINEPREFIX"
  timeout 1800 "$wine64" wineboot --init >/dev/null 2>&1
  timeout 300 wineserver -w
  echo "test-windows: the Wine prefix took $((SECONDS - started)) s"
fi
# One server for the whole run, and one program that lives as long as the
# run: Wine's own services start once, with it, and not with a test, whose
# output they would otherwise hold open after it ends.
timeout 60 wineserver -p 30 || true  # already running: kept
# That program is a command interpreter reading a pipe this script holds
# open: it ends when the script does.
keeper_pipe=$WINEPREFIX/keeper
rm -f "$keeper_pipe"
mkfifo "$keeper_pipe"
"$wine64" cmd.exe <"$keeper_pipe" >/dev/null 2>&1 &
exec 9>"$keeper_pipe"
trap 'exec 9>&-; rm -f "$keeper_pipe"; timeout 60 wineserver -k || true' EXIT

status=0
for arch in "${arches[@]}"; do
  echo "test-windows: $arch"
  started=$SECONDS
  # Each test carries its own bound (tests/windows/CMakeLists.txt); this one
  # bounds the whole run.
  only=()
  if [[ $arch == i686 && $wine32_runs != 1 ]]; then
    echo "test-windows: i686: without 32-bit Wine (KOLVARIN_WINDOWS_WINE32=1): the DLL's export directory and imports"
    only=(-R '^export_directory')
  fi
  if ! (cd "$out/$arch" && timeout 5400 ctest --output-on-failure --no-tests=error "${only[@]}"); then
    status=1
  fi
  echo "test-windows: $arch took $((SECONDS - started)) s"
done
exit $status
