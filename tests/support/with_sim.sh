#!/usr/bin/env bash
# Runs a command against a simulator of its own:
#
#   with_sim.sh SIM [SIM-OPTION...] -- COMMAND [ARG...]
#
# Starts SIM on a free loopback port with the options given, waits (at most
# 10 s) for its first line, "listening on URL", and runs COMMAND with every
# argument @URL@ replaced by that URL.  The simulator is stopped however the
# command ends; the command's exit status is the script's.  The command must
# also print something: a silent success counts as a failure.
set -euo pipefail

sim=$1
shift
sim_options=()
while [[ $# -gt 0 && $1 != -- ]]; do
  sim_options+=("$1")
  shift
done
[[ $# -gt 1 ]] || { echo "usage: with_sim.sh SIM [OPTION...] -- COMMAND [ARG...]" >&2; exit 2; }
shift

work=$(mktemp -d)
sim_pid=
cleanup() {
  if [[ -n $sim_pid ]]; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

"$sim" --port 0 --quiet "${sim_options[@]}" >"$work/sim.out" 2>"$work/sim.err" &
sim_pid=$!
url=
for _ in $(seq 100); do
  line=$(head -n 1 "$work/sim.out" 2>/dev/null || true)
  if [[ $line == "listening on "* ]]; then
    url=${line#listening on }
    break
  fi
  kill -0 "$sim_pid" 2>/dev/null || break
  sleep 0.1
done
if [[ -z $url ]]; then
  echo "with_sim: the simulator did not start" >&2
  cat "$work/sim.err" >&2
  exit 1
fi

args=()
for arg in "$@"; do args+=("${arg//@URL@/$url}"); done
status=0
timeout 120 "${args[@]}" >"$work/out" 2>"$work/err" || status=$?
cat "$work/out"
cat "$work/err" >&2
if [[ $status -eq 0 && ! -s $work/out ]]; then
  echo "with_sim: ${args[0]} printed nothing" >&2
  status=1
fi
exit "$status"
