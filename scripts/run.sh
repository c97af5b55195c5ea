#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the desktop program from a build folder with a simulated programmer attached:
# vardo-sim serves a pseudo-terminal (its state, the stored slots and two DMX fixtures included,
# kept in the build folder), COM1 points at it through ComPortsW.TXT in the program folder, and
# the simulator stops when the program exits. A ComPortsW.TXT the user made is never overwritten; with a real
# programmer on USB the program takes the USB bridge by itself.
set -euo pipefail
build=$(cd "${1:-build/release}" && pwd)
program="$build/src/vardo"
simulator="$build/tools/sim/vardo-sim"
for f in "$program" "$simulator"; do
  if [ ! -x "$f" ]; then
    echo "run: $f is missing; build first (make run does)" >&2
    exit 1
  fi
done

# The marker keeps this copy's settings, journals and port map beside it, in the build tree,
# instead of the per-user folder an installed program uses.
touch "$(dirname "$program")/vardo.portable"

state="$build/sim-state"
link="$build/sim-link/vardo-sim.pty"
mkdir -p "$state" "$(dirname "$link")"
rm -f "$link"

# Two fixtures of device type 7 (an ATmega8 running version 1) on the DMX line, for
# examples/fixture-dimmer-v2.hex; later runs keep what was programmed into them.
fixtures=()
if [ ! -s "$state/fixtures.txt" ]; then
  fixtures=(--fixture 7:20:1 --fixture 7:20:1)
fi
echo "run: the simulated programmer keeps its chip, slots, fixtures and firmware in $state"
echo "run: to start it fresh, quit the program and: rm -rf '$state'"

"$simulator" --link "$link" --state "$state" --pace "${fixtures[@]}" &
sim_pid=$!
stop_simulator() {
  kill "$sim_pid" 2>/dev/null || true
  wait "$sim_pid" 2>/dev/null || true
}
trap stop_simulator EXIT

for _ in $(seq 50); do
  [ -e "$link" ] && break
  if ! kill -0 "$sim_pid" 2>/dev/null; then
    echo "run: vardo-sim did not start" >&2
    exit 1
  fi
  sleep 0.1
done

portmap="$(dirname "$program")/ComPortsW.TXT"
if [ ! -e "$portmap" ]; then
  printf 'COM1=%s\n' "$link" > "$portmap"
  echo "run: COM1 is the simulated programmer ($link)"
else
  echo "run: using the existing $portmap"
fi

# Not exec: the trap stops the simulator when the program ends.
cd "$(dirname "$program")"
"$program"
