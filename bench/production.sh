#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Production window benchmark (by hand, not part of `make test`): the desktop program's production
# window (bench/gui/ProductionBench.cpp, Qt's offscreen platform, drawn at 1920x1080) against
# `vardo-cli gang`, both with 4 bays, each a vardo-sim --pace on a pseudo-terminal, BOARDS boards
# per bay, on the same image and program folder; an operator swaps each bay's board (SIGUSR2) as
# soon as the bay asks for it (the driver for the window, a loop over the gang's events for the
# gang). Prints boards per hour and the CPU seconds per board of each (the window or the gang
# with their bays; the simulators are the programmers and do not count), ROUNDS times in turn.
#
#   bench/production.sh            # builds Release binaries in build/bench when missing
#   BOARDS=8 ROUNDS=2 BUILD=build/x bench/production.sh
#
# Target: the window's CPU per board at most the gang's + 20 %, its boards per hour within 5 %.
set -euo pipefail

source "$(dirname "$0")/lib.sh"
BUILD=${BUILD:-$ROOT/build/bench}
SIM=$BUILD/tools/sim/vardo-sim
CLI=$BUILD/tools/cli/vardo-cli
DRIVER=$BUILD/bench/gui/vardo-production-bench
if [[ ! -x $SIM || ! -x $CLI || ! -x $DRIVER ]]; then
  cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DVARDO_BUILD_TESTS=OFF >/dev/null
  cmake --build "$BUILD" -j2 --target vardo-sim vardo-cli vardo-production-bench >/dev/null
fi
need_srec_cat

BOARDS=${BOARDS:-6}
ROUNDS=${ROUNDS:-2}
BAYS=4
SIMS=()
production_cleanup() {
  for pid in "${SIMS[@]}"; do kill "$pid" 2>/dev/null || true; done
  bench_cleanup
}
trap production_cleanup EXIT

# An ATmega8 image of 8 KiB whose information block names the processor (the window passes no
# --processor), one program folder for both.
export VARDO_HOME=$WORK/folder
mkdir -p "$VARDO_HOME"
cp "$CLI" "$WORK/vardo-cli"
srec_cat -generate 0 8192 -repeat-string "vardo production bench 0123456789" -o "$WORK/board.bin" -binary
printf '\x00\x00\x05\x07\x04\x04\x03\x07\xa5\x55\x07\x09\x14\x11\x22\x33BENCH\x00' |
  dd of="$WORK/board.bin" bs=1 seek=56 conv=notrunc status=none
image=$WORK/board.hex
srec_cat "$WORK/board.bin" -binary -o "$image" -intel -obs=16

start_sims() {
  local tag=$1 b
  SIMS=()
  for ((b = 1; b <= BAYS; b++)); do
    "$SIM" --link "$WORK/link-$tag-$b" --processor 20 --pace >"$WORK/sim-$b.out" 2>"$WORK/sim-$b.err" &
    SIMS+=($!)
  done
  for ((b = 1; b <= BAYS; b++)); do
    for _ in $(seq 50); do [[ -e $WORK/link-$tag-$b ]] && break; sleep 0.1; done
  done
}

stop_sims() {
  for pid in "${SIMS[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  SIMS=()
}

# report LABEL BOARDS NS CPU
report() {
  awk -v label="$1" -v boards="$2" -v ns="$3" -v cpu="$4" 'BEGIN {
    wall = ns / 1e9
    printf "%-7s %3d boards  wall %6.1f s  %6.0f boards/h  CPU %6.2f s = %.3f s per board\n",
      label, boards, wall, boards * 3600 / wall, cpu, cpu / boards
  }'
  echo "$1 $2 $3 $4" >>"$WORK/figures"
}

gang_case() {
  local tag=gang-$1 ports=() b
  start_sims "$tag"
  for ((b = 1; b <= BAYS; b++)); do ports+=(--port "$WORK/link-$tag-$b"); done
  operate() {
    local line b results=()
    while IFS= read -r line; do
      [[ $line =~ \"bay\":([0-9]+), ]] || continue
      b=${BASH_REMATCH[1]}
      if [[ $line == *'"event":"result"'* ]]; then
        results[b]=$((${results[b]:-0} + 1))
        ((results[b] < BOARDS)) && kill -USR2 "${SIMS[b - 1]}"
      elif [[ $line == *'"for":"board"'* ]]; then
        kill -USR2 "${SIMS[b - 1]}"
      fi
    done
  }
  local t0 t1 status
  t0=$(date +%s%N)
  set +e
  (
    TIMEFORMAT='%U %S'
    time "$WORK/vardo-cli" gang "$image" "${ports[@]}" --repeat "$BOARDS" --json 2>"$WORK/gang.err"
  ) 2>"$WORK/cpu" | tee "$WORK/gang.out" | grep --line-buffered -E '"event":"(result|waiting)"' | operate
  status=("${PIPESTATUS[@]}")
  set -e
  t1=$(date +%s%N)
  stop_sims
  if [[ ${status[0]} -ne 0 ]]; then
    echo "bench: gang failed (exit ${status[0]})" >&2
    cat "$WORK/gang.err" >&2
    exit 1
  fi
  report gang "$(grep -c '"event":"result".*"result":"pass"' "$WORK/gang.out")" $((t1 - t0)) \
    "$(awk '{ print $1 + $2 }' "$WORK/cpu")"
}

window_case() {
  local tag=window-$1 bays=() b
  start_sims "$tag"
  for ((b = 1; b <= BAYS; b++)); do bays+=("$WORK/link-$tag-$b:${SIMS[b - 1]}"); done
  local t0 t1 rc=0
  t0=$(date +%s%N)
  (
    TIMEFORMAT='%U %S'
    time QT_QPA_PLATFORM=offscreen "$DRIVER" "$WORK/vardo-cli" "$image" "$BOARDS" "${bays[@]}" \
      >"$WORK/window.out" 2>"$WORK/window.err"
  ) 2>"$WORK/cpu" || rc=$?
  t1=$(date +%s%N)
  stop_sims
  if [[ $rc -ne 0 ]]; then
    echo "bench: the production window failed (exit $rc)" >&2
    cat "$WORK/window.out" "$WORK/window.err" >&2
    exit 1
  fi
  report window "$(awk '{ print $4 }' "$WORK/window.out")" $((t1 - t0)) "$(awk '{ print $1 + $2 }' "$WORK/cpu")"
  awk '{ printf "        of which the window itself %.2f s, its bays %.2f s\n", $9, $11 }' "$WORK/window.out"
}

echo "production window and gang: $BAYS bays, $BOARDS boards of 8 KiB (ATmega8, verify) per bay, vardo-sim --pace:"
for ((round = 1; round <= ROUNDS; round++)); do
  gang_case "$round"
  window_case "$round"
done
awk '{ boards[$1] += $2; ns[$1] += $3; cpu[$1] += $4 }
  END {
    rate_g = boards["gang"] * 3600e9 / ns["gang"]; rate_w = boards["window"] * 3600e9 / ns["window"]
    cpu_g = cpu["gang"] / boards["gang"]; cpu_w = cpu["window"] / boards["window"]
    printf "window / gang: boards per hour %.3f (target >= 0.95), CPU per board %.2f (target <= 1.20)\n",
      rate_w / rate_g, cpu_w / cpu_g
  }' "$WORK/figures"
