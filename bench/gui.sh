#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Desktop program benchmark (by hand, not part of `make test`): the programming dialog of `vardo`,
# driven on Qt's offscreen platform (bench/gui/GuiBench.cpp: menu "Programmieren", "Daten prüfen"
# ticked, "Programmieren starten" pressed), programs and verifies an image through vardo-sim on a
# pseudo-terminal with real wire pacing (115200 baud 8N2) and device busy times. The time of the
# run is set against what the wire, the device and the run's own prescribed waits need at the
# least; the process's CPU time shows what the dialog itself costs.
#
#   bench/gui.sh              # 128 KiB into an ATmega128, 3 runs; builds Release binaries in build/bench
#   RUNS=5 BUILD=build/x bench/gui.sh
#
# Target: ratio run / (wire + device + prescribed waits) at most 1.10.
set -euo pipefail

source "$(dirname "$0")/lib.sh"
BUILD=${BUILD:-$ROOT/build/bench}
GUI=$BUILD/bench/gui/vardo-gui-bench
SIM=$BUILD/tools/sim/vardo-sim
if [[ ! -x $GUI || ! -x $SIM ]]; then
  cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DVARDO_BUILD_TESTS=OFF >/dev/null
  cmake --build "$BUILD" -j2 --target vardo-sim vardo-gui-bench >/dev/null
fi
need_srec_cat
RUNS=${RUNS:-3}

run_case() {
  local label=$1 processor=$2 bytes=$3 n=$4
  local image=$WORK/$label.hex link=$WORK/link-$label-$n
  [[ -f $image ]] || srec_cat -generate 0 "$bytes" -repeat-string "vardo bench $label 0123456789abcdef" \
    -o "$image" -intel -obs=16
  start_sim "$link" --processor "$processor" --pace

  local rc=0
  QT_QPA_PLATFORM=offscreen "$GUI" "$image" "$processor" "$link" >"$WORK/gui.out" 2>"$WORK/gui.err" || rc=$?
  stop_sim
  if [[ $rc -ne 0 ]]; then
    echo "bench: $label: vardo-gui-bench failed (exit $rc)" >&2
    cat "$WORK/gui.out" "$WORK/gui.err" >&2
    exit 1
  fi

  local stats wire_in wire_out busy
  read_sim_stats
  local run cpu waits
  run=$(sed -n 's/^gui: run \([0-9]*\) ms.*/\1/p' "$WORK/gui.out")
  cpu=$(sed -n 's/.*cpu \([0-9]*\) ms.*/\1/p' "$WORK/gui.out")
  waits=$(sed -n 's/.*prescribed waits \([0-9]*\) ms.*/\1/p' "$WORK/gui.out")
  awk -v label="$label" -v n="$n" -v bytes="$bytes" -v run="$run" -v cpu="$cpu" -v waits="$waits" \
      -v win="$wire_in" -v wout="$wire_out" -v busy="$busy" 'BEGIN {
    floor = win + wout + busy + waits
    printf "%-10s run %d: %7d bytes  dialog %6d ms (cpu %5d ms)  wire %8.1f ms  device %7.1f ms  waits %5d ms  limit %8.1f ms  ratio %.3f\n",
      label, n, bytes, run, cpu, win + wout, busy, waits, floor, run / floor
  }'
}

echo "vardo programming dialog (offscreen), program + verify through vardo-sim --pace (115200 baud 8N2):"
for n in $(seq "$RUNS"); do run_case ATmega128 25 131072 "$n"; done
