#!/usr/bin/env bash
# A tour of the library through the kolvarin tool, against a simulator of
# the services on a free loopback port:
#
#   bash scripts/tour.sh [BUILD-DIR]
#
# discovery, a route through five cities with its shape, the optimised order
# of the same cities, a one-way table, a reachable area, forward and reverse
# geocoding, a postal-code lookup, and the account's counters before and
# after.  The simulator is stopped however the tour ends; the tour fails
# when any step fails or prints nothing.  Builds nothing: run
# scripts/build.sh first (scripts/run-example.sh does both).
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${1:-$ROOT/build}
BUILD=$(cd "$BUILD" && pwd)
KOLVARIN=$BUILD/bin/kolvarin
SIM=$BUILD/kolvarin-sim
for program in "$KOLVARIN" "$SIM"; do
  [[ -x $program ]] || { echo "tour: $program is not built" >&2; exit 1; }
done

work=$(mktemp -d)
sim_pid=
stop() {
  if [[ -n $sim_pid ]]; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
    echo "tour: simulator stopped"
  fi
  rm -rf "$work"
}
trap stop EXIT

"$SIM" --port 0 --quiet >"$work/sim.out" 2>"$work/sim.err" &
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
[[ -n $url ]] || { echo "tour: the simulator did not start" >&2; cat "$work/sim.err" >&2; exit 1; }
echo "tour: simulator $url"

export KOLVARIN_URL=$url KOLVARIN_USER=tour KOLVARIN_UUID=tour-uuid
# No message box waits for an answer in a terminal.
export KOLVARIN_MESSAGEBOX=

step=0
run() {
  local title=$1
  shift
  step=$((step + 1))
  printf '\n== %d. %s\n$ kolvarin %s\n' "$step" "$title" "$*"
  local out=$work/step$step
  if ! timeout 60 "$KOLVARIN" "$@" >"$out"; then
    echo "tour: step $step ($title) failed" >&2
    exit 1
  fi
  if [[ ! -s $out ]]; then
    echo "tour: step $step ($title) printed nothing" >&2
    exit 1
  fi
  # A shape has hundreds of points: the first few show it.
  awk '/^Pnts \(/ { points = 1; shown = 0; print; next }
       points && /^$/ { if (shown > 6) printf "  ... %d more\n", shown - 6; points = 0 }
       points { shown++; if (shown <= 6) print; next }
       { print }
       END { if (points && shown > 6) printf "  ... %d more\n", shown - 6 }' "$out"
}

CITIES=(139.6917,35.6895,東京 136.9066,35.1815,名古屋 135.7681,35.0116,京都
        135.5023,34.6937,大阪 132.4553,34.3853,広島)

run "Account before the tour" account
run "Road networks" networks
run "Servers of the first network" servers --network 0
run "Route through five cities, with its shape" route "${CITIES[@]}"
run "Optimised order of the same cities, given out of order" opt-route \
  "${CITIES[0]}" "${CITIES[3]}" "${CITIES[1]}" "${CITIES[4]}" "${CITIES[2]}" --pnts-output 0 \
  --rns-output 0 --trds-output 0
run "One-way table from Tokyo" one-way --start 139.6917,35.6895 "${CITIES[@]:1}"
run "Area reachable from Osaka in 30 minutes" area --start 135.5023,34.6937 --area-kind 0 \
  --area-range 30
run "Forward geocoding" search 京都府京都市
run "Reverse geocoding" nearest 130.4017,33.5902
run "Postal-code lookup" zip 060-0001
run "Account after the tour: the counters moved" account
