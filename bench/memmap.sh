#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times the memory map of a 16 MiB image, from a change of the buffer to the drawn map
# (bench/MemMapBench.cpp, Google Benchmark, Release build in build/bench): the map window's map
# of a random image (target: under 50 ms), the main window's strip, the snapshot alone, and the
# window's map of an image that holds only 0xFF. Prints the median of REPETITIONS runs (default 5)
# and flags the window's map when its median is not under 50 ms.
# Run by hand from the repository root: bench/memmap.sh [REPETITIONS]
set -euo pipefail

repetitions=${1:-5}
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/bench"
work=$(mktemp -d "${TMPDIR:-/tmp}/vardo-bench-memmap.XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "== building bench_memmap (Release, $build)"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVARDO_BUILD_TESTS=OFF -DVARDO_BENCH=ON > "$work/cmake.log" 2>&1 ||
  { cat "$work/cmake.log"; exit 1; }
cmake --build "$build" --target bench_memmap -j2 > "$work/build.log" 2>&1 || { tail -30 "$work/build.log"; exit 1; }

QT_QPA_PLATFORM=offscreen "$build/bench/bench_memmap" --benchmark_repetitions="$repetitions" \
  --benchmark_report_aggregates_only=true | tee "$work/out.txt"
awk '$1 == "ChangeToWindowPicture_median" {
       verdict = ($2 + 0 < 50) ? "under 50 ms" : "NOT under 50 ms"
       printf "map window, 16 MiB random image: median %s ms (%s)\n", $2, verdict
       found = 1
     }
     END { if (!found) { print "bench: no result for ChangeToWindowPicture" > "/dev/stderr"; exit 1 } }' "$work/out.txt"
