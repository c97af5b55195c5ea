#!/usr/bin/env bash
# Slot storage benchmark (by hand, not part of `make test`): vardo-cli stores a 120 KiB image in
# a programmer slot through vardo-sim on a pseudo-terminal with real wire pacing (115200 baud
# 8N2) and device busy times (sector erase, page programming). The wall time of the run is set
# against what the wire, the device and the store's own prescribed waits need at the least.
#
#   bench/slots.sh              # builds Release binaries in build/slots-release when missing
#   BUILD=build/x bench/slots.sh
#
# Target: ratio wall / (wire + device + prescribed waits) at most 1.10.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$ROOT/build/slots-release}
SIM=$BUILD/tools/sim/vardo-sim
CLI=$BUILD/tools/cli/vardo-cli

if [[ ! -x $SIM || ! -x $CLI ]]; then
  cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DVARDO_BUILD_TESTS=OFF >/dev/null
  cmake --build "$BUILD" -j2 --target vardo-sim vardo-cli >/dev/null
fi

WORK=$(mktemp -d)
SIM_PID=
cleanup() {
  if [[ -n $SIM_PID ]]; then kill "$SIM_PID" 2>/dev/null || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT

run_case() {
  local label=$1 flash_code=$2 slots=$3 slot=$4 bytes=$5
  local image=$WORK/$label.bin link=$WORK/link-$label
  # A pattern image with an information block (version 7, ATmega128, title "BENCH") at 32.
  python3 - "$image" "$bytes" <<'PY'
import sys
path, size = sys.argv[1], int(sys.argv[2])
data = bytearray((i * 7 + 3) & 0xFF for i in range(size))
block = bytes([0, 0, 5, 7, 4, 4, 3, 9, 0xA5, 0x55, 7, 1, 25, 0xE1, 0xD9, 0xFF]) + b"BENCH\0"
data[24:24 + len(block)] = block
open(path, "wb").write(data)
PY
  "$SIM" --link "$link" --flash-code "$flash_code" --slots "$slots" --pace >"$WORK/sim.out" 2>"$WORK/sim.err" &
  SIM_PID=$!
  for _ in $(seq 50); do [[ -e $link ]] && break; sleep 0.1; done
  [[ -e $link ]] || { echo "bench: vardo-sim did not start" >&2; cat "$WORK/sim.err" >&2; exit 1; }

  local t0 t1 rc=0
  t0=$(date +%s%N)
  "$CLI" slot-store "$slot" "$image" --format bin --port "$link" --timing >"$WORK/cli.out" 2>"$WORK/cli.err" || rc=$?
  t1=$(date +%s%N)
  kill -TERM "$SIM_PID"
  wait "$SIM_PID" || true
  SIM_PID=
  if [[ $rc -ne 0 ]]; then
    echo "bench: $label: vardo-cli failed (exit $rc)" >&2
    cat "$WORK/cli.err" >&2
    exit 1
  fi
  grep -q "BENCH / Vers.: 1" "$WORK/cli.out" || { echo "bench: $label: slot directory lacks the image" >&2; exit 1; }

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

  awk -v label="$label" -v bytes="$bytes" -v proc_wall="$(( (t1 - t0) / 1000000 ))" -v run="$run" \
      -v waits="$waits" -v win="$wire_in" -v wout="$wire_out" -v busy="$busy" 'BEGIN {
    floor = win + wout + busy + waits
    printf "%-14s %7d bytes  process %6d ms  run %6d ms  wire %8.1f ms (in %.1f, out %.1f)  device %7.1f ms  waits %5d ms  floor %7.1f ms  ratio %.3f\n",
      label, bytes, proc_wall, run, win + wout, win, wout, busy, waits, floor, run / floor
  }'
}

echo "slot-store through vardo-sim --pace (115200 baud 8N2):"
run_case slots16-code40 40 16 3 122880
run_case slots4-code38 38 4 2 122880
