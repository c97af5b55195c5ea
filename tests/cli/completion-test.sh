#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The bash completion of vardo-cli (packaging/bash-completion/vardo-cli) against the built
# vardo-cli: commands, options, format names, processor names, COM names.
# Usage: completion-test.sh COMPLETION-FILE VARDO-CLI
set -u
source "$1"
cli=$2
failures=0

# The program folder of the runs below: a port map that names COM10 (in lower case, after a
# byte-order mark) and COM7.
VARDO_HOME=$(mktemp -d)
export VARDO_HOME
trap 'rm -rf "$VARDO_HOME"' EXIT
printf '\xEF\xBB\xBFcom10=/dev/ttyUSB3\n# COM5=/dev/ttyACM0\nCOM7 = /dev/ttyACM1\n' >"$VARDO_HOME/ComPortsW.TXT"
touch "$VARDO_HOME/not-a-port"

offers() {
  COMP_WORDS=("$cli" "$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _vardo_cli
}

# check WORD... EXPECTED: the words offered for the last WORD must include EXPECTED.
check() {
  local expected=${*: -1}
  offers "${@:1:$#-1}"
  if [[ " ${COMPREPLY[*]} " != *" $expected "* ]]; then
    echo "FAIL: '${COMP_WORDS[*]:1}' offers '${COMPREPLY[*]}', not '$expected'"
    failures=$((failures + 1))
  fi
}

# check_not WORD... UNWANTED: the words offered for the last WORD must not include UNWANTED.
check_not() {
  local unwanted=${*: -1}
  offers "${@:1:$#-1}"
  if [[ " ${COMPREPLY[*]} " == *" $unwanted "* ]]; then
    echo "FAIL: '${COMP_WORDS[*]:1}' offers '$unwanted'"
    failures=$((failures + 1))
  fi
}

check sl slot-list
check proc processors
check program fw.hex --no-v --no-verify
check program fw.hex --verify- --verify-all
check program fw.hex --rep --repeat
check program fw.hex --rec --record
check rec record
check gan gang
check gang fw.hex --port COM1 --po --port
check gang fw.hex --exp --expect-sha256
check sto store
check store i init
check store init --st --store
check store st status
# The store options of program, gang (which passes program's options on) and record.
for command in program gang; do
  for option in --store --pool --program-present --programmer-wait --dry-run; do
    check $command fw.hex "${option:0:6}" $option
  done
done
for option in --store --pool --since --export; do
  check record "${option:0:5}" $option
done
check record --export "$VARDO_HOME/not" "$VARDO_HOME/not-a-port"
check_not record --since "$VARDO_HOME/not" "$VARDO_HOME/not-a-port"
check info --j --json
check --ver --version
check --lang de pro probe
check --json --lang en pro program
check --lang en program fw.hex --dry --dry-run
check program --he --help
check info --format in intel-ext
check info fw.hex --m --map
check program fw.hex --processor ATMEGA3 ATMEGA328
check program fw.hex --processor Generic GenericCPU16KB
check program fw.hex --processor atmega3 atmega328
check program fw.hex --processor aTtInY1 aTtInY13
check erase --processor genericcpu1 genericcpu16KB
check program fw.hex --dry --dry-run
check program fw.hex -n -n
check program fw.hex --rem --remember
check program fw.hex --forc --force
check verify fw.hex --forc --force
check update-firmware fw.hex --forc --force
check dmx-program fw.hex --rem --remember
for command in erase lock slot-store slot-erase-all slot-scheme dmx-program update-firmware dmx-set; do
  check $command --dry --dry-run
done
check_not verify fw.hex --dry --dry-run

# After --port: the mapped COM names in any letter case, serial devices, nothing else.
check probe --port COM1 COM10
check probe --port com com7
check_not probe --port COM COM5
[[ -e /dev/ttyS3 ]] || check_not probe --port COM COM4
[[ -e /dev/ttyS0 ]] && check probe --port /dev/ttyS /dev/ttyS0
check_not probe --port /dev/nu /dev/null
check_not probe --port "$VARDO_HOME/" "$VARDO_HOME/not-a-port"
offers probe --port "$VARDO_HOME/"
if [[ ${#COMPREPLY[@]} -ne 0 ]]; then
  echo "FAIL: --port offers '${COMPREPLY[*]}' in a folder without serial devices"
  failures=$((failures + 1))
fi
check probe --lang d de
exit $((failures > 0))
