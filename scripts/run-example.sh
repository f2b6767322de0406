#!/usr/bin/env bash
# Sets the machine up, builds Kolvarin and runs the quick-start example
# (build/kolvarin_example), which uses the library without the network.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ROOT"

bash scripts/setup.sh
bash scripts/build.sh
exec build/kolvarin_example
