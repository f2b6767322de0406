#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang in build-fuzz/ and runs
# each of them for a bounded time.
#
#   bash scripts/fuzz.sh [seconds-per-target]     (default 12)
#
# The targets run two at a time (KOLVARIN_FUZZ_JOBS sets how many).  For
# every target, each file under fuzz/regressions/<target>/ is run once
# first; then the target fuzzes a copy of its seeds, fuzz/corpus/<target>/,
# in a temporary directory, so that the repository is left as it was.  The
# script fails when a target crashes, breaks one of its rules, leaks, runs
# past the time-out of one input (10 s) or past 2048 MB; it then keeps the
# input that did it in build-fuzz/failures/<target>/ and prints its path and
# the input in base64, to be saved under fuzz/regressions/<target>/.  Per
# target it prints the executions and the last coverage line.
#
# Needs clang and libFuzzer's runtime (Debian packages clang and
# libclang-rt-14-dev), and what scripts/setup.sh installs.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ROOT"

SECONDS_PER_TARGET=${1:-12}
if ! [[ $SECONDS_PER_TARGET =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: bash scripts/fuzz.sh [seconds-per-target]" >&2
  exit 2
fi

TARGETS=(
  command_fuzz
  calculation_fuzz
  admin_fuzz
  address_search_fuzz
  location_csv_fuzz
  settings_fuzz
  codepage_fuzz
  response_fuzz
  proxy_answer_fuzz
)

# The dictionary of a target, if it has one.
dictionary_of() {
  case $1 in
    command_fuzz | calculation_fuzz | admin_fuzz | address_search_fuzz | response_fuzz)
      echo "$ROOT/fuzz/answers.dict" ;;
    settings_fuzz) echo "$ROOT/fuzz/settings.dict" ;;
    *) echo "" ;;
  esac
}

for tool in clang clang++; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "fuzz: $tool not found (Debian packages clang and libclang-rt-14-dev)" >&2
    exit 1
  fi
done

BUILD="$ROOT/build-fuzz"
CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -DKOLVARIN_BUILD_FUZZ=ON -DBUILD_TESTING=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j2 --target "${TARGETS[@]}"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/kolvarin-fuzz.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

OPTIONS=(-timeout=10 -rss_limit_mb=2048)

# Prints what a failed run left: the end of its log, and every input it
# saved, kept in build-fuzz/failures/<target>/, with its base64.
report_failure() {
  local target=$1 log=$2 artifacts=$3
  echo "---- $target failed; the end of its output:" >&2
  tail -n 60 "$log" >&2
  local kept="$BUILD/failures/$target" input
  mkdir -p "$kept"
  for input in "$artifacts"/*; do
    [[ -e $input ]] || continue
    cp "$input" "$kept/"
    input="$kept/$(basename "$input")"
    echo "---- input: $input ($(wc -c <"$input") bytes), base64:" >&2
    base64 -w 76 "$input" >&2
  done
}

# Runs one target: its regression inputs once, then fuzzing for the time
# given.  Leaves its summary line in $WORK/<target>.summary and, when it
# failed, $WORK/<target>.failed.
run_target() {
  local target=$1 binary dict dict_option regressions log corpus artifacts status runs coverage
  binary="$BUILD/fuzz/$target"
  dict=$(dictionary_of "$target")
  dict_option=()
  [[ -n $dict ]] && dict_option=(-dict="$dict")

  # The regression inputs, each run once.
  regressions=()
  if [[ -d $ROOT/fuzz/regressions/$target ]]; then
    mapfile -t regressions < <(find "$ROOT/fuzz/regressions/$target" -type f | sort)
  fi
  if ((${#regressions[@]} > 0)); then
    log="$WORK/$target.regressions.log"
    if "$binary" "${OPTIONS[@]}" "${regressions[@]}" >"$log" 2>&1; then
      echo "fuzz: $target: ${#regressions[@]} regression inputs pass"
    else
      echo "fuzz: $target: a regression input fails" >&2
      tail -n 60 "$log" >&2
      echo "$target (regression)" >"$WORK/$target.failed"
      return
    fi
  fi

  corpus="$WORK/corpus/$target"
  artifacts="$WORK/artifacts/$target"
  mkdir -p "$corpus" "$artifacts"
  if [[ -d $ROOT/fuzz/corpus/$target ]]; then
    cp -R "$ROOT/fuzz/corpus/$target/." "$corpus/"
  fi
  log="$WORK/$target.log"
  echo "fuzz: $target for ${SECONDS_PER_TARGET}s"
  status=0
  "$binary" "${OPTIONS[@]}" "${dict_option[@]}" -max_total_time="$SECONDS_PER_TARGET" \
    -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" >"$log" 2>&1 || status=$?

  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  coverage=$(grep -E '^#[0-9]+.*cov: ' "$log" | tail -n 1 || true)
  printf '%-20s %10s runs  %s\n' "$target" "${runs:-?}" "$coverage" >"$WORK/$target.summary"
  if ((status != 0)); then
    report_failure "$target" "$log" "$artifacts"
    echo "$target" >"$WORK/$target.failed"
  fi
}

# The targets run two at a time, one a core; each one's output is printed
# whole once it has ended.
JOBS=${KOLVARIN_FUZZ_JOBS:-2}
if ! [[ $JOBS =~ ^[1-9][0-9]*$ ]]; then
  echo "fuzz: KOLVARIN_FUZZ_JOBS must be a positive number" >&2
  exit 2
fi
for target in "${TARGETS[@]}"; do
  while (($(jobs -rp | wc -l) >= JOBS)); do wait -n || true; done
  run_target "$target" >"$WORK/$target.out" 2>&1 &
done
wait

failed=()
summary=()
for target in "${TARGETS[@]}"; do
  cat "$WORK/$target.out"
  [[ -f $WORK/$target.summary ]] && summary+=("$(cat "$WORK/$target.summary")")
  if [[ -f $WORK/$target.failed ]]; then
    failed+=("$(cat "$WORK/$target.failed")")
  elif [[ ! -f $WORK/$target.summary ]]; then
    failed+=("$target (ended early)")
  fi
done

echo
echo "fuzz: executions and last coverage line per target"
printf '  %s\n' "${summary[@]}"
if ((${#failed[@]} > 0)); then
  echo "fuzz: FAILED: ${failed[*]}" >&2
  exit 1
fi
echo "fuzz: every target ran ${SECONDS_PER_TARGET}s without a failure"
