#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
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

source "$(dirname "$0")/lib.sh"
use_release_binaries "$ROOT/build/bench"
need_srec_cat

ms_of() { awk -v ns="$1" 'BEGIN { printf "%.0f", ns / 1e6 }'; }

run_case() {
  local label=$1 processor=$2 bytes=$3
  local image=$WORK/$label.hex link=$WORK/link-$label
  srec_cat -generate 0 "$bytes" -repeat-string "vardo bench $label 0123456789abcdef" \
    -o "$image" -intel -obs=16
  start_sim "$link" --processor "$processor" --pace

  local t0 t1 rc=0
  t0=$(date +%s%N)
  "$CLI" program "$image" --format intel --port "$link" --processor "$processor" --verify --timing \
    2>"$WORK/cli.err" || rc=$?
  t1=$(date +%s%N)
  stop_sim
  check_cli "$rc" "$label: "

  local run waits stats wire_in wire_out busy
  read_cli_timing
  read_sim_stats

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
