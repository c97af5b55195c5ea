#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the example images of this folder with the project's own tools: each image is written as
# raw bytes (a small AVR program and an information block) and turned into Intel HEX by
# vardo-cli convert, which also checks what it reads.
#   examples/make-examples.sh [path/to/vardo-cli]     (default: build/release/tools/cli/vardo-cli)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cli=${1:-"$here/../build/release/tools/cli/vardo-cli"}
if [ ! -x "$cli" ]; then
  echo "make-examples: $cli is missing; build first (make build)" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Bytes from hexadecimal pairs ("0F EF 07 BB").
bytes() { for b in "$@"; do printf "\\x$b"; done; }
# `n` erased bytes (FF).
erased() { head -c "$1" /dev/zero | tr '\0' '\377'; }

# A version-7 information block: 8 bytes before the marker (erase time 5 s, page time 7 ms,
# page length in 16-byte steps, baud code 4 = 115200, minor version, device type), the marker
# A5 55 07, major version, processor code, fuse low, high, extended, the title and its zero.
#   info_block PAGE16 MINOR TYPE MAJOR PROC FL FH FE TITLE
info_block() {
  bytes 00 00 05 07 "$1" 04 "$2" "$3" A5 55 07 "$4" "$5" "$6" "$7" "$8"
  printf '%s' "$9"
  bytes 00
}

# An AVR program that blinks port B: at 0 a jump to 0x100, the information block at 0x40, the
# program at 0x100. The I/O addresses of DDRB (17) and PORTB (18) are the same on the ATmega8
# and the ATmega128.
#   image INFO-BLOCK-ARGS...
image() {
  {
    bytes 7F C0                          # 0000: rjmp 0x100
    erased $((0x40 - 2))
    info_block "$@"
  } > "$work/head.bin"
  local used
  used=$(stat -c %s "$work/head.bin")
  {
    cat "$work/head.bin"
    erased $((0x100 - used))
    bytes 0F EF 07 BB                    # 0100: ldi r16,0xFF ; out DDRB,r16
    bytes 18 B3 10 95 18 BB FC CF        # 0104: in r17,PORTB ; com r17 ; out PORTB,r17 ; rjmp 0x104
  }
}

# The 58-byte serial-number area the programmer fills in: the marker A5 55 AA 01, the serial text
# at offset 4 ("00000000" until programmed), date and time at 20 (zeros), the order variant at 38
# ("00000000"), and 12 bytes that are never written.
serial_area() {
  bytes A5 55 AA 01
  printf '00000000'
  head -c 26 /dev/zero
  printf '00000000'
  head -c 12 /dev/zero
}

# vardo-cli convert reads the bytes back and writes standard Intel HEX.
hex() {
  "$cli" convert --from bin --to intel "$work/$1.bin" "$here/$1.hex"
  "$cli" info --format intel "$here/$1.hex" > /dev/null
}

# An ATmega128 application (processor 25, 256-byte pages), fuses E4 D9 FF: the processor the
# simulated programmer of `make run` has.
image 10 01 09 01 19 E4 D9 FF "Blink-Demo ATmega128" > "$work/atmega128-blink.bin"
hex atmega128-blink

# The same application with a serial-number area right behind its code, where the linker puts
# a section .serial of its own (see "The serial-number area" in the README).
{
  image 10 01 09 01 19 E4 D9 FF "Serial-Demo ATmega128"
  serial_area
} > "$work/atmega128-serial.bin"
hex atmega128-serial

# Firmware 2 for the simulated fixtures of `make run` (device type 7, ATmega8 = processor 20 with
# 64-byte pages); they run version 1.
image 04 00 07 02 14 E4 D9 FF "Dimmer 4 Kanal" > "$work/fixture-dimmer-v2.bin"
hex fixture-dimmer-v2

# Programmer firmware version 51: the name must start with VARDO2_V, VARDO3_V, VARDO2_S,
# VARDO3_S or QMX4_SV0 to be accepted.
image 10 00 01 33 19 E4 D9 FF "VARDO" > "$work/VARDO2_V51.bin"
hex VARDO2_V51

echo "make-examples: wrote $(cd "$here" && ls ./*.hex | tr '\n' ' ')"
