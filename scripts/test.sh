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

# Runs one stage and prints how long it took; the times are summed up at
# the end, so that a slow stage shows in the log.
stage_times=()
stage() {
  local name=$1 started=$SECONDS
  shift
  "$@"
  stage_times+=("$(printf '%-10s %5d s' "$name" $((SECONDS - started)))")
  echo "test: $name took $((SECONDS - started)) s"
}

stage setup bash scripts/setup.sh
stage build bash scripts/build.sh -DBUILD_TESTING=ON -DKOLVARIN_WERROR=ON
stage tests ctest --test-dir build --output-on-failure --no-tests=error -j2
stage sanitize bash scripts/sanitize.sh
stage fuzz bash scripts/fuzz.sh
stage package bash scripts/package.sh
stage windows env KOLVARIN_WINDOWS_QUICK=1 bash scripts/test-windows.sh

echo "test: every stage passed"
printf '  %s\n' "${stage_times[@]}" "$(printf '%-10s %5d s' total "$SECONDS")"
