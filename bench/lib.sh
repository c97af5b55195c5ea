# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the benchmark scripts (sourced, not run): Release binaries, a work folder cleaned up
# at exit, vardo-sim on a pseudo-terminal, and the timing lines of vardo-cli and vardo-sim.
# The sourcing script sets `set -euo pipefail` and may set BUILD before sourcing.

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Release builds of vardo-sim and vardo-cli in $BUILD (default: $1), built when one is missing;
# sets SIM and CLI.
use_release_binaries() {
  BUILD=${BUILD:-$1}
  SIM=$BUILD/tools/sim/vardo-sim
  CLI=$BUILD/tools/cli/vardo-cli
  if [[ ! -x $SIM || ! -x $CLI ]]; then
    cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DVARDO_BUILD_TESTS=OFF >/dev/null
    cmake --build "$BUILD" -j2 --target vardo-sim vardo-cli >/dev/null
  fi
}

need_srec_cat() {
  command -v srec_cat >/dev/null || { echo "bench: srec_cat (package srecord) is needed" >&2; exit 1; }
}

# WORK: a fresh folder, removed at exit together with a simulator still running.
WORK=$(mktemp -d)
SIM_PID=
bench_cleanup() {
  if [[ -n $SIM_PID ]]; then kill "$SIM_PID" 2>/dev/null || true; fi
  rm -rf "$WORK"
}
trap bench_cleanup EXIT

# start_sim LINK [OPTION...]: vardo-sim on a pseudo-terminal reached as LINK, its output in
# $WORK/sim.out and $WORK/sim.err; returns when LINK exists (exits after 5 s without it).
start_sim() {
  local link=$1
  shift
  "$SIM" --link "$link" "$@" >"$WORK/sim.out" 2>"$WORK/sim.err" &
  SIM_PID=$!
  for _ in $(seq 50); do [[ -e $link ]] && break; sleep 0.1; done
  [[ -e $link ]] || { echo "bench: vardo-sim did not start" >&2; cat "$WORK/sim.err" >&2; exit 1; }
}

# Ends the simulator; it prints its statistics and saves its state as it goes.
stop_sim() {
  kill -TERM "$SIM_PID"
  wait "$SIM_PID" || true
  SIM_PID=
}

# check_cli RC LABEL: stops the benchmark with vardo-cli's messages when RC is not 0.
check_cli() {
  local rc=$1 label=$2
  if [[ $rc -ne 0 ]]; then
    echo "bench: ${label}vardo-cli failed (exit $rc)" >&2
    cat "$WORK/cli.err" >&2
    exit 1
  fi
}

# From vardo-cli's "timing: run R ms, prescribed waits W ms" in $WORK/cli.err: sets run, waits.
read_cli_timing() {
  run=$(sed -n 's/^timing: run \([0-9]*\) ms.*/\1/p' "$WORK/cli.err")
  waits=$(sed -n 's/.*prescribed waits \([0-9]*\) ms.*/\1/p' "$WORK/cli.err")
}

# From vardo-sim's last "wire in N bytes X ms, wire out N bytes Y ms, device busy Z ms, link
# minimum M ms[, DMX tunnel ...]" line: sets stats, wire_in, wire_out, busy.
read_sim_stats() {
  stats=$(grep 'link minimum' "$WORK/sim.err" | tail -1)
  wire_in=$(sed -n 's/.*wire in [0-9]* bytes \([0-9.]*\) ms.*/\1/p' <<<"$stats")
  wire_out=$(sed -n 's/.*wire out [0-9]* bytes \([0-9.]*\) ms.*/\1/p' <<<"$stats")
  busy=$(sed -n 's/.*device busy \([0-9.]*\) ms.*/\1/p' <<<"$stats")
}
