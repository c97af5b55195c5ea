#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times vardo-cli convert against srec_cat on a 16 MiB image (16,777,215 random bytes):
# Intel HEX -> binary, binary -> Intel HEX, Motorola S3 -> binary, binary -> S3, the two Intel
# conversions again with 16-byte records (the layout avr-objcopy writes), and each conversion
# once more with an output file that already exists (the usual case when a build is redone).
# Prints the median wall-clock and CPU (user + system) time of each tool, their ratio, and the
# peak memory of vardo-cli. Targets: vardo-cli at least 10x faster in every pair, peak memory
# under 64 MB. Run by hand from the repository root: bench/formats.sh [RUNS]
set -euo pipefail

runs=${1:-5}
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/release"
work=$(mktemp -d "${TMPDIR:-/tmp}/vardo-bench-formats.XXXXXX")
trap 'rm -rf "$work"' EXIT

command -v srec_cat > /dev/null || { echo "srec_cat not found (Debian package srecord)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time not found (Debian package time)" >&2; exit 1; }

echo "== building vardo-cli (Release, $build)"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release > "$work/cmake.log" 2>&1 || { cat "$work/cmake.log"; exit 1; }
cmake --build "$build" --target vardo-cli -j2 > "$work/build.log" 2>&1 || { tail -30 "$work/build.log"; exit 1; }
cli="$build/tools/cli/vardo-cli"

echo "== inputs in $work"
head -c 16777215 /dev/urandom > "$work/image.bin"
# The text inputs come from srec_cat, so both tools read the same, neutral file.
srec_cat "$work/image.bin" -binary -o "$work/image.hex" -intel 2> /dev/null
srec_cat "$work/image.bin" -binary -o "$work/image16.hex" -intel -obs=16 2> /dev/null
srec_cat "$work/image.bin" -binary -o "$work/image.s3" -motorola -address-length=4 2> /dev/null
ls -l "$work"/image.*

# One timed run: appends "wall cpu maxrss_kb" to the file $1; the rest is the command.
# Wall time from the nanosecond clock (/usr/bin/time's own figure has only 10 ms steps).
timed() {
  local out=$1 t0 t1
  shift
  t0=$(date +%s%N)
  /usr/bin/time -f "%U %S %M" -o "$work/t" "$@" > /dev/null 2> "$work/err" || { cat "$work/err" >&2; exit 1; }
  t1=$(date +%s%N)
  awk -v ns=$((t1 - t0)) '{ printf "%.4f %.3f %s\n", ns / 1e9, $1 + $2, $3 }' "$work/t" >> "$out"
}

median() {  # column $2 of file $1
  sort -n -k"$2","$2" "$1" | awk -v c="$2" '{ v[NR] = $c } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

peak=0
report() {  # name vardo-file srec-file
  local vw vc sw sc
  vw=$(median "$2" 1); vc=$(median "$2" 2); sw=$(median "$3" 1); sc=$(median "$3" 2)
  awk -v n="$1" -v vw="$vw" -v vc="$vc" -v sw="$sw" -v sc="$sc" 'BEGIN {
    rw = vw > 0 ? sw / vw : 0; rc = vc > 0 ? sc / vc : 0
    printf "%-20s vardo-cli %6.3f s wall %5.2f s cpu | srec_cat %6.3f s wall %5.2f s cpu | ratio %5.1fx wall %5.1fx cpu%s\n",
           n, vw, vc, sw, sc, rw, rc, (rw >= 10 || rc >= 10) ? "" : "  (below 10x)" }'
  local m
  m=$(sort -n -k3,3 "$2" | tail -1 | awk '{ print $3 }')
  [ "$m" -gt "$peak" ] && peak=$m
  return 0
}

# OUTPUT=fresh removes the output files before every timed run; OUTPUT=exists keeps the previous
# run's output in place, so that every run replaces an existing file.
OUTPUT=fresh
pair() {  # name, vardo-cli from/to, srec_cat input format args, srec_cat output format args, input, output ext
  local name=$1 from=$2 to=$3 sin=$4 sout=$5 input=$6 ext=$7
  : > "$work/v.times"; : > "$work/s.times"
  if [ "$OUTPUT" = exists ]; then
    name="$name (exists)"
    "$cli" convert --from "$from" --to "$to" "$input" "$work/out-vardo.$ext" > /dev/null
    # shellcheck disable=SC2086
    srec_cat "$input" $sin -o "$work/out-srec.$ext" $sout 2> /dev/null
  fi
  for ((i = 0; i < runs; i++)); do
    [ "$OUTPUT" = exists ] || rm -f "$work/out-vardo.$ext" "$work/out-srec.$ext"
    timed "$work/v.times" "$cli" convert --from "$from" --to "$to" "$input" "$work/out-vardo.$ext"
    # shellcheck disable=SC2086
    timed "$work/s.times" srec_cat "$input" $sin -o "$work/out-srec.$ext" $sout
  done
  report "$name" "$work/v.times" "$work/s.times"
}

echo "== $runs runs per tool, alternating (median)"
all_pairs() {
  pair "Intel HEX -> binary" intel bin "-intel" "-binary" "$work/image.hex" bin
  cmp "$work/out-vardo.bin" "$work/image.bin"
  pair "binary -> Intel HEX" bin intel "-binary" "-intel" "$work/image.bin" hex
  srec_cat "$work/out-vardo.hex" -intel -o "$work/check.bin" -binary 2> /dev/null
  cmp "$work/check.bin" "$work/image.bin"
  pair "Intel16 -> binary" intel bin "-intel" "-binary" "$work/image16.hex" bin
  cmp "$work/out-vardo.bin" "$work/image.bin"
  pair "binary -> Intel16" bin intel "-binary" "-intel -obs=16" "$work/image.bin" hex
  cmp "$work/out-vardo.hex" "$work/out-srec.hex" > /dev/null || {
    srec_cat "$work/out-vardo.hex" -intel -o "$work/check.bin" -binary 2> /dev/null
    cmp "$work/check.bin" "$work/image.bin"
  }
  pair "S3 -> binary" s3 bin "-motorola" "-binary" "$work/image.s3" bin
  cmp "$work/out-vardo.bin" "$work/image.bin"
  pair "binary -> S3" bin s3 "-binary" "-motorola -address-length=4" "$work/image.bin" s3
  srec_cat "$work/out-vardo.s3" -motorola -o "$work/check.bin" -binary 2> /dev/null
  cmp "$work/check.bin" "$work/image.bin"
}
OUTPUT=fresh all_pairs
OUTPUT=exists all_pairs

awk -v k="$peak" 'BEGIN { printf "vardo-cli peak memory: %.1f MB (target under 64 MB)%s\n", k / 1024, (k < 65536) ? "" : "  (above target)" }'
echo "outputs checked: every conversion gives the same bytes as the image"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) CPUs"
