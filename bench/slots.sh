#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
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

source "$(dirname "$0")/lib.sh"
use_release_binaries "$ROOT/build/slots-release"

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
  start_sim "$link" --flash-code "$flash_code" --slots "$slots" --pace

  local t0 t1 rc=0
  t0=$(date +%s%N)
  "$CLI" slot-store "$slot" "$image" --format bin --port "$link" --timing >"$WORK/cli.out" 2>"$WORK/cli.err" || rc=$?
  t1=$(date +%s%N)
  stop_sim
  check_cli "$rc" "$label: "
  grep -q "BENCH / Vers.: 1" "$WORK/cli.out" || { echo "bench: $label: slot directory lacks the image" >&2; exit 1; }

  local run waits stats wire_in wire_out busy
  read_cli_timing
  read_sim_stats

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
