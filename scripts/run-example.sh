#!/usr/bin/env bash
# The main job: sets the machine up, builds Kolvarin with its tool and its
# simulator, and takes the tour (scripts/tour.sh): the kolvarin tool calls
# every kind of operation of a simulator of the services started on a free
# loopback port, and prints what came back.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ROOT"

bash scripts/setup.sh
bash scripts/build.sh
exec bash scripts/tour.sh build
