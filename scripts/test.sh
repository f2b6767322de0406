#!/usr/bin/env bash
# Sets the machine up, builds Kolvarin with its tests and runs them with
# CTest; then runs the whole suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer and the concurrency test under
# ThreadSanitizer (scripts/sanitize.sh), every fuzz target for a bounded
# time (scripts/fuzz.sh), makes the Debian package and proves it installs
# (scripts/package.sh), and cross-builds Kolvarin.dll for both Windows
# architectures with its quick checks under Wine (scripts/test-windows.sh).
# Exits non-zero when any of them fails.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ROOT"

bash scripts/setup.sh
bash scripts/build.sh -DBUILD_TESTING=ON -DKOLVARIN_WERROR=ON
ctest --test-dir build --output-on-failure --no-tests=error -j2
bash scripts/sanitize.sh
bash scripts/fuzz.sh
bash scripts/package.sh
KOLVARIN_WINDOWS_QUICK=1 bash scripts/test-windows.sh
