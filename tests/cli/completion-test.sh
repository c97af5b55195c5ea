#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The bash completion of vardo-cli (packaging/bash-completion/vardo-cli) against the built
# vardo-cli: commands, options, format names, processor names, COM names.
# Usage: completion-test.sh COMPLETION-FILE VARDO-CLI
set -u
source "$1"
cli=$2
failures=0

# complete WORD... EXPECTED: the words offered for the last WORD must include EXPECTED.
check() {
  local expected=${*: -1}
  COMP_WORDS=("$cli" "${@:1:$#-1}")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _vardo_cli
  if [[ " ${COMPREPLY[*]} " != *" $expected "* ]]; then
    echo "FAIL: '${COMP_WORDS[*]:1}' offers '${COMPREPLY[*]}', not '$expected'"
    failures=$((failures + 1))
  fi
}

check sl slot-list
check proc processors
check program fw.hex --no-v --no-verify
check program fw.hex --rep --repeat
check program fw.hex --rec --record
check rec record
check gan gang
check gang fw.hex --port COM1 --po --port
check gang fw.hex --exp --expect-sha256
check info --j --json
check info --format in intel-ext
check info fw.hex --m --map
check program fw.hex --processor ATMEGA3 ATMEGA328
check program fw.hex --processor Generic GenericCPU16KB
check probe --port COM1 COM10
check probe --lang d de
exit $((failures > 0))
