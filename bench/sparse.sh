#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sparse-image benchmark (by hand, not part of `make test`): after the chip erase, programming
# leaves out the pages that hold only 0xFF, so the time follows the data, not the span. vardo-cli
# programs and verifies an ATmega128 through vardo-sim --pace (115200 baud 8N2 and the device's
# busy times) with
#   app        an 8 KiB application alone (Intel HEX)
#   padded     the same padded with 0xFF to 128 KiB (binary, as a chip read back for cloning)
#   app+boot   the application and a 4 KiB block at 0x1F000 (a bootloader at the top)
#   full       128 KiB without an erased page (every page sent, as before)
# and the same over the modelled USB bridge (vardo-cli-usbsim, latency timer 1 ms). The limit is
# the wire, device and prescribed waits of the traffic the run actually sent (from vardo-sim's
# counters), as in bench/program.sh and bench/usb.sh.
#
#   bench/sparse.sh             # builds Release binaries in build/bench and build/usb-bench
#   NO_USB=1 bench/sparse.sh    # the pseudo-terminal runs only
#
# Targets: padded at most 1.15 x the time of app; app+boot at most 1.10 x its wire limit; full no
# slower than before (bench/program.sh's figure of the same image).
set -euo pipefail

source "$(dirname "$0")/lib.sh"
use_release_binaries "$ROOT/build/bench"
if [[ -z ${NO_USB:-} ]]; then
  USB_BUILD=${USB_BUILD:-$ROOT/build/usb-bench}
  USB_CLI=$USB_BUILD/tools/fakeftdi/vardo-cli-usbsim
  if [[ ! -x $USB_CLI ]]; then
    cmake -S "$ROOT" -B "$USB_BUILD" -DCMAKE_BUILD_TYPE=Release -DVARDO_BUILD_TESTS=OFF >/dev/null
    cmake --build "$USB_BUILD" -j2 --target vardo-cli-usbsim >/dev/null
  fi
fi

python3 - "$WORK" <<'PY'
import sys
work = sys.argv[1]
app = bytes((i * 7 + i // 256 + 1) % 255 for i in range(8192))  # never 0xFF
boot = bytes((i * 11 + 5) % 255 for i in range(4096))
full = bytes((i * 13 + i // 256 + 1) % 255 for i in range(131072))

def intel_hex(path, blocks):
    lines = []
    for base, data in blocks:
        for at in range(0, len(data), 16):
            adr = base + at
            if at == 0 or adr & 0xFFFF == 0:
                seg = adr >> 16
                rec = [2, 0, 0, 4, seg >> 8, seg & 0xFF]
                lines.append(":" + "".join("%02X" % b for b in rec) + "%02X" % (-sum(rec) & 0xFF))
            chunk = data[at:at + 16]
            rec = [len(chunk), (adr >> 8) & 0xFF, adr & 0xFF, 0] + list(chunk)
            lines.append(":" + "".join("%02X" % b for b in rec) + "%02X" % (-sum(rec) & 0xFF))
    lines.append(":00000001FF")
    open(path, "w").write("\r\n".join(lines) + "\r\n")

intel_hex(work + "/app.hex", [(0, app)])
open(work + "/padded.bin", "wb").write(app + b"\xFF" * (131072 - len(app)))
intel_hex(work + "/appboot.hex", [(0, app), (0x1F000, boot)])
intel_hex(work + "/full.hex", [(0, full)])
PY

# Columns of one run; sets LIMIT and RUN (ms) for the goals below.
report_run() {
  local label=$1 link=$2
  local run waits stats wire_in wire_out busy
  read_cli_timing
  if [[ $link == usb ]]; then
    stats=$(grep 'link minimum' "$WORK/cli.err" | tail -1)
    wire_in=$(sed -n 's/.*wire in [0-9]* bytes \([0-9.]*\) ms.*/\1/p' <<<"$stats")
    wire_out=$(sed -n 's/.*wire out [0-9]* bytes \([0-9.]*\) ms.*/\1/p' <<<"$stats")
    busy=$(sed -n 's/.*device busy \([0-9.]*\) ms.*/\1/p' <<<"$stats")
  else
    read_sim_stats
  fi
  local pages
  pages=$(sed -n 's/^plan: pages to send: \([0-9]* of [0-9]*\).*/\1/p' "$WORK/cli.err")
  RUN=$run
  LIMIT=$(awk -v a="$wire_in" -v b="$wire_out" -v c="$busy" -v d="$waits" 'BEGIN { printf "%.0f", a + b + c + d }')
  awk -v label="$label" -v link="$link" -v pages="$pages" -v run="$run" -v waits="$waits" -v win="$wire_in" \
      -v wout="$wire_out" -v busy="$busy" 'BEGIN {
    limit = win + wout + busy + waits
    printf "%-9s %-4s pages %-11s run %7.2f s  wire limit %7.2f s (wire %.2f, device %.2f, waits %.2f)  ratio %.3f\n",
      label, link, pages, run / 1000, limit / 1000, (win + wout) / 1000, busy / 1000, waits / 1000, run / limit
  }'
}

# run_case LABEL LINK FILE FORMAT: program --verify of FILE into an ATmega128.
run_case() {
  local label=$1 link=$2 file=$3 format=$4 rc=0
  if [[ $link == usb ]]; then
    (cd "$WORK" && env VARDO_USBSIM="--processor 25" "$USB_CLI" program "$WORK/$file" --format "$format" \
      --port COM1 --processor 25 --verify --timing >"$WORK/cli.out" 2>"$WORK/cli.err") || rc=$?
    check_cli "$rc" "$label: "
  else
    start_sim "$WORK/link" --processor 25 --pace
    "$CLI" program "$WORK/$file" --format "$format" --port "$WORK/link" --processor 25 --verify --timing \
      2>"$WORK/cli.err" || rc=$?
    stop_sim
    check_cli "$rc" "$label: "
  fi
  report_run "$label" "$link"
}

goals() {
  local link=$1
  run_case app "$link" app.hex intel
  local app=$RUN
  run_case padded "$link" padded.bin bin
  local padded=$RUN
  run_case app+boot "$link" appboot.hex intel
  local appboot=$RUN appboot_limit=$LIMIT
  run_case full "$link" full.hex intel
  awk -v app="$app" -v padded="$padded" -v ab="$appboot" -v abl="$appboot_limit" 'BEGIN {
    printf "  padded / app %.3f (goal 1.15), app+boot / its wire limit %.3f (goal 1.10)\n", padded / app, ab / abl
  }'
}

echo "program --verify into an ATmega128 through vardo-sim --pace (pty):"
goals pty
if [[ -z ${NO_USB:-} ]]; then
  echo "the same over the modelled USB bridge (latency timer 1 ms):"
  goals usb
fi
