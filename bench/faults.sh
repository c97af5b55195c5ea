#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fault campaign (by hand; a lean subset runs in `make test`): every programmer workflow of
# vardo-cli against a fresh vardo-sim whose link loses, changes or delays bytes, or falls silent
# at some point. After every run the simulator's saved state (--state) is compared with what was
# asked, and the run is classed:
#   good           exit 0 and the device holds what was asked
#   told failure   exit 1 and the device does not hold it
#   false success  exit 0 but the device does not hold it      (must never happen)
#   false failure  exit 1 although the device holds it
#   hang           vardo-cli still running after the time limit
#   crash          killed by a signal, or the simulator died
#   sanitizer      a sanitizer report in either program's output
#   setup failed   the run's image or state could not be prepared (no workflow ran)
#
#   bench/faults.sh                 # the full campaign (about 1200 runs; SEEDS=n changes it)
#   bench/faults.sh --lean          # a few runs per workflow (what `make test` runs), at most one
#                                   # per core at a time
#   bench/faults.sh --give-up       # seconds each programmer command takes to give up on a
#                                   # programmer that falls silent half way
#   JOBS=16 bench/faults.sh         # runs side by side (most of a run is the workflows' waits)
#   FAULTS_LOG=runs.txt bench/faults.sh   # also keep one line per run
#
# The binaries are VARDO_CLI and VARDO_SIM, by default the sanitizer build in build/test (built
# when missing). The exit code is 1 when any run hung, crashed, had a sanitizer report or was a
# false success, when a run could not be prepared, when a run without faults (the clean runs)
# did not end good (a workflow that fails on a clean link says nothing about faults), when a
# serial number was repeated, or when a board loop case, a line case or the shared case did not end good.
#
# Workflows and what is compared afterwards:
#   program      program --verify, 4 KiB into an ATmega64: the whole chip, lock byte, fuses
#   program-big  the same with 32 KiB (answer-byte loss during the verify)
#   program-sparse  the same with 16 KiB whose middle 8 KiB (32 pages) hold only 0xFF, which are
#                not sent after the erase; besides the common faults the programmer falls silent
#                just before the gap (in the last load of the page before it, and after its page
#                write) and just after it (after the new address, and after the first load)
#   slot16       slot-store 3 in the 16-slot scheme: header length and image in the slot, scheme
#   slot4        slot-store 2 in the 4-slot scheme: the same
#   dmx          dmx-program, 2 KiB into two ATmega8 fixtures: flash, version, not in bootloader
#   update       update-firmware, 2 KiB: firmware, version, application running
#   scheme       slot-scheme 4 from 16 with a stored sector: scheme, every sector erased
# Serial numbers (a table of its own; the figure is 0 repeated serial numbers): program with an
# image that has a serial-number area while the program folder is full (a 64 KiB tmpfs; skipped
# where none can be mounted), read-only (as user 65534 when run as root), holds a damaged counter
# line, or is shared by a second station on its own simulator. Runs that must be refused may not
# exit 0; no serial text may be printed twice nor any number stand twice in the history.
# Board loops (a table of their own; the figures are 0 repeated serial numbers and 0 miscounted
# boards): `program --repeat 3` while the programmer is frozen for a while (8 s in --lean, else
# 20 s) in the middle of a board, frozen for good, and with stdout `| head -1` (see loop_case).
# The line's record (a table of its own; the figures are 0 repeated serial numbers, 0 boards
# programmed twice and 0 passed lines whose chip does not hold their serial): a board loop
# stopped and started again with its passed board on the cable (2 rounds in --lean, else 50), and
# a record whose disk fills (see line_case).
# A failing board beside other stations (a table of its own; the figure is 0 serial numbers on
# two passed boards): a board loop whose first board of each round fails its verify while three
# other processes program board after board from the same program folder (50 rounds, 3 in
# --lean; see shared_case).
# Give-up times: `bench/faults.sh --give-up` measures how long each programmer command takes to
# give up on a programmer that falls silent half way, one line per command.
# Bytes from the PC are not disturbed in the dmx and update runs: nothing comes back from the
# fixtures, and the programmer's bootloader acknowledges a page without any check of its data, so
# the PC cannot see a data byte lost or changed on the way (the design has no checksum or
# read-back there; with bytes from the PC lost or changed at 0.01 % about half of the update runs
# end with exit 0 and a few wrong firmware bytes).
set -uo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
SELF=$ROOT/bench/faults.sh
LIMIT_S=${LIMIT_S:-240}

# ---- One run: faults.sh --one WORKFLOW PROFILE SEED [SIM OPTION...] ---------------------------

# The pattern image of $2 bytes with a version 7 information block at 64 that names device type
# $3, main version $4, processor $5 and the fuses E2/D1/FD (low, high, extended), written to $1 (binary).
make_image() {
  local file=$1 size=$2 type=$3 version=$4 proz=$5
  LC_ALL=C awk -v n="$size" 'BEGIN { for (i = 0; i < n; i++) printf "%c", (i * 13 + int(i / 256) + 1) % 256 }' \
    >"$file"
  printf "\x00\x00\x05\x07\x04\x04\x03\\x$(printf %02x "$type")\xA5\x55\x07\\x$(printf %02x "$version")\\x$(printf %02x "$proz")\xE2\xD1\xFDFAULTS\x00" |
    dd of="$file" bs=1 seek=56 conv=notrunc status=none
}

# make_image's pattern of 16 KiB for an ATmega64 with 0xFF from 4 KiB to 12 KiB, written to $1.
make_sparse_image() {
  make_image "$1" 16384 1 1 24 &&
    head -c 8192 /dev/zero | tr '\0' '\377' | dd of="$1" bs=1 seek=4096 conv=notrunc status=none
}

# In a traffic log of vardo-sim (--log): how many bytes the PC had sent before it named the
# address 0x3000, the first page after the gap of make_sparse_image (F0 00 F1 30 F9 00).
gap_at() {
  awk '$2 == "PC>SIM" { for (i = 3; i <= NF; i++) b[n++] = $i }
    END {
      for (i = 0; i + 5 < n; i++) {
        if (b[i] == "F0" && b[i+1] == "00" && b[i+2] == "F1" && b[i+3] == "30" && b[i+4] == "F9" && b[i+5] == "00") {
          print i; exit
        }
      }
      print 0
    }' "$1" 2>/dev/null
}

# $1 with 0xFF up to $2 bytes.
padded() {
  cat "$1"
  local have
  have=$(stat -c %s "$1")
  head -c $(($2 - have)) /dev/zero | tr '\0' '\377'
}

value_of() { sed -n "s/^$2 //p" "$1" 2>/dev/null; }

# The device state in $state against what workflow $wf asked; 0 when it holds it. The expected
# bytes go through a file, not a process substitution: cmp may stop at the first difference, and a
# reader still running would then meet the run's folder already removed.
state_holds() {
  local wf=$1 state=$2 img=$3 want=$2/expected.bin
  case $wf in
    program | program-big | program-sparse)
      padded "$img" 65536 >"$want" && cmp -s "$want" "$state/target.bin" &&
        [[ $(value_of "$state/target.txt" lock) == 252 && $(value_of "$state/target.txt" fuse-low) == 226 &&
          $(value_of "$state/target.txt" fuse-high) == 209 && $(value_of "$state/target.txt" fuse-ext) == 253 ]]
      ;;
    slot16 | slot4)
      local sector=2 slots=16 size
      [[ $wf == slot4 ]] && sector=4 slots=4
      size=$(stat -c %s "$img")
      local f=$state/storage-$(printf %02d $sector).bin
      [[ -f $f && $(value_of "$state/storage.txt" slots) == "$slots" ]] &&
        tail -c +41 "$f" >"$want" && cmp -s -n "$size" "$img" "$want" &&
        [[ $(od -An -tu1 -j1 -N3 "$f" | tr -s ' ') == " $((size & 255)) $((size >> 8 & 255)) $((size >> 16))" ]]
      ;;
    dmx)
      local i
      padded "$img" 8192 >"$want" || return 1
      for i in 0 1; do
        cmp -s "$want" "$state/fixture-$i.bin" || return 1
      done
      [[ $(awk '$3 == 9 && $4 == 0' "$state/fixtures.txt" | wc -l) == 2 ]]
      ;;
    update)
      cmp -s -n "$(stat -c %s "$img")" "$img" "$state/firmware.bin" &&
        [[ $(value_of "$state/firmware.txt" version) == 51 && $(value_of "$state/firmware.txt" bootloader) == 0 ]]
      ;;
    scheme)
      [[ $(value_of "$state/storage.txt" slots) == 4 ]] && ! compgen -G "$state/storage-*.bin" >/dev/null
      ;;
  esac
}

one_run() {
  local wf=$1 profile=$2 seed=$3
  shift 3
  local dir
  dir=$(mktemp -d "${TMPDIR:-/tmp}/vardo-faults.XXXXXX")
  ln "$CLI" "$dir/vardo-cli" 2>/dev/null || cp "$CLI" "$dir/vardo-cli"
  local state=$dir/state link=$dir/link img sim_opts=() cli_args=()
  mkdir -p "$state"
  # Any command of the preparation below that fails (an image not written, a convert that failed)
  # makes the run a setup failure.
  local prep_failed=0
  set -E
  trap 'prep_failed=1' ERR
  case $wf in
    program | program-big)
      img=$dir/image.bin
      make_image "$img" $([[ $wf == program ]] && echo 4096 || echo 32768) 1 1 24
      sim_opts=(--processor 24)
      cli_args=(program "$img" --format bin --verify)
      ;;
    program-sparse)
      img=$dir/image.bin
      make_sparse_image "$img"
      sim_opts=(--processor 24)
      [[ $profile == clean ]] && sim_opts+=(--log "$dir/traffic.log")
      cli_args=(program "$img" --format bin --verify)
      ;;
    slot16 | slot4)
      img=$dir/image.bin
      make_image "$img" 3000 1 1 24
      sim_opts=(--flash-code 38 --slots $([[ $wf == slot4 ]] && echo 4 || echo 16))
      cli_args=(slot-store $([[ $wf == slot4 ]] && echo 2 || echo 3) "$img" --format bin)
      ;;
    dmx)
      img=$dir/fixture.bin
      make_image "$img" 2048 7 9 20
      sim_opts=(--fixture 7:20:1 --fixture 7:20:1)
      cli_args=(dmx-program "$img" --format bin)
      ;;
    update)
      img=$dir/firmware.bin
      make_image "$img" 2048 1 51 25
      "$CLI" convert --from bin --to intel "$img" "$dir/VARDO2_V51.hex" >/dev/null 2>&1
      cli_args=(update-firmware "$dir/VARDO2_V51.hex")
      ;;
    scheme)
      img=
      sim_opts=(--flash-code 38 --slots 16)
      printf 'flash-code 38\nslots 16\n' >"$state/storage.txt"
      head -c 131072 /dev/zero >"$state/storage-05.bin"
      cli_args=(slot-scheme 4)
      ;;
  esac
  trap - ERR
  set +E
  if [[ $prep_failed == 1 ]]; then
    echo "$wf $profile $seed setup-failed rc=- bytes-in=0"
    echo "  kept: $dir (the run could not be prepared)"
    return
  fi

  "$SIM" --link "$link" --state "$state" --seed "$seed" "${sim_opts[@]}" "$@" >"$dir/sim.out" 2>"$dir/sim.err" &
  local sim_pid=$! i
  for i in $(seq 100); do [[ -e $link ]] && break; sleep 0.05; done
  local rc=0
  (cd "$dir" && timeout -s KILL "$LIMIT_S" ./vardo-cli "${cli_args[@]}" --port "$link" >cli.out 2>cli.err) || rc=$?
  local sim_rc=0
  if kill -0 "$sim_pid" 2>/dev/null; then
    kill -TERM "$sim_pid"
    wait "$sim_pid" || sim_rc=$?
  else
    wait "$sim_pid" || true
    sim_rc=99  # gone before it was stopped
  fi

  local outcome
  if grep -qE 'Sanitizer|runtime error:' "$dir/cli.err" "$dir/sim.err"; then
    outcome=sanitizer
  elif [[ $rc -eq 137 ]]; then
    outcome=hang
  elif [[ $rc -ge 128 || $sim_rc -ne 0 ]]; then
    outcome=crash
  elif state_holds "$wf" "$state" "$img"; then
    [[ $rc -eq 0 ]] && outcome=good || outcome=false-failure
  else
    [[ $rc -eq 0 ]] && outcome=false-success || outcome=told-failure
  fi
  local bytes_in
  bytes_in=$(sed -n 's/^vardo-sim: \([0-9]*\) bytes in.*/\1/p' "$dir/sim.err")
  local gap=
  [[ -f $dir/traffic.log ]] && gap=" gap-at=$(gap_at "$dir/traffic.log")"
  echo "$wf $profile $seed $outcome rc=$rc bytes-in=${bytes_in:-0}$gap"
  if [[ $outcome == good || $outcome == told-failure ]]; then
    rm -rf "$dir"
  else
    echo "  kept: $dir ($(tail -1 "$dir/cli.err"))"
  fi
}

if [[ ${1:-} == --one ]]; then
  shift
  one_run "$@"
  exit 0
fi

# ---- Serial numbers: faults.sh --serial-case CASE BOARDS ------------------------------------------
# A station (a folder with vardo-cli and its settings) programs an image with a serial-number area
# while its program folder is full, read-only or holds a damaged counter, or while a second
# station shares the folder. What every run printed as serial_programmed and what the history
# journal holds are counted for repeats; a run that should have been refused but exited 0 is a
# false success. One line:
#   serial CASE runs=N passed=P refused=R repeats=X OUTCOME
# OUTCOME is good, false-success, repeat, crash, sanitizer or skipped (a facility missing here).

# $1: a station folder with vardo-cli, the portable marker and board.bin.
serial_station() {
  mkdir -p "$1"
  ln "$CLI" "$1/vardo-cli" 2>/dev/null || cp "$CLI" "$1/vardo-cli"
  : >"$1/vardo.portable"
  LC_ALL=C awk 'BEGIN { for (i = 0; i < 160; i++) printf "%c", (i * 3 + 1) % 128 }' >"$1/board.bin"
  printf '\xA5\x55\xAA\x01' | dd of="$1/board.bin" bs=1 seek=64 conv=notrunc status=none
}

# serial_sim FOLDER: vardo-sim --link FOLDER/link in the background; its pid in SIM_PID.
serial_sim() {
  "$SIM" --link "$1/link" --processor 20 >"$1/sim.out" 2>"$1/sim.err" &
  SIM_PID=$!
  local i
  for i in $(seq 100); do [[ -e $1/link ]] && break; sleep 0.05; done
}

# serial_program STATION LINK TAG [ARGS...]: one program run; counts it into the case's tallies.
# Environment and user come from SERIAL_PREFIX (e.g. setpriv for the read-only case).
serial_program() {
  local station=$1 link=$2 tag=$3 rc=0
  shift 3
  (cd "$station" && timeout -s KILL "$LIMIT_S" ${SERIAL_PREFIX:-} ./vardo-cli program board.bin --format bin \
    --processor 20 --no-lock --port "$link" --json "$@" >"$SERIAL_OUT/$tag.out" 2>"$SERIAL_OUT/$tag.err") || rc=$?
  echo "$rc" >"$SERIAL_OUT/$tag.rc"
  if [[ $rc == 0 ]]; then
    sed -n 's/^ *"serial_programmed": "\([0-9]*\)".*/\1/p' "$SERIAL_OUT/$tag.out" >>"$SERIAL_OUT/serials"
  fi
}

serial_case() {
  local case=$1 boards=$2 dir
  dir=$(mktemp -d "${TMPDIR:-/tmp}/vardo-serial.XXXXXX")
  chmod 755 "$dir"
  local station=$dir/station n expect_refused=()
  SERIAL_OUT=$dir/out
  mkdir -p "$SERIAL_OUT"
  : >"$SERIAL_OUT/serials"
  serial_station "$station"
  serial_sim "$dir"
  local sims=("$SIM_PID") skipped= mnt=
  case $case in
    folder-full)
      mnt=$dir/tmpfs
      mkdir -p "$mnt"
      if mount -t tmpfs -o size=64k,mode=0777 tmpfs "$mnt" 2>/dev/null; then
        export VARDO_HOME=$mnt
        serial_program "$station" "$dir/link" first
        cat /dev/zero >"$mnt/.filler" 2>/dev/null
        for n in $(seq "$boards"); do
          serial_program "$station" "$dir/link" "full-$n"
          expect_refused+=("full-$n")
        done
        unset VARDO_HOME
      else
        skipped="no tmpfs (needs root)"
      fi
      ;;
    read-only)
      serial_program "$station" "$dir/link" first
      if [[ $(id -u) == 0 ]]; then
        # The station's files become the user's own (not vardo-cli: a hard link of the build's).
        find "$station" -mindepth 1 ! -name vardo-cli -exec chown 65534:65534 {} +
        chown 65534:65534 "$station"
        chmod 666 "$(readlink -f "$dir/link")"
        SERIAL_PREFIX="setpriv --reuid=65534 --regid=65534 --clear-groups"
      fi
      chmod 555 "$station"
      for n in $(seq "$boards"); do
        serial_program "$station" "$dir/link" "ro-$n"
        expect_refused+=("ro-$n")
      done
      SERIAL_PREFIX=
      chmod 755 "$station"
      ;;
    damaged-counter)
      serial_program "$station" "$dir/link" first
      sed -i '95s/^[0-9]*/12x7/' "$station/DefaultW.dat"
      for n in $(seq "$boards"); do
        serial_program "$station" "$dir/link" "damaged-$n"
        expect_refused+=("damaged-$n")
      done
      serial_program "$station" "$dir/link" by-hand --serial 500
      for n in $(seq "$boards"); do serial_program "$station" "$dir/link" "after-$n"; done
      ;;
    two-stations)
      mkdir -p "$dir/second"
      serial_sim "$dir/second"
      sims+=("$SIM_PID")
      (for n in $(seq "$boards"); do serial_program "$station" "$dir/link" "a-$n"; done) &
      local loop=$!
      for n in $(seq "$boards"); do serial_program "$station" "$dir/second/link" "b-$n"; done
      wait "$loop"
      ;;
  esac
  local pid
  for pid in "${sims[@]}"; do kill -TERM "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  local runs=0 passed=0 refused=0 false_success=0 crashed=0 f rc
  for f in "$SERIAL_OUT"/*.rc; do
    rc=$(cat "$f")
    runs=$((runs + 1))
    [[ $rc == 0 ]] && passed=$((passed + 1))
    [[ $rc == 1 ]] && refused=$((refused + 1))
    [[ $rc -ge 128 || $rc == 127 ]] && crashed=$((crashed + 1))
  done
  for n in "${expect_refused[@]}"; do
    [[ $(cat "$SERIAL_OUT/$n.rc") == 0 ]] && false_success=$((false_success + 1))
    grep -q 'The serial number cannot be reserved\|counter cannot be read' "$SERIAL_OUT/$n.err" ||
      false_success=$((false_success + 1))
  done
  # Serial texts printed by two runs, and numbers the history journal holds twice.
  local repeats history=$station/HistoryW.TXT
  [[ $case == folder-full && -z $skipped ]] && history=$mnt/HistoryW.TXT
  repeats=$(( $(sort "$SERIAL_OUT/serials" | uniq -d | wc -l) +
    $(grep -ao 'SerNr : [0-9]*' "$history" 2>/dev/null | sort | uniq -d | wc -l) ))
  [[ -n $mnt ]] && mountpoint -q "$mnt" && umount -l "$mnt"
  local outcome=good
  if [[ -n $skipped ]]; then
    outcome=skipped
  elif grep -qE 'Sanitizer|runtime error:' "$SERIAL_OUT"/*.err "$dir"/sim.err; then
    outcome=sanitizer
  elif [[ $crashed -gt 0 ]]; then
    outcome=crash
  elif [[ $false_success -gt 0 ]]; then
    outcome=false-success
  elif [[ $repeats -gt 0 ]]; then
    outcome=repeat
  fi
  echo "serial $case runs=$runs passed=$passed refused=$refused repeats=$repeats $outcome${skipped:+ ($skipped)}"
  if [[ $outcome == good || $outcome == skipped ]]; then
    rm -rf "$dir"
  else
    echo "  kept: $dir"
  fi
}

# ---- Board loops: faults.sh --loop-case CASE FREEZE_S ------------------------------------------
# A station runs `program --repeat 3` (board.bin with a serial-number area, paced simulator) while
# an operator script takes each board off and puts the next one on when the loop asks for it.
#   freeze  the programmer is frozen (SIGSTOP) in the middle of board 2 for FREEZE_S seconds
#   gone    the same, and it never comes back (--programmer-wait 3 ends the loop)
#   pipe    stdout is `| head -1`: the loop's later lines meet a closed pipe, and the loop ends
#           after the board whose line could not be written
# Counted: serial numbers that stand on more than one result line of the production record or
# twice in the history, and miscounted boards (record lines beyond the boards the simulator had put on the
# cable, and a summary that disagrees with the record). One line:
#   loop CASE boards=B records=R sim-boards=S repeats=X miscounted=M rc=RC OUTCOME
# OUTCOME is good, repeat, miscount, wrong-exit, crash or sanitizer.

loop_case() {
  local case=$1 freeze=$2 dir
  dir=$(mktemp -d "${TMPDIR:-/tmp}/vardo-loop.XXXXXX")
  local station=$dir/station
  serial_station "$station"
  LC_ALL=C awk 'BEGIN { for (i = 0; i < 4096; i++) printf "%c", (i * 7 + 3) % 256 }' >"$station/board.bin"
  printf '\xA5\x55\xAA\x01' | dd of="$station/board.bin" bs=1 seek=64 conv=notrunc status=none
  "$SIM" --link "$dir/link" --processor 20 --pace >"$dir/sim.out" 2>"$dir/sim.err" &
  local sim=$! i
  for i in $(seq 100); do [[ -e $dir/link ]] && break; sleep 0.05; done
  local args=(program board.bin --format bin --processor 20 --port "$dir/link" --serial 41 --station 7
    --repeat 3 --record record.jsonl)
  [[ $case == gone ]] && args+=(--programmer-wait 3)
  if [[ $case == pipe ]]; then
    (cd "$station" && timeout -s KILL "$LIMIT_S" ./vardo-cli "${args[@]}" 2>"$dir/cli.err" | head -1 >"$dir/cli.out"
      echo "${PIPESTATUS[0]}" >"$dir/rc") &
  else
    (cd "$station" && timeout -s KILL "$LIMIT_S" ./vardo-cli "${args[@]}" >"$dir/cli.out" 2>"$dir/cli.err"
      echo $? >"$dir/rc") &
  fi
  local cli=$! off=0 on=0 frozen=0 n
  # The operator: a board off for every "take the board off", the next one on for every "no board".
  while kill -0 "$cli" 2>/dev/null; do
    n=$(grep -c 'take the board off' "$dir/cli.err" 2>/dev/null)
    [[ ${n:-0} -gt $off ]] && { off=$n; kill -USR2 "$sim"; }
    n=$(grep -c 'no board on the cable' "$dir/cli.err" 2>/dev/null)
    [[ ${n:-0} -gt $on ]] && { on=$n; kill -USR2 "$sim"; }
    if [[ $case != pipe && $frozen == 0 && $(grep -c 'Program is running' "$dir/cli.err" 2>/dev/null) -ge 2 ]]; then
      frozen=1
      kill -STOP "$sim"
      if [[ $case == freeze ]]; then (sleep "$freeze"; kill -CONT "$sim") & fi
    fi
    sleep 0.1
  done
  wait "$cli"
  kill -CONT "$sim" 2>/dev/null
  kill -TERM "$sim" 2>/dev/null
  wait "$sim" 2>/dev/null
  local rc records boards sim_boards repeats miscounted
  rc=$(cat "$dir/rc" 2>/dev/null || echo 99)
  # The result lines: every board also has its started line before it.
  records=$(grep -c '"result":' "$station/record.jsonl" 2>/dev/null)
  boards=$(sed -n 's/^boards \([0-9]*\):.*/\1/p' "$dir/cli.out")
  # With stdout closed the summary is not seen: the record is all there is.
  [[ $case == pipe ]] && boards=$records
  sim_boards=$(sed -n 's/.*boards so far: \([0-9]*\).*/\1/p' "$dir/sim.err" | tail -1)
  sim_boards=${sim_boards:-1}
  repeats=$(( $(grep '"result":' "$station/record.jsonl" 2>/dev/null | grep -o '"serial":"[0-9]*"' | sort | uniq -d | wc -l) +
    $(grep -ao 'SerNr : [0-9]*' "$station/HistoryW.TXT" 2>/dev/null | sort | uniq -d | wc -l) ))
  miscounted=$(( (records > sim_boards ? records - sim_boards : 0) + (${boards:-0} != records ? 1 : 0) ))
  local outcome=good
  if grep -qE 'Sanitizer|runtime error:' "$dir/cli.err" "$dir/sim.err"; then
    outcome=sanitizer
  elif [[ $rc -ge 128 ]]; then
    outcome=crash
  elif [[ $repeats -gt 0 ]]; then
    outcome=repeat
  elif [[ $miscounted -gt 0 ]]; then
    outcome=miscount
  elif [[ $rc != 1 ]] || { [[ $case == pipe ]] &&
    [[ $records -lt 2 || $(grep -c '"result":"pass"' "$station/record.jsonl") != "$records" ]]; }; then
    # A lost programmer, a failed board or a closed stdout each end in 1; with stdout closed after
    # the first line the loop stops at the next board's line, every board programmed whole.
    outcome=wrong-exit
  fi
  echo "loop $case boards=${boards:-0} records=$records sim-boards=$sim_boards repeats=$repeats miscounted=$miscounted rc=$rc $outcome"
  if [[ $outcome == good ]]; then
    rm -rf "$dir"
  else
    echo "  kept: $dir"
  fi
}

# ---- The line's record: faults.sh --line-case CASE ROUNDS --------------------------------------
# A station's board loop (board.bin with a serial-number area at 64, paced simulator, --record),
# an operator who takes each board off and puts the next one on when asked (also "take it off").
#   restart    ROUNDS times: the loop is stopped with Ctrl-C after a board passed and started again
#              with that board still on the cable; it must ask for the board to be taken off
#   disk-full  the record lies on a 64 KiB tmpfs that is filled after the first board: the next
#              board must be refused before its chip is touched (skipped without root)
# Counted: repeated serial numbers (passed result lines), boards programmed twice (passed lines
# beyond the boards the simulator put on the cable), passed lines whose chip does not hold their
# serial (the last board's chip, read from the simulator's saved state). One line:
#   line CASE passed=P sim-boards=S repeats=X twice=T untrue=U OUTCOME
line_case() {
  local case=$1 rounds=$2 dir
  dir=$(mktemp -d "${TMPDIR:-/tmp}/vardo-line.XXXXXX")
  local station=$dir/station record skipped=
  serial_station "$station"
  LC_ALL=C awk 'BEGIN { for (i = 0; i < 4096; i++) printf "%c", (i * 7 + 3) % 256 }' >"$station/board.bin"
  printf '\xA5\x55\xAA\x01' | dd of="$station/board.bin" bs=1 seek=64 conv=notrunc status=none
  record=$station/record.jsonl
  if [[ $case == disk-full ]]; then
    mkdir -p "$dir/tmpfs"
    if mount -t tmpfs -o size=64k,mode=0777 tmpfs "$dir/tmpfs" 2>/dev/null; then
      record=$dir/tmpfs/record.jsonl
    else
      skipped="no tmpfs (needs root)"
    fi
  fi
  "$SIM" --link "$dir/link" --processor 20 --pace --state "$dir/state" >"$dir/sim.out" 2>"$dir/sim.err" &
  local sim=$! i
  for i in $(seq 100); do [[ -e $dir/link ]] && break; sleep 0.05; done
  local args=(program board.bin --format bin --processor 20 --port "$dir/link" --station 7 --repeat
    --record "$record" --no-lock)
  local round rc=0 off=0 on=0 n cli passes_before stopped
  [[ -n $skipped ]] && rounds=0
  for round in $(seq "$rounds"); do
    (cd "$station" && timeout -s KILL "$LIMIT_S" ./vardo-cli "${args[@]}" >"$dir/cli.out" 2>"$dir/cli.err"
      echo $? >"$dir/rc") &
    cli=$!
    off=0 on=0 stopped=0
    passes_before=$(grep -c '"result":"pass"' "$record" 2>/dev/null)
    while kill -0 "$cli" 2>/dev/null; do
      n=$(grep -cE 'take the board off|take it off' "$dir/cli.err" 2>/dev/null)
      [[ ${n:-0} -gt $off ]] && { off=$n; kill -USR2 "$sim"; }
      n=$(grep -c 'no board on the cable' "$dir/cli.err" 2>/dev/null)
      [[ ${n:-0} -gt $on ]] && { on=$n; kill -USR2 "$sim"; }
      # Stop after a board passed in this round, with the board on the cable (before the operator
      # takes it off).
      if [[ $(grep -c '"result":"pass"' "$record" 2>/dev/null) -gt ${passes_before:-0} ]]; then
        if [[ $case == restart && $stopped == 0 ]]; then
          pkill -INT -f -- "--port $dir/link" || true
          stopped=1
        elif [[ $case == disk-full ]] && [[ ! -e $dir/filled ]]; then
          dd if=/dev/zero of="$dir/tmpfs/.filler" bs=4k 2>/dev/null
          touch "$dir/filled"
        fi
      fi
      sleep 0.05
    done
    wait "$cli"
    rc=$(cat "$dir/rc" 2>/dev/null || echo 99)
    # The next round starts with the passed board still on the cable: the loop must not program it.
    [[ $case == disk-full ]] && break
  done
  kill -TERM "$sim" 2>/dev/null
  wait "$sim" 2>/dev/null
  local passed sim_boards repeats twice untrue last chip
  passed=$(grep -c '"result":"pass"' "$record" 2>/dev/null)
  sim_boards=$(sed -n 's/.*boards so far: \([0-9]*\).*/\1/p' "$dir/sim.err" | tail -1)
  sim_boards=${sim_boards:-1}
  repeats=$(grep '"result":"pass"' "$record" 2>/dev/null | grep -o '"serial":"[0-9]*"' | sort | uniq -d | wc -l)
  twice=$((passed > sim_boards ? passed - sim_boards : 0))
  last=$(grep '"result":"pass"' "$record" 2>/dev/null | tail -1 | grep -o '"serial":"[0-9]*"' | grep -o '[0-9]\{8\}')
  chip=$(dd if="$dir/state/target.bin" bs=1 skip=68 count=8 status=none 2>/dev/null)
  untrue=0
  if [[ $case == disk-full ]]; then
    # The board on the cable at the end is the refused one: its chip must be as it came.
    [[ -n $(LC_ALL=C tr -d '\377' <"$dir/state/target.bin" 2>/dev/null | head -c 1) ]] && untrue=1
  elif [[ -n $last && $chip != $'\xff\xff\xff\xff\xff\xff\xff\xff' && $last != "$chip" ]]; then
    # The last passed board, when it is still on the cable, holds its serial.
    untrue=1
  fi
  [[ $case == disk-full ]] && umount "$dir/tmpfs" 2>/dev/null
  local outcome=good
  if [[ -n $skipped ]]; then
    outcome=skipped
  elif grep -qE 'Sanitizer|runtime error:' "$dir/cli.err" "$dir/sim.err"; then
    outcome=sanitizer
  elif [[ $rc -ge 128 && $rc != 130 ]]; then
    outcome=crash
  elif [[ $repeats -gt 0 ]]; then
    outcome=repeat
  elif [[ $twice -gt 0 ]]; then
    outcome=programmed-twice
  elif [[ $untrue -gt 0 ]]; then
    outcome=untrue-line
  elif [[ $case == disk-full && ( $rc != 1 || $passed -lt 1 ) ]] || [[ $case == restart && $passed -lt 1 ]]; then
    outcome=wrong-exit
  fi
  echo "line $case passed=${passed:-0} sim-boards=$sim_boards repeats=$repeats twice=$twice untrue=$untrue $outcome${skipped:+ ($skipped)}"
  if [[ $outcome == good || $outcome == skipped ]]; then
    rm -rf "$dir"
  else
    echo "  kept: $dir"
  fi
}

# ---- A failing board beside other stations: faults.sh --shared-case ROUNDS --------------------
# Each round, a station runs `program --repeat 2` on a fresh simulator whose first board does not
# take bit 0 (its verify fails; its serial number goes back, or stays used when another process
# took a later one), an operator script swapping the boards, while three other processes program
# board after board, each on a simulator of its own, from the same program folder until the loop
# ends. All of them write the one production record. Counted over all rounds: serial numbers that
# stand on two passed boards' record lines or twice in the history journal, and rounds whose
# faulty board did not fail or whose loop did not end with exit 1. One line:
#   shared rounds=N boards=B passed=P failed=F other-runs=O repeats=X wrong-rounds=W OUTCOME
# OUTCOME is good, repeat, wrong-round, crash or sanitizer.

SHARED_OTHERS=3

# shared_other STATION LINK LOOP_PID OUT: program runs one after another until LOOP_PID ends;
# each run's exit code is appended to OUT.rc.
shared_other() {
  local station=$1 link=$2 loop=$3 out=$4
  while kill -0 "$loop" 2>/dev/null; do
    (cd "$station" && timeout -s KILL "$LIMIT_S" ./vardo-cli program board.bin --format bin --processor 20 \
      --no-lock --port "$link" --record record.jsonl >>"$out.out" 2>>"$out.err")
    echo $? >>"$out.rc"
  done
}

shared_case() {
  local rounds=$1 dir
  dir=$(mktemp -d "${TMPDIR:-/tmp}/vardo-shared.XXXXXX")
  local station=$dir/station round k wrong=0 crashed=0 sims=()
  serial_station "$station"
  # The loop's image is larger: counting a failed board's differences takes a while, and in that
  # time, between the end of the loop's run and its saving of the settings, the others take numbers.
  LC_ALL=C awk 'BEGIN { for (i = 0; i < 4096; i++) printf "%c", (i * 7 + 3) % 256 }' >"$station/loop.bin"
  printf '\xA5\x55\xAA\x01' | dd of="$station/loop.bin" bs=1 seek=64 conv=notrunc status=none
  for k in $(seq "$SHARED_OTHERS"); do
    mkdir -p "$dir/other-$k"
    serial_sim "$dir/other-$k"
    sims+=("$SIM_PID")
    : >"$dir/other-$k.rc"
  done
  for round in $(seq "$rounds"); do
    rm -f "$dir/link"
    "$SIM" --link "$dir/link" --processor 20 --faulty-board 1 >"$dir/sim.out" 2>>"$dir/sim.err" &
    local sim=$! i
    for i in $(seq 100); do [[ -e $dir/link ]] && break; sleep 0.05; done
    local err=$dir/loop-$round.err
    # Each round's simulator has a fresh board at the same path: --program-present, or the loop
    # would take it for the board the last round passed.
    (cd "$station" && timeout -s KILL "$LIMIT_S" ./vardo-cli program loop.bin --format bin --processor 20 \
      --no-lock --port "$dir/link" --repeat 2 --program-present --record record.jsonl >"$dir/loop-$round.out" 2>"$err"
      echo $? >"$dir/loop-$round.rc") &
    local loop=$! others=()
    for k in $(seq "$SHARED_OTHERS"); do
      shared_other "$station" "$dir/other-$k/link" "$loop" "$dir/other-$k" &
      others+=($!)
    done
    local off=0 on=0 n
    # The operator: a board off for every "take the board off", the next one on for every "no board".
    while kill -0 "$loop" 2>/dev/null; do
      n=$(grep -c 'take the board off' "$err" 2>/dev/null)
      [[ ${n:-0} -gt $off ]] && { off=$n; kill -USR2 "$sim"; }
      n=$(grep -c 'no board on the cable' "$err" 2>/dev/null)
      [[ ${n:-0} -gt $on ]] && { on=$n; kill -USR2 "$sim"; }
      sleep 0.05
    done
    wait "$loop" "${others[@]}"
    kill -TERM "$sim" 2>/dev/null
    wait "$sim" 2>/dev/null
    # The round's first board failed, its second passed: the loop ends in 1.
    local rc
    rc=$(cat "$dir/loop-$round.rc" 2>/dev/null || echo 99)
    [[ $rc -ge 128 ]] && crashed=$((crashed + 1))
    [[ $rc == 1 ]] && grep -q '^board 1: serial [0-9]*: FAIL' "$dir/loop-$round.out" &&
      grep -q '^board 2: serial [0-9]*: pass' "$dir/loop-$round.out" || wrong=$((wrong + 1))
  done
  local pid
  for pid in "${sims[@]}"; do kill -TERM "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  crashed=$((crashed + $(cat "$dir"/other-*.rc | awk '$1 >= 128' | wc -l)))
  local record=$station/record.jsonl boards passed failed other_runs repeats
  boards=$(grep -c '"result":' "$record" 2>/dev/null)
  passed=$(grep -c '"result":"pass"' "$record" 2>/dev/null)
  failed=$(grep -c '"result":"fail"' "$record" 2>/dev/null)
  other_runs=$(cat "$dir"/other-*.rc | grep -c .)
  repeats=$(( $(grep '"result":"pass"' "$record" 2>/dev/null | grep -o '"serial":"[0-9]*"' | sort | uniq -d | wc -l) +
    $(grep -ao 'SerNr : [0-9]*' "$station/HistoryW.TXT" 2>/dev/null | sort | uniq -d | wc -l) ))
  local outcome=good
  if grep -qE 'Sanitizer|runtime error:' "$dir"/*.err "$dir"/other-*/sim.err; then
    outcome=sanitizer
  elif [[ $crashed -gt 0 ]]; then
    outcome=crash
  elif [[ $repeats -gt 0 ]]; then
    outcome=repeat
  elif [[ $wrong -gt 0 ]]; then
    outcome=wrong-round
  fi
  echo "shared rounds=$rounds boards=${boards:-0} passed=${passed:-0} failed=${failed:-0} other-runs=$other_runs repeats=$repeats wrong-rounds=$wrong $outcome"
  if [[ $outcome == good ]]; then
    rm -rf "$dir"
  else
    echo "  kept: $dir"
  fi
}

# ---- Give-up times: faults.sh --give-up --------------------------------------------------------
# Every programmer command against a programmer that falls silent about half way through the
# command (--silent-after, from the bytes a clean run sends): the seconds until it gives up, and
# its exit code. One command at a time, so that the times are its own.
give_up() {
  local dir
  dir=$(mktemp -d "${TMPDIR:-/tmp}/vardo-giveup.XXXXXX")
  make_image "$dir/board.bin" 4096 7 9 20
  make_image "$dir/fixture.bin" 2048 7 9 20
  make_image "$dir/firmware.bin" 2048 1 51 25
  "$CLI" convert --from bin --to intel "$dir/firmware.bin" "$dir/VARDO2_V51.hex" >/dev/null 2>&1
  local line name sim_opts args silent clean start end rc
  printf '| command | bytes of a clean run | silent after | seconds to give up | exit |\n|---|---|---|---|---|\n'
  while IFS='|' read -r name sim_opts args; do
    for silent in 0 half; do
      rm -f "$dir/link"
      # shellcheck disable=SC2086
      "$SIM" --link "$dir/link" $sim_opts $([[ $silent == half ]] && echo "--silent-after $((clean / 2))") \
        >/dev/null 2>"$dir/sim.err" &
      local sim=$! i
      for i in $(seq 100); do [[ -e $dir/link ]] && break; sleep 0.05; done
      start=$(date +%s%N)
      # shellcheck disable=SC2086
      (cd "$dir" && timeout -s KILL "$LIMIT_S" "$CLI" ${args//LINK/$dir/link} >/dev/null 2>&1)
      rc=$?
      end=$(date +%s%N)
      kill -TERM "$sim"
      wait "$sim" 2>/dev/null
      if [[ $silent == 0 ]]; then
        clean=$(sed -n 's/^vardo-sim: \([0-9]*\) bytes in.*/\1/p' "$dir/sim.err")
        clean=${clean:-2}
      else
        printf '| %s | %s | %s | %d.%d | %s |\n' "$name" "$clean" "$((clean / 2))" \
          $(((end - start) / 1000000000)) $(((end - start) / 100000000 % 10)) "$rc"
      fi
    done
  done <<'COMMANDS'
probe|--processor 20|probe --port LINK
program|--processor 20|program board.bin --format bin --port LINK
verify|--processor 20|verify board.bin --format bin --port LINK
read|--processor 20|read out.bin --processor 20 --port LINK
erase|--processor 20|erase --port LINK
lock|--processor 20|lock --port LINK
dump|--processor 20|dump --source flash --port LINK
slot-store|--flash-code 38|slot-store 3 board.bin --format bin --port LINK
slot-list|--flash-code 38|slot-list --port LINK
slot-erase-all|--flash-code 38|slot-erase-all --port LINK
slot-scheme|--flash-code 38|slot-scheme 4 --port LINK
dmx-program|--fixture 7:20:1|dmx-program fixture.bin --format bin --port LINK
update-firmware||update-firmware VARDO2_V51.hex --port LINK
COMMANDS
  rm -rf "$dir"
}

if [[ ${1:-} == --give-up ]]; then
  CLI=${VARDO_CLI:-$ROOT/build/test/tools/cli/vardo-cli}
  SIM=${VARDO_SIM:-$ROOT/build/test/tools/sim/vardo-sim}
  give_up
  exit 0
fi

if [[ ${1:-} == --loop-case ]]; then
  shift
  loop_case "$@"
  exit 0
fi

if [[ ${1:-} == --line-case ]]; then
  shift
  line_case "$@"
  exit 0
fi

if [[ ${1:-} == --shared-case ]]; then
  shift
  shared_case "$@"
  exit 0
fi

if [[ ${1:-} == --serial-case ]]; then
  shift
  serial_case "$@"
  exit 0
fi

# ---- The campaign -------------------------------------------------------------------------------

LEAN=0
[[ ${1:-} == --lean ]] && LEAN=1
# The lean subset runs inside `make test` beside other tests: one run per core at a time at most.
CORES=$(nproc)
JOBS=${JOBS:-$([[ $LEAN == 1 ]] && echo "$CORES" || echo 16)}
if [[ $LEAN == 1 && $JOBS -gt $CORES ]]; then JOBS=$CORES; fi
SEEDS=${SEEDS:-15}

CLI=${VARDO_CLI:-$ROOT/build/test/tools/cli/vardo-cli}
SIM=${VARDO_SIM:-$ROOT/build/test/tools/sim/vardo-sim}
if [[ ! -x $CLI || ! -x $SIM ]]; then
  cmake -S "$ROOT" -B "$ROOT/build/test" -DCMAKE_BUILD_TYPE=Debug -DVARDO_SANITIZE=ON >/dev/null
  cmake --build "$ROOT/build/test" -j2 --target vardo-sim vardo-cli >/dev/null
fi
export CLI SIM LIMIT_S
export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1} UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1}

WORKFLOWS=(program program-sparse slot16 slot4 dmx update scheme)

# Bytes the programmer receives in a clean run of each workflow: the silent-after points are
# taken as fractions of it.
declare -A CLEAN_IN
SPECS=$(mktemp)
RESULTS=$(mktemp)
SERIAL_RESULTS=$(mktemp)
trap 'rm -f "$SPECS" "$RESULTS" "$SERIAL_RESULTS"' EXIT
for wf in "${WORKFLOWS[@]}"; do echo "$wf clean 1"; done | xargs -P "$JOBS" -L 1 "$SELF" --one >"$RESULTS"
GAP_AT=0
while read -r wf _ _ _ _ bytes rest; do
  CLEAN_IN[$wf]=${bytes#bytes-in=}
  [[ $rest == gap-at=* ]] && GAP_AT=${rest#gap-at=}
done < <(grep -v '^  ' "$RESULTS")

# Profile name and simulator options, one profile a line (xargs -L joins a line that ends in a
# blank with the next one).
profiles() {
  local wf=$1 n=${CLEAN_IN[$1]:-1000} s
  if [[ $wf == program-sparse ]]; then
    echo "gap-before-write --silent-after $((GAP_AT - 1))"
    echo "gap-after-address --silent-after $((GAP_AT + 6))"
    [[ $LEAN == 1 ]] && return
    echo "gap-before-load --silent-after $((GAP_AT - 10))"
    echo "gap-after-load --silent-after $((GAP_AT + 15))"
  fi
  if [[ $LEAN == 1 ]]; then
    echo "drop-0.01 --drop 0.01"
    echo "corrupt-0.01 --corrupt 0.01"
    echo "silent-50% --silent-after $((n / 2))"
    echo "silent-95% --silent-after $((n * 95 / 100))"
    return
  fi
  echo "clean"
  echo "drop-0.0001 --drop 0.0001"
  echo "drop-0.001 --drop 0.001"
  echo "drop-0.01 --drop 0.01"
  echo "corrupt-0.001 --corrupt 0.001"
  echo "corrupt-0.01 --corrupt 0.01"
  if [[ $wf == dmx || $wf == update ]]; then
    echo "both-0.001 --drop 0.001 --corrupt 0.001"
  else
    echo "both-0.001 --drop 0.001 --corrupt 0.001 --drop-in 0.0001 --corrupt-in 0.0001"
  fi
  echo "delay-20ms --delay-ms 20"
  for s in 10 50 90 99; do echo "silent-$s% --silent-after $((n * s / 100))"; done
}

for wf in "${WORKFLOWS[@]}"; do
  while read -r name opts; do
    if [[ $LEAN == 1 || $name == gap-* ]]; then
      # A point at the gap is the same for every seed.
      echo "$wf $name 1${opts:+ $opts}"
    else
      for seed in $(seq 2 $((SEEDS + 1))); do
        # Silent points spread over the run: each seed moves the point by up to 5 % of it.
        if [[ $name == silent-* ]]; then
          local_at=${opts#--silent-after }
          local_at=$((local_at + local_at * (seed * 37 % 101 - 50) / 1000))
          echo "$wf $name $seed --silent-after $((local_at > 0 ? local_at : 1))"
        else
          echo "$wf $name $seed${opts:+ $opts}"
        fi
      done
    fi
  done < <(profiles "$wf")
done >"$SPECS"
if [[ $LEAN == 0 ]]; then
  # Answer-byte loss at 0.01 % while a 32 KiB chip is verified.
  for seed in $(seq 1 $((SEEDS * 2))); do echo "program-big drop-0.0001 $seed --drop 0.0001"; done >>"$SPECS"
fi
xargs -P "$JOBS" -L 1 "$SELF" --one <"$SPECS" >>"$RESULTS"

# The serial-number cases, the board loops and the shared case, side by side with each other
# (the loops mostly wait: for the operator, the frozen programmer and the time it is given).
SERIAL_BOARDS=$([[ $LEAN == 1 ]] && echo 3 || echo 20)
FREEZE_S=$([[ $LEAN == 1 ]] && echo 8 || echo 20)
SHARED_ROUNDS=$([[ $LEAN == 1 ]] && echo 3 || echo 50)
LOOP_RESULTS=$(mktemp)
SHARED_RESULTS=$(mktemp)
trap 'rm -f "$SPECS" "$RESULTS" "$SERIAL_RESULTS" "$LOOP_RESULTS" "$SHARED_RESULTS"' EXIT
printf '%s\n' freeze gone pipe | sed "s/\$/ $FREEZE_S/" | xargs -P 3 -L 1 "$SELF" --loop-case >"$LOOP_RESULTS" &
LOOPS_PID=$!
LINE_ROUNDS=$([[ $LEAN == 1 ]] && echo 2 || echo 50)
LINE_RESULTS=$(mktemp)
trap 'rm -f "$SPECS" "$RESULTS" "$SERIAL_RESULTS" "$LOOP_RESULTS" "$SHARED_RESULTS" "$LINE_RESULTS"' EXIT
printf '%s\n' restart disk-full | sed "s/\$/ $LINE_ROUNDS/" | xargs -P 2 -L 1 "$SELF" --line-case >"$LINE_RESULTS" &
LINES_PID=$!
"$SELF" --shared-case "$SHARED_ROUNDS" >"$SHARED_RESULTS" &
SHARED_PID=$!
printf '%s\n' folder-full read-only damaged-counter two-stations | sed "s/\$/ $SERIAL_BOARDS/" |
  xargs -P 4 -L 1 "$SELF" --serial-case >"$SERIAL_RESULTS"
wait "$LOOPS_PID" "$SHARED_PID" "$LINES_PID"

# One line per run (and where a run that was not plainly good or told kept its files).
[[ -n ${FAULTS_LOG:-} ]] && cp "$RESULTS" "$FAULTS_LOG"
grep '^  kept' -B1 "$RESULTS" | grep -v '^--' >&2 || true
awk '!/^  / {
  key = $1; runs[key]++; total++; out[key, $4]++; all[$4]++
  if (!(key in seen)) { seen[key] = 1; order[++n] = key }
}
END {
  printf "| workflow | runs | hangs | crashes | sanitizer reports | false successes | false failures | told failures |\n"
  printf "|---|---|---|---|---|---|---|---|\n"
  for (i = 1; i <= n; i++) {
    k = order[i]
    printf "| %s | %d | %d | %d | %d | %d | %d | %d |\n", k, runs[k], out[k, "hang"], out[k, "crash"],
      out[k, "sanitizer"], out[k, "false-success"], out[k, "false-failure"], out[k, "told-failure"]
  }
  printf "| all | %d | %d | %d | %d | %d | %d | %d |\n", total, all["hang"], all["crash"], all["sanitizer"],
    all["false-success"], all["false-failure"], all["told-failure"]
}' "$RESULTS"
if [[ $LEAN == 0 ]]; then
  echo
  awk '!/^  / && $1 == "program-big" { n++; if ($4 == "false-failure") f++ }
    END { if (n) printf "program --verify of 32 KiB at 0.01 %% lost answer bytes: %d of %d good chips reported failed\n", f, n }' "$RESULTS"
fi
echo
grep '^  kept' -B1 "$SERIAL_RESULTS" | grep -v '^--' >&2 || true
awk '$1 == "serial" {
  if (!header++) {
    printf "| serial-number case | runs | passed | refused | repeated serial numbers | outcome |\n"
    printf "|---|---|---|---|---|---|\n"
  }
  for (i = 3; i <= 6; i++) sub(/^[a-z]+=/, "", $i)
  outcome = $7; for (i = 8; i <= NF; i++) outcome = outcome " " $i
  printf "| %s | %s | %s | %s | %s | %s |\n", $2, $3, $4, $5, $6, outcome
  repeats += $6
}
END { printf "repeated serial numbers in all cases: %d\n", repeats }' "$SERIAL_RESULTS"
echo
grep '^  kept' -B1 "$LOOP_RESULTS" | grep -v '^--' >&2 || true
awk '$1 == "loop" {
  if (!header++) {
    printf "| board loop case | boards | record lines | boards put on | repeated serial numbers | miscounted boards | exit | outcome |\n"
    printf "|---|---|---|---|---|---|---|---|\n"
  }
  for (i = 3; i <= 8; i++) sub(/^[a-z-]+=/, "", $i)
  printf "| %s | %s | %s | %s | %s | %s | %s | %s |\n", $2, $3, $4, $5, $6, $7, $8, $9
  repeats += $6; miscounted += $7
}
END { printf "board loops: repeated serial numbers %d, miscounted boards %d\n", repeats, miscounted }' "$LOOP_RESULTS"
echo
grep '^  kept' -B1 "$LINE_RESULTS" | grep -v '^--' >&2 || true
awk '$1 == "line" {
  if (!header++) {
    printf "| line case | passed boards | boards put on | repeated serial numbers | programmed twice | untrue passed lines | outcome |\n"
    printf "|---|---|---|---|---|---|---|\n"
  }
  for (i = 3; i <= 7; i++) sub(/^[a-z-]+=/, "", $i)
  outcome = $8; for (i = 9; i <= NF; i++) outcome = outcome " " $i
  printf "| %s | %s | %s | %s | %s | %s | %s |\n", $2, $3, $4, $5, $6, $7, outcome
  repeats += $5; twice += $6; untrue += $7
}
END { printf "line cases: repeated serial numbers %d, boards programmed twice %d, untrue passed lines %d\n", repeats, twice, untrue }' "$LINE_RESULTS"
echo
grep '^  kept' -B1 "$SHARED_RESULTS" | grep -v '^--' >&2 || true
awk '$1 == "shared" {
  printf "| shared case | rounds | boards | passed | failed | other runs | repeated serial numbers | wrong rounds | outcome |\n"
  printf "|---|---|---|---|---|---|---|---|---|\n"
  for (i = 2; i <= 8; i++) sub(/^[a-z-]+=/, "", $i)
  printf "| failing board beside other stations | %s | %s | %s | %s | %s | %s | %s | %s |\n", $2, $3, $4, $5, $6, $7, $8, $9
  printf "failing board beside other stations: serial numbers on two passed boards %d\n", $7
}' "$SHARED_RESULTS"
# Runs without faults must succeed, and every run must have been prepared.
bad_runs=$(awk '!/^  / && (($2 == "clean" && $4 != "good") || $4 == "setup-failed")' "$RESULTS")
if [[ -n $bad_runs ]]; then
  echo "faults: runs that could not be prepared, or runs without faults that did not end good:" >&2
  echo "$bad_runs" >&2
fi
if [[ $GAP_AT -le 0 ]]; then
  echo "faults: the clean program-sparse run never named the page after its gap" >&2
  bad_runs=${bad_runs:-"program-sparse clean: no gap"}
fi
[[ -z $bad_runs ]] && ! grep -qE '^serial .* (crash|sanitizer|false-success|repeat)$' "$SERIAL_RESULTS" &&
  [[ $(grep -c ' good$' "$LOOP_RESULTS") == 3 ]] && grep -q '^shared .* good$' "$SHARED_RESULTS" &&
  [[ $(grep -cE ' (good|skipped .*)$' "$LINE_RESULTS") == 2 ]] &&
  ! grep -qE '^[^ ]+ [^ ]+ [0-9]+ (hang|crash|sanitizer|false-success) ' "$RESULTS"
