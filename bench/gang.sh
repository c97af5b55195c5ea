#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Gang programming benchmark (by hand, not part of `make test`): `vardo-cli gang` with 1, 2 and 4
# bays, each a vardo-sim --pace on a pseudo-terminal (wire time at 115200 baud 8N2, device busy
# times), BOARDS boards per bay; an operator loop swaps each bay's board (SIGUSR2) as soon as
# the bay asks for it. Prints boards per hour and the CPU seconds per board of vardo-cli (the
# gang and its bays; the simulators are the programmers and do not count).
#
#   bench/gang.sh                 # builds Release binaries in build/bench when missing
#   BOARDS=8 BUILD=build/x bench/gang.sh
#
# Target: 4 bays give at least 3.8 times the boards per hour of one bay, and the CPU is not the
# limit (CPU seconds per board well below the board's time).
set -euo pipefail

source "$(dirname "$0")/lib.sh"
use_release_binaries "$ROOT/build/bench"
need_srec_cat

BOARDS=${BOARDS:-8}
SIMS=()
gang_cleanup() {
  for pid in "${SIMS[@]}"; do kill "$pid" 2>/dev/null || true; done
  bench_cleanup
}
trap gang_cleanup EXIT

# An ATmega8 image of 8 KiB, its own program folder beside the binary.
mkdir -p "$WORK/folder"
cp "$CLI" "$WORK/folder/vardo-cli"
touch "$WORK/folder/vardo.portable"
image=$WORK/board.hex
srec_cat -generate 0 8192 -repeat-string "vardo gang bench 0123456789abcdef" -o "$image" -intel -obs=16

# count PATTERN FILE: lines of FILE matching PATTERN (0 when none).
count() { grep -c -- "$1" "$2" 2>/dev/null || true; }

run_case() {
  local bays=$1 out=$WORK/gang-$1.out
  local ports=() b
  SIMS=()
  for ((b = 1; b <= bays; b++)); do
    "$SIM" --link "$WORK/link-$bays-$b" --processor 20 --pace >"$WORK/sim-$b.out" 2>"$WORK/sim-$b.err" &
    SIMS+=($!)
    ports+=(--port "$WORK/link-$bays-$b")
  done
  for ((b = 1; b <= bays; b++)); do
    for _ in $(seq 50); do [[ -e $WORK/link-$bays-$b ]] && break; sleep 0.1; done
  done

  # The operator reads the gang's events as they come: a result takes the board off (unless it
  # was the bay's last), the empty cable gets the next board.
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
    time "$WORK/folder/vardo-cli" gang "$image" --format intel --processor 20 "${ports[@]}" \
      --repeat "$BOARDS" --json 2>"$WORK/gang.err"
  ) 2>"$WORK/cpu-$bays" | tee "$out" | grep --line-buffered -E '"event":"(result|waiting)"' | operate
  status=("${PIPESTATUS[@]}")
  set -e
  t1=$(date +%s%N)
  for pid in "${SIMS[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  SIMS=()
  if [[ ${status[0]} -ne 0 ]]; then
    echo "bench: gang with $bays bays failed (exit ${status[0]})" >&2
    cat "$WORK/gang.err" >&2
    exit 1
  fi

  local passed cpu
  passed=$(count '"event":"result".*"result":"pass"' "$out")
  cpu=$(awk '{ print $1 + $2 }' "$WORK/cpu-$bays")
  awk -v bays="$bays" -v boards="$passed" -v ns=$((t1 - t0)) -v cpu="$cpu" -v one="${ONE_BAY_RATE:-0}" 'BEGIN {
    wall = ns / 1e9
    rate = boards * 3600 / wall
    printf "%d bay%s  %3d boards  wall %6.1f s  %6.0f boards/h", bays, (bays > 1 ? "s" : " "), boards, wall, rate
    if (one > 0) printf "  (%.2fx one bay)", rate / one
    printf "  CPU %.2f s = %.3f s per board\n", cpu, cpu / boards
  }'
  if [[ $bays -eq 1 ]]; then
    ONE_BAY_RATE=$(awk -v boards="$passed" -v ns=$((t1 - t0)) 'BEGIN { print boards * 3600 / (ns / 1e9) }')
  fi
}

echo "gang: $BOARDS boards of 8 KiB (ATmega8, verify) per bay, vardo-sim --pace:"
run_case 1
run_case 2
run_case 4
