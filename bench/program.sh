#!/usr/bin/env bash
# Programming benchmark (by hand, not part of `make test`): vardo-cli programs and verifies an
# image through vardo-sim on a pseudo-terminal with real wire pacing (115200 baud 8N2) and device
# busy times, and the wall time of the run is set against what the wire, the device and the
# workflow's own prescribed waits need at the least.
#
#   bench/program.sh            # builds Release binaries in build/bench when missing
#   BUILD=build/x bench/program.sh
#
# Target: ratio wall / (wire + device + prescribed waits) at most 1.10.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$ROOT/build/bench}
SIM=$BUILD/tools/sim/vardo-sim
CLI=$BUILD/tools/cli/vardo-cli

if [[ ! -x $SIM || ! -x $CLI ]]; then
  cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DVARDO_BUILD_TESTS=OFF >/dev/null
  cmake --build "$BUILD" -j2 --target vardo-sim vardo-cli >/dev/null
fi
command -v srec_cat >/dev/null || { echo "bench: srec_cat (package srecord) is needed" >&2; exit 1; }

WORK=$(mktemp -d)
SIM_PID=
cleanup() {
  if [[ -n $SIM_PID ]]; then kill "$SIM_PID" 2>/dev/null || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT

ms_of() { awk -v ns="$1" 'BEGIN { printf "%.0f", ns / 1e6 }'; }

run_case() {
  local label=$1 processor=$2 bytes=$3
  local image=$WORK/$label.hex link=$WORK/link-$label
  srec_cat -generate 0 "$bytes" -repeat-string "vardo bench $label 0123456789abcdef" \
    -o "$image" -intel -obs=16
  "$SIM" --link "$link" --processor "$processor" --pace >"$WORK/sim.out" 2>"$WORK/sim.err" &
  SIM_PID=$!
  for _ in $(seq 50); do [[ -e $link ]] && break; sleep 0.1; done
  [[ -e $link ]] || { echo "bench: vardo-sim did not start" >&2; cat "$WORK/sim.err" >&2; exit 1; }

  local t0 t1 rc=0
  t0=$(date +%s%N)
  "$CLI" program "$image" --port "$link" --processor "$processor" --verify --timing \
    2>"$WORK/cli.err" || rc=$?
  t1=$(date +%s%N)
  kill -TERM "$SIM_PID"
  wait "$SIM_PID" || true
  SIM_PID=
  if [[ $rc -ne 0 ]]; then
    echo "bench: $label: vardo-cli failed (exit $rc)" >&2
    cat "$WORK/cli.err" >&2
    exit 1
  fi

  # vardo-cli: "timing: run R ms, prescribed waits W ms"
  local run waits
  run=$(sed -n 's/^timing: run \([0-9]*\) ms.*/\1/p' "$WORK/cli.err")
  waits=$(sed -n 's/.*prescribed waits \([0-9]*\) ms.*/\1/p' "$WORK/cli.err")
  # vardo-sim: "wire in N bytes X ms, wire out N bytes Y ms, device busy Z ms, link minimum M ms"
  local stats wire_in wire_out busy
  stats=$(grep 'link minimum' "$WORK/sim.err" | tail -1)
  wire_in=$(sed -n 's/.*wire in [0-9]* bytes \([0-9.]*\) ms.*/\1/p' <<<"$stats")
  wire_out=$(sed -n 's/.*wire out [0-9]* bytes \([0-9.]*\) ms.*/\1/p' <<<"$stats")
  busy=$(sed -n 's/.*device busy \([0-9.]*\) ms.*/\1/p' <<<"$stats")

  awk -v label="$label" -v bytes="$bytes" -v proc_wall="$(ms_of $((t1 - t0)))" -v run="$run" \
      -v waits="$waits" -v win="$wire_in" -v wout="$wire_out" -v busy="$busy" 'BEGIN {
    floor = win + wout + busy + waits
    printf "%-10s %7d bytes  process %6d ms  run %6d ms  wire %8.1f ms (in %.1f, out %.1f)  device %7.1f ms  waits %5d ms  ratio %.3f\n",
      label, bytes, proc_wall, run, win + wout, win, wout, busy, waits, run / floor
  }'
}

echo "program --verify through vardo-sim --pace (115200 baud 8N2):"
run_case ATmega128 25 131072
run_case ATmega328 34 32768
