#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs every fuzz target of BUILD_DIR for SECONDS each, one after the other (one job: the machine is
# shared), and keeps the inputs that reach new code in fuzz/corpus/<target>/. A finding stops the
# run with the target's report and the crashing input in fuzz/findings/.
# Usage: fuzz/run.sh BUILD_DIR SECONDS [TARGET...]; with FUZZ_RUNS=N each target stops after N
# executions instead (at most SECONDS still).
set -euo pipefail
build=$1
seconds=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=($(cd "$here/corpus" && ls))
fi
mkdir -p "$here/findings"
# A small quarantine and no fill of fresh allocations: the readers allocate their 64 KiB buffers at
# every execution, and fresh pages for each would halve the speed.
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:quarantine_size_mb=16:max_malloc_fill_size=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
limit=(-max_total_time="$seconds")
if [ -n "${FUZZ_RUNS:-}" ]; then limit+=(-runs="$FUZZ_RUNS"); fi
for t in "${targets[@]}"; do
  work=$(mktemp -d)
  mkdir -p "$here/corpus/$t"
  echo "== fuzz_$t for ${seconds}s${FUZZ_RUNS:+ or $FUZZ_RUNS runs}"
  # New inputs go to the scratch folder first; the merge below keeps only those with new coverage.
  "$build/fuzz/fuzz_$t" "$work" "$here/corpus/$t" "${limit[@]}" -max_len=4096 \
    -timeout=10 -rss_limit_mb=1024 -print_final_stats=1 -artifact_prefix="$here/findings/$t-" 2>"$work.log" || {
    tail -n 40 "$work.log"
    echo "fuzz_$t: finding, input in $here/findings/" >&2
    exit 1
  }
  grep -E "stat::number_of_executed_units|stat::average_exec_per_sec|^Done" "$work.log" | sed "s/^/  /"
  "$build/fuzz/fuzz_$t" -merge=1 "$here/corpus/$t" "$work" 2>/dev/null >/dev/null
  echo "  corpus: $(ls "$here/corpus/$t" | wc -l) files"
  rm -rf "$work" "$work.log"
done
