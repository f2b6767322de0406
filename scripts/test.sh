#!/usr/bin/env bash
# Sets the machine up, builds Kolvarin with its tests and runs them with
# CTest.  Exits with CTest's status.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ROOT"

bash scripts/setup.sh
bash scripts/build.sh -DBUILD_TESTING=ON -DKOLVARIN_WERROR=ON
exec ctest --test-dir build --output-on-failure --no-tests=error -j2
