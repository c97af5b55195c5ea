// SPDX-License-Identifier: GPL-3.0-or-later
#include "BoardLoop.h"

#include "Events.h"
#include "Options.h"
#include "Report.h"

#include "link/ComRt.h"
#include "protocol/progrout.h"
#include "settings/CoTypVar.h"
#include "ui/Clock.h"

#include <csignal>
#include <cstdio>

namespace vardo::cli {

namespace {

// How often the cable is asked whether a board is on it.
constexpr int64_t kBoardPollMs = 200;

volatile std::sig_atomic_t stopLoop = 0;
extern "C" void onStopLoop(int) { stopLoop = 1; }

// SIGINT and SIGTERM end the loop after the board in hand, for the lifetime of the object.
class LoopSignals {
 public:
  LoopSignals() {
    stopLoop = 0;
    struct sigaction sa {};
    sa.sa_handler = onStopLoop;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, &previousInt_);
    sigaction(SIGTERM, &sa, &previousTerm_);
  }
  ~LoopSignals() {
    sigaction(SIGINT, &previousInt_, nullptr);
    sigaction(SIGTERM, &previousTerm_, nullptr);
  }
  LoopSignals(const LoopSignals&) = delete;
  LoopSignals& operator=(const LoopSignals&) = delete;

 private:
  struct sigaction previousInt_ {};
  struct sigaction previousTerm_ {};
};

bool boardAnswers() {
  ComRt::OPENCOM(CoTypVar::AKTPORT, CoTypVar::BAUD);
  const bool present = progrout::INITPROGMODE();
  ComRt::CLOSECOM();
  return present;
}

// Waits until the cable is empty, then until a board answers; false when interrupted.
bool waitForNextBoard() {
  std::fprintf(stderr, "%s\n",
               say("take the board off and put the next one on ...",
                   "Platine abnehmen und die naechste anschliessen ...").c_str());
  emitEvent("waiting", Json{{"for", "removal"}});
  while (!stopLoop && boardAnswers()) clock().sleepMs(kBoardPollMs);
  if (stopLoop) return false;
  std::fprintf(stderr, "%s\n",
               say("no board on the cable; waiting for the next one ...",
                   "keine Platine am Kabel; warte auf die naechste ...").c_str());
  emitEvent("waiting", Json{{"for", "board"}});
  while (!stopLoop && !boardAnswers()) clock().sleepMs(kBoardPollMs);
  return !stopLoop;
}

std::string seconds(int64_t ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", double(ms) / 1000.0);
  return text;
}

}  // namespace

bool runBoardLoop(int64_t count, const std::function<BoardOutcome()>& programBoard) {
  LoopSignals signals;
  Json boards = Json::array();
  int64_t passed = 0, failed = 0;
  for (int64_t board = 1; count == 0 || board <= count; ++board) {
    if (board > 1 && !waitForNextBoard()) break;
    emitEvent("board", Json{{"board", board}});
    const BoardOutcome b = programBoard();
    (b.ok ? passed : failed) += 1;
    boards.push_back(Json{{"board", board},
                          {"serial", b.serial.empty() ? Json(nullptr) : Json(b.serial)},
                          {"result", b.ok ? "pass" : "fail"},
                          {"time_ms", b.ms},
                          {"info", b.info}});
    emitEvent("result", boards.back());
    const std::string line = say("board ", "Platine ") + std::to_string(board) + ": " +
                             (b.serial.empty() ? say("no serial number", "keine Seriennummer")
                                               : say("serial ", "Seriennummer ") + b.serial) +
                             ": " + (b.ok ? say("pass", "bestanden") : say("FAIL", "FEHLER")) + ": " + seconds(b.ms);
    addMessage("result", line);
    if (!jsonOutput()) {
      std::printf("%s\n", line.c_str());
      std::fflush(stdout);
    }
    if (stopLoop || b.stop) break;
  }
  const std::string summary = say("boards ", "Platinen ") + std::to_string(passed + failed) +
                              say(": passed ", ": bestanden ") + std::to_string(passed) +
                              say(", failed ", ", fehlgeschlagen ") + std::to_string(failed);
  report().fields["boards"] = boards;
  report().fields["summary"] = Json{{"boards", passed + failed}, {"passed", passed}, {"failed", failed}};
  emitEvent("summary", report().fields["summary"]);
  addMessage("result", summary);
  if (!jsonOutput()) std::printf("%s\n", summary.c_str());
  return failed == 0;
}

}  // namespace vardo::cli
