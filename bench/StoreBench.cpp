// SPDX-License-Identifier: GPL-3.0-or-later
// The PostgreSQL store under load (run by bench/store.sh): CLIENTS processes, each with its own
// connection as a station has, take BOARDS boards each through begin() (the number and the
// started row, one transaction) and finish() (the result row) as fast as they can. Prints the
// boards per second of them all and the time the store adds to one board (begin + finish), alone
// and under the load.
//
//   bench_store CONNINFO CLIENTS BOARDS
#include "production/PgStore.h"
#include "production/Record.h"
#include "settings/ProgramFolder.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace vardo::production;
using Clock = std::chrono::steady_clock;

// begin + finish of `boards` boards; the milliseconds each took, empty after a failure.
std::vector<double> runBoards(Store& store, int station, int boards) {
  std::vector<double> ms;
  for (int i = 0; i < boards; ++i) {
    BoardStart s;
    s.board = newBoardId();
    s.station = station;
    s.port = "COM" + std::to_string(station);
    s.host = "bench";
    s.image = "bench.hex";
    s.imageSha256 = std::string(64, '0');
    s.time = utcTimeText();
    s.serialArea = true;
    const auto t0 = Clock::now();
    std::optional<int32_t> number;
    bool unreachable = false;
    std::string why = store.begin(s, number, unreachable);
    BoardEnd e;
    e.board = s.board;
    e.result = "pass";
    e.number = number;
    e.entry = {{"board", s.board}, {"result", "pass"}, {"serial", serialText(station, number.value_or(0))},
               {"time", s.time}};
    if (why.empty()) why = store.finish(e);
    if (!why.empty()) {
      std::fprintf(stderr, "bench_store: %s\n", why.c_str());
      return {};
    }
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  return ms;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: bench_store CONNINFO CLIENTS BOARDS\n");
    return 2;
  }
  const std::string conninfo = argv[1];
  const int clients = std::atoi(argv[2]), boards = std::atoi(argv[3]);
  char folder[] = "/tmp/vardo-bench-store-XXXXXX";
  if (!::mkdtemp(folder)) return 1;
  vardo::setProgramFolder(folder);  // the spool of the stores, should the server fail
  int found = 0;
  if (const std::string why = initPgStore(conninfo, found); !why.empty()) {
    std::fprintf(stderr, "bench_store: %s\n", why.c_str());
    return 1;
  }

  // Alone: one station, nothing else on the server.
  auto alone = makePgStore(conninfo, "bench", "");
  runBoards(*alone, 99, 50);  // connection, prepared statements, the pool's row
  const std::vector<double> single = runBoards(*alone, 99, boards);
  if (single.empty()) return 1;
  alone.reset();

  // Under load: every client connected before the first starts.
  int ready[2], go[2];
  if (::pipe(ready) != 0 || ::pipe(go) != 0) return 1;
  std::vector<pid_t> pids;
  for (int c = 0; c < clients; ++c) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(go[1]);
      auto store = makePgStore(conninfo, "bench", "");
      runBoards(*store, c + 1, 5);
      char byte = 1, wait;
      if (::write(ready[1], &byte, 1) != 1 || ::read(go[0], &wait, 1) != 0) ::_exit(1);
      const std::vector<double> ms = runBoards(*store, c + 1, boards);
      {
        std::ofstream out(std::string(folder) + "/client-" + std::to_string(c));
        for (double m : ms) out << m << "\n";
      }
      ::_exit(ms.empty() ? 1 : 0);
    }
    pids.push_back(pid);
  }
  for (int c = 0; c < clients; ++c) {
    char byte;
    if (::read(ready[0], &byte, 1) != 1) return 1;
  }
  const auto t0 = Clock::now();
  ::close(go[1]);
  bool ok = true;
  for (pid_t pid : pids) {
    int status = 0;
    ok = ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 && ok;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  if (!ok) return 1;
  std::vector<double> loaded;
  for (int c = 0; c < clients; ++c) {
    std::ifstream in(std::string(folder) + "/client-" + std::to_string(c));
    for (double m; in >> m;) loaded.push_back(m);
    std::remove((std::string(folder) + "/client-" + std::to_string(c)).c_str());
  }
  ::rmdir(folder);
  const double total = static_cast<double>(clients) * boards;
  std::printf("%d clients x %d boards: %.0f boards in %.2f s: %.0f reservations with their rows per second\n",
              clients, boards, total, seconds, total / seconds);
  std::printf("store time per board (begin + finish), 1 client: median %.2f ms, p99 %.2f ms\n",
              percentile(single, 0.5), percentile(single, 0.99));
  std::printf("store time per board (begin + finish), %d clients: median %.2f ms, p99 %.2f ms\n", clients,
              percentile(loaded, 0.5), percentile(loaded, 0.99));
  return 0;
}
