#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The PostgreSQL store under the load of a line (by hand, not part of `make test`): a server of
# its own on a Unix socket in a temporary folder (initdb; settings as installed, fsync on), then
# bench_store (bench/StoreBench.cpp, Release build in build/bench): CLIENTS processes, one
# connection each as a station has, each taking BOARDS boards through begin() (serial number and
# started row, one transaction) and finish() (the result row); then one client alone.
#
#   bench/store.sh                  # 16 clients x 500 boards
#   CLIENTS=8 BOARDS=2000 bench/store.sh
#
# Target: at least 2000 reservations with their rows per second with 16 clients; the store adds
# at most 20 ms to a board (begin + finish).
set -euo pipefail

CLIENTS=${CLIENTS:-16}
BOARDS=${BOARDS:-500}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build/bench}
pgbin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
[[ -x $pgbin/initdb ]] || { echo "bench: no PostgreSQL server under /usr/lib/postgresql (package postgresql)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/vardo-bench-store.XXXXXX")
chmod 755 "$work"
pg=$work/pg
mkdir "$pg"
# The server refuses to run as root: as user 65534 then.
as_server() { if [[ $(id -u) == 0 ]]; then setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; else "$@"; fi; }
[[ $(id -u) == 0 ]] && chown 65534:65534 "$pg"
cleanup() {
  as_server "$pgbin/pg_ctl" -D "$pg/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

echo "== building bench_store (Release, $build)"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVARDO_BUILD_TESTS=OFF -DVARDO_BENCH=ON >"$work/cmake.log" 2>&1 ||
  { cat "$work/cmake.log"; exit 1; }
cmake --build "$build" --target bench_store -j2 >"$work/build.log" 2>&1 || { tail -30 "$work/build.log"; exit 1; }

echo "== server $("$pgbin/postgres" --version) in $pg"
(cd "$pg" && as_server "$pgbin/initdb" -D "$pg/data" -U postgres -A trust -E UTF8 --no-locale >"$work/initdb.log" 2>&1) ||
  { cat "$work/initdb.log"; exit 1; }
printf "listen_addresses = ''\nunix_socket_directories = '%s'\nmax_connections = %d\n%s\n" "$pg" $((CLIENTS + 20)) \
  "${PGSETTINGS:-}" >>"$pg/data/postgresql.conf"
(cd "$pg" && as_server "$pgbin/pg_ctl" -D "$pg/data" -l "$pg/server.log" -w start >/dev/null) ||
  { cat "$pg/server.log"; exit 1; }

"$build/bench/bench_store" "host=$pg user=postgres dbname=postgres" "$CLIENTS" "$BOARDS" | tee "$work/out.txt"
awk -v clients="$CLIENTS" '
  / per second$/ { rate = $(NF - 6) + 0 }
  /1 client:/ { gsub(/,/, ""); alone = $(NF - 1) + 0 }
  END {
    printf "reservations per second: %d (%s 2000)\n", rate, (rate >= 2000 ? "at least" : "NOT at least")
    printf "store time per board alone, p99: %.2f ms (%s 20 ms)\n", alone, (alone <= 20 ? "at most" : "NOT at most")
  }' "$work/out.txt"
