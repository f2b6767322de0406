#!/usr/bin/env bash
# Installs the Debian 12 packages that building, testing and benchmarking
# Kolvarin need.  Safe to run again: only packages that are missing are
# installed, and when none is missing nothing is fetched at all.
#
# Runs as root without a terminal (CI); as another user it uses sudo.
set -euo pipefail

# Add new build or test dependencies here.
PACKAGES=(
  build-essential
  cmake
  pkg-config
  git
  binutils
  dpkg-dev
  libgtest-dev
  libgmock-dev
  libbenchmark-dev
  libcurl4-openssl-dev
  libssl-dev
  zlib1g-dev
  libpugixml-dev
  libpacparser-dev
  libcpp-httplib-dev
  nlohmann-json3-dev
  libcli11-dev
  tinyproxy
  openssl
  iproute2
  util-linux
  ca-certificates
  python3
  python3-pytest
  python3-venv
  python3-pip
  python3-setuptools
  python3-wheel
  clang
  libclang-rt-14-dev
  locales
)

missing=()
for pkg in "${PACKAGES[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  if [[ $status != "install ok installed" ]]; then
    missing+=("$pkg")
  fi
done

if ((${#missing[@]} == 0)); then
  echo "setup: all ${#PACKAGES[@]} packages are installed"
  exit 0
fi

as_root=()
if ((EUID != 0)); then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "setup: missing packages: ${missing[*]}" >&2
    echo "setup: run this script as root, or install sudo" >&2
    exit 1
  fi
  if [[ -t 0 ]]; then
    as_root=(sudo)
  else
    as_root=(sudo -n) # no terminal to ask a password on: fail at once
  fi
fi

echo "setup: installing ${missing[*]}"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update </dev/null
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y --no-install-recommends "${missing[@]}" </dev/null
