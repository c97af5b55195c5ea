#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# USB bridge benchmark (by hand, not part of `make test`): vardo-cli-usbsim, vardo-cli over the
# modelled FTDI bridge (the fake libftdi1: 1 ms USB frames, 64-byte packets, bytes released at 62
# or when the chip's latency timer runs out; 115200 baud 8N2 and the device's busy times behind
# it), programs and verifies 128 KiB into an ATmega128 and stores 120 KiB in a slot, with the
# chip's latency timer at 1 ms (as the program sets it) and at 16 ms (the chip's default). The
# wall time is set against the serial wire limit of the same traffic: wire + device + waits the
# workflow prescribes.
#
#   bench/usb.sh                # builds a Release vardo-cli-usbsim in build/usb-bench
#   BUILD=build/x bench/usb.sh
#   LATENCIES="1" bench/usb.sh  # only the 1 ms runs (the 16 ms runs take about 10 minutes)
#
# Target at 1 ms: ratio wall / serial wire limit at most 1.3.
set -euo pipefail

source "$(dirname "$0")/lib.sh"
BUILD=${BUILD:-$ROOT/build/usb-bench}
CLI=$BUILD/tools/fakeftdi/vardo-cli-usbsim
if [[ ! -x $CLI ]]; then
  cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DVARDO_BUILD_TESTS=OFF >/dev/null
  cmake --build "$BUILD" -j2 --target vardo-cli-usbsim >/dev/null
fi
need_srec_cat
LATENCIES=${LATENCIES:-"1 16"}

# run_cli LABEL LATENCY SIM-OPTIONS CLI-ARGS...: one run; prints its line.
run_cli() {
  local label=$1 latency=$2 sim_options=$3
  shift 3
  local rc=0 latency_env=()
  [[ $latency == 1 ]] || latency_env=(VARDO_USBSIM_LATENCY="$latency")
  (cd "$WORK" && env VARDO_USBSIM="$sim_options" "${latency_env[@]}" "$CLI" "$@" --timing \
    >"$WORK/cli.out" 2>"$WORK/cli.err") || rc=$?
  check_cli "$rc" "$label: "
  local run waits stats wire_in wire_out busy usb
  read_cli_timing
  stats=$(grep 'link minimum' "$WORK/cli.err" | tail -1)
  wire_in=$(sed -n 's/.*wire in [0-9]* bytes \([0-9.]*\) ms.*/\1/p' <<<"$stats")
  wire_out=$(sed -n 's/.*wire out [0-9]* bytes \([0-9.]*\) ms.*/\1/p' <<<"$stats")
  busy=$(sed -n 's/.*device busy \([0-9.]*\) ms.*/\1/p' <<<"$stats")
  usb=$(sed -n 's/.*USB transfers \(.*\)$/\1/p' <<<"$stats")
  awk -v label="$label" -v lat="$latency" -v run="$run" -v waits="$waits" -v win="$wire_in" \
      -v wout="$wire_out" -v busy="$busy" -v usb="$usb" 'BEGIN {
    limit = win + wout + busy + waits
    printf "%-22s latency %2d ms  wall %7.1f s  serial wire limit %6.1f s (wire %.1f, device %.1f, waits %.1f)  ratio %.2f  USB transfers %s\n",
      label, lat, run / 1000, limit / 1000, (win + wout) / 1000, busy / 1000, waits / 1000, run / limit, usb
  }'
}

image=$WORK/atmega128.hex
srec_cat -generate 0 131072 -repeat-string "vardo usb bench 0123456789abcdef" -o "$image" -intel -obs=16
slot_image=$WORK/slot.bin
python3 - "$slot_image" 122880 <<'PY'
import sys
path, size = sys.argv[1], int(sys.argv[2])
data = bytearray((i * 7 + 3) & 0xFF for i in range(size))
block = bytes([0, 0, 5, 7, 4, 4, 3, 9, 0xA5, 0x55, 7, 1, 25, 0xE1, 0xD9, 0xFF]) + b"BENCH\0"
data[24:24 + len(block)] = block
open(path, "wb").write(data)
PY

echo "over the modelled FTDI bridge (115200 baud 8N2 behind it):"
for latency in $LATENCIES; do
  run_cli "program --verify 128K" "$latency" "--processor 25" \
    program "$image" --format intel --port COM1 --processor 25 --verify
  run_cli "slot-store 120K" "$latency" "--slots 16 --flash-code 40" \
    slot-store 3 "$slot_image" --format bin --port COM1
  grep -q "BENCH / Vers.: 1" "$WORK/cli.out" || { echo "bench: slot directory lacks the image" >&2; exit 1; }
done
