#!/usr/bin/env bash
# Runs the test suite under the sanitizers:
#  - the whole suite built with AddressSanitizer (leaks included) and
#    UndefinedBehaviorSanitizer, in build-asan/;
#  - the concurrency test built with ThreadSanitizer, in build-tsan/.
# Any report fails the run.  Does not install packages: run scripts/setup.sh
# first.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ROOT"

echo "sanitize: AddressSanitizer and UndefinedBehaviorSanitizer"
# -O1 with line tables keeps the sanitized library quick to build and quick
# enough to run, with file and line in every report.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" -DBUILD_TESTING=ON -DKOLVARIN_SANITIZE=ON \
  -DKOLVARIN_WERROR=ON >/dev/null
cmake --build build-asan -j2
ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure --no-tests=error -j2

echo "sanitize: ThreadSanitizer"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" \
  -DBUILD_TESTING=ON -DKOLVARIN_SANITIZE_THREAD=ON -DKOLVARIN_WERROR=ON >/dev/null
cmake --build build-tsan -j2 --target concurrency_tests
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 build-tsan/tests/concurrency_tests
