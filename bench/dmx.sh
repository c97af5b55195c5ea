#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# DMX fixture programming benchmark (by hand, not part of `make test`): vardo-cli programs a
# 32 KiB image into two fixtures of the image's device type (a third fixture of another type
# looks on) through vardo-sim on a pseudo-terminal with real wire pacing (115200 baud 8N2). The
# wall time of the run is set against what it needs at the least: the time the tunnel bytes take
# on the DMX line, as the simulator counts them, plus the waits the workflow prescribes
# (bootloader frames, erase, the pauses around each page, the pause before the start, the stop
# frame). The 5 ms waits between re-reads of the tunnel level pass while the tunnel drains and
# are reported apart.
#
#   bench/dmx.sh            # builds Release binaries in build/bench when missing
#   BUILD=build/x bench/dmx.sh
#
# Target: ratio wall / (DMX tunnel + prescribed waits) at most 1.15.
set -euo pipefail

source "$(dirname "$0")/lib.sh"
use_release_binaries "$ROOT/build/bench"
need_srec_cat

BYTES=32768
TYPE=7          # device type the image names
OTHER=8         # a fixture of another type
PROCESSOR=25    # ATMEGA 128: 256-byte pages
VERSION=9

# The image: a repeated text with an information block (version 7) at 64 that names the device
# type, the version and the processor.
image=$WORK/fixture.bin
srec_cat -generate 0 "$BYTES" -repeat-string "vardo dmx bench 0123456789abcdef" -o "$image" -binary
printf "\x00\x00\x05\x07\x04\x04\x03\\x$(printf %02x $TYPE)\xA5\x55\x07\\x$(printf %02x $VERSION)\\x$(printf %02x $PROCESSOR)\x11\x22\x33BENCH\x00" |
  dd of="$image" bs=1 seek=56 conv=notrunc status=none

link=$WORK/link
start_sim "$link" --pace --fixture "$TYPE:$PROCESSOR:1" --fixture "$TYPE:$PROCESSOR:1" \
  --fixture "$OTHER:$PROCESSOR:1" --state "$WORK/state"

rc=0
t0=$(date +%s%N)
"$CLI" dmx-program "$image" --format bin --port "$link" --timing 2>"$WORK/cli.err" || rc=$?
t1=$(date +%s%N)
stop_sim
check_cli "$rc" ""

# The simulator saved its fixtures at exit: the two of the image's type hold the image, the
# third does not.
for i in 0 1; do
  cmp -s -n "$BYTES" "$image" "$WORK/state/fixture-$i.bin" ||
    { echo "bench: fixture $i does not hold the image" >&2; exit 1; }
done
if cmp -s -n "$BYTES" "$image" "$WORK/state/fixture-2.bin"; then
  echo "bench: the fixture of another type was programmed" >&2
  exit 1
fi

# vardo-cli: "timing: run R ms, prescribed waits W ms, tunnel level waits P ms"
read_cli_timing
polled=$(sed -n 's/.*tunnel level waits \([0-9]*\) ms.*/\1/p' "$WORK/cli.err")
# vardo-sim: "... link minimum M ms, DMX tunnel N bytes T ms"
read_sim_stats
tunnel_bytes=$(sed -n 's/.*DMX tunnel \([0-9]*\) bytes.*/\1/p' <<<"$stats")
tunnel_ms=$(sed -n 's/.*DMX tunnel [0-9]* bytes \([0-9.]*\) ms.*/\1/p' <<<"$stats")

echo "dmx-program of $BYTES bytes into two fixtures through vardo-sim --pace (115200 baud 8N2):"
awk -v wall="$(( (t1 - t0) / 1000000 ))" -v run="$run" -v waits="$waits" -v polled="$polled" \
    -v tb="$tunnel_bytes" -v tms="$tunnel_ms" -v win="$wire_in" 'BEGIN {
  floor = tms + waits
  printf "  process %d ms, run %d ms\n", wall, run
  printf "  DMX tunnel %d bytes %.1f ms, link to the programmer %.1f ms\n", tb, tms, win
  printf "  prescribed waits %d ms (tunnel level waits %d ms apart)\n", waits, polled
  printf "  ratio run / (tunnel + prescribed waits) = %.3f\n", run / floor
}'
