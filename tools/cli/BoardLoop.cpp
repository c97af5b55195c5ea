// SPDX-License-Identifier: GPL-3.0-or-later
#include "BoardLoop.h"

#include "CancelSignal.h"
#include "Events.h"
#include "Options.h"
#include "Report.h"

#include "link/ComRt.h"
#include "production/BoardState.h"
#include "production/Store.h"
#include "protocol/progrout.h"
#include "settings/CoTypVar.h"
#include "ui/Clock.h"

#include <cstdio>

namespace vardo::cli {

namespace {

// How often the cable is asked whether a board is on it.
constexpr int64_t kBoardPollMs = 200;
// How long a loop waits for a board to be taken off before it asks whether it still is on.
constexpr int64_t kStillOnCableMs = 10000;

enum class Cable { Board, Empty, NoProgrammer };

// The programmer's own answer (its synchronisation) and the target's (the programming-mode
// request) tell an outage apart from an empty cable.
Cable askCable() {
  ComRt::OPENCOM(CoTypVar::AKTPORT, CoTypVar::BAUD);
  progrout::PROGRTYP = 0;
  const bool board = progrout::INITPROGMODE();
  const bool programmer = progrout::PROGRTYP == progrout::VARDO;
  ComRt::CLOSECOM();
  if (board) return Cable::Board;
  return programmer ? Cable::Empty : Cable::NoProgrammer;
}

void note(const std::string& en, const std::string& de) {
  const std::string text = say(en, de);
  std::fprintf(stderr, "%s\n", text.c_str());
  addMessage("info", text);
}

bool outputBroken() { return std::ferror(stdout) || std::ferror(stderr); }

class BoardWait {
 public:
  explicit BoardWait(const BoardLoopSetup& setup) : setup_(setup) {}

  // Waits until a board is on the cable that was not there before: the first board may be on
  // it already; any later one counts once the cable was seen without a board. Ends early on a
  // signal, on broken output or when the programmer stays away too long.
  LoopEnd waitForBoard(bool first) {
    // A board this programmer's last loop passed and never saw taken off is not a new board.
    const std::optional<production::BoardOnCable> passedBefore =
        first && !setup_.programPresent && !setup_.device.empty() ? production::boardOnCable(setup_.device)
                                                                  : std::nullopt;
    bool seenGone = first && !passedBefore, toldEmpty = false, toldTakeOff = false, toldStill = false;
    int64_t goneSinceMs = -1, takeOffSinceMs = -1;
    int emptyInARow = 0;
    for (;;) {
      if (loopStopRequested()) return LoopEnd::Signal;
      if (outputBroken()) return LoopEnd::Output;
      const Cable cable = askCable();
      if (cable == Cable::NoProgrammer) {
        emptyInARow = 0;
        const int64_t now = clock().nowMs();
        if (goneSinceMs < 0) {
          goneSinceMs = now;
          if (!ongoing_) ++outages_;
          ongoing_ = true;
          note("programmer not answering on " + setup_.port + "; waiting for it ...",
               "Programmer antwortet nicht auf " + setup_.port + "; warte auf ihn ...");
          emitEvent("programmer_lost");
        } else if (now - goneSinceMs >= setup_.programmerWaitMs) {
          return LoopEnd::NoProgrammer;
        }
      } else {
        ongoing_ = false;
        // Right after a frozen programmer thaws, answers it owed to questions asked meanwhile can
        // make a board look absent or present for a moment: the first answer after an outage
        // only ends it, and an empty cable counts when two answers in a row say so.
        if (goneSinceMs >= 0) {
          goneSinceMs = -1;
          toldEmpty = toldTakeOff = false;  // the state of the cable is told anew
          note("programmer answering again on " + setup_.port, "Programmer antwortet wieder auf " + setup_.port);
          emitEvent("programmer_back");
          clock().sleepMs(kBoardPollMs);
          continue;
        }
        emptyInARow = cable == Cable::Empty ? emptyInARow + 1 : 0;
        if (cable == Cable::Empty) {
          if (emptyInARow >= 2 && !toldEmpty) {
            note(first ? "no board on the cable; waiting for the first one ..."
                       : "no board on the cable; waiting for the next one ...",
                 first ? "keine Platine am Kabel; warte auf die erste ..."
                       : "keine Platine am Kabel; warte auf die naechste ...");
            emitEvent("waiting", Json{{"for", "board"}});
          }
          if (emptyInARow >= 2) {
            if (!toldEmpty && !setup_.device.empty()) production::forgetBoardOnCable(setup_.device);
            seenGone = toldEmpty = true;
          }
        } else if (seenGone) {
          return LoopEnd::Done;
        } else if (!toldTakeOff) {
          if (passedBefore) {
            const std::string serial = passedBefore->serial.empty() ? say("none", "keine") : passedBefore->serial;
            note("board already programmed (serial " + serial + "): take it off and put the next one on ...",
                 "Platine schon programmiert (Seriennummer " + serial + "): abnehmen und die naechste anschliessen ...");
            emitEvent("waiting", Json{{"for", "removal"}, {"already_programmed", true}, {"serial", passedBefore->serial}});
          } else {
            note("take the board off and put the next one on ...", "Platine abnehmen und die naechste anschliessen ...");
            emitEvent("waiting", Json{{"for", "removal"}});
          }
          toldTakeOff = true;
          takeOffSinceMs = clock().nowMs();
        } else if (!toldStill && clock().nowMs() - takeOffSinceMs >= kStillOnCableMs) {
          // A swap quicker than the cable is asked goes unseen: say what the loop waits for.
          note("board still on the cable? The loop waits for it to be taken off (a swap within a moment is not seen).",
               "Platine noch am Kabel? Es wird gewartet, bis sie abgenommen ist (ein Tausch in einem Augenblick wird "
               "nicht bemerkt).");
          emitEvent("waiting", Json{{"for", "removal"}, {"still", true}});
          toldStill = true;
        }
      }
      clock().sleepMs(kBoardPollMs);
    }
  }
  int64_t outages() const { return outages_; }
  // A run broke off because the programmer went away: the same outage as the wait then meets.
  void countOutage() {
    ++outages_;
    ongoing_ = true;
  }

 private:
  const BoardLoopSetup& setup_;
  int64_t outages_ = 0;
  bool ongoing_ = false;
};

}  // namespace

std::string boardLineText(int64_t board, const std::string& serial, bool ok, int64_t ms) {
  return say("board ", "Platine ") + std::to_string(board) + ": " +
         (serial.empty() ? say("no serial number", "keine Seriennummer") : say("serial ", "Seriennummer ") + serial) +
         ": " + (ok ? say("pass", "bestanden") : say("FAIL", "FEHLER")) + ": " + secondsText(ms);
}

std::string boardsSummaryText(int64_t passed, int64_t failed) {
  return say("boards ", "Platinen ") + std::to_string(passed + failed) + say(": passed ", ": bestanden ") +
         std::to_string(passed) + say(", failed ", ", fehlgeschlagen ") + std::to_string(failed);
}

bool programmerAnswers() {
  ComRt::OPENCOM(CoTypVar::AKTPORT, CoTypVar::BAUD);
  const bool ok = progrout::TESTPROGRAMMERREADY() && progrout::PROGRTYP == progrout::VARDO;
  ComRt::CLOSECOM();
  return ok;
}

LoopResult runBoardLoop(const BoardLoopSetup& setup, const std::function<BoardOutcome()>& programBoard) {
  const StopLoopOnSignal signals;
  BoardWait wait(setup);
  Json boards = Json::array();
  int64_t passed = 0, failed = 0;
  LoopResult result;
  for (int64_t board = 1; setup.count == 0 || board <= setup.count; ++board) {
    const LoopEnd waited = wait.waitForBoard(board == 1);
    if (waited != LoopEnd::Done) {
      result.end = waited;
      break;
    }
    emitEvent("board", Json{{"board", board}});
    const BoardOutcome b = programBoard();
    if (b.programmerLost) wait.countOutage();
    if (!setup.device.empty()) {
      if (b.ok) {
        production::keepBoardOnCable(setup.device, {b.serial, b.board, production::utcTimeText()});
      } else {
        production::forgetBoardOnCable(setup.device);
      }
    }
    (b.ok ? passed : failed) += 1;
    boards.push_back(Json{{"board", board},
                          {"serial", b.serial.empty() ? Json(nullptr) : Json(b.serial)},
                          {"result", b.ok ? "pass" : "fail"},
                          {"time_ms", b.ms},
                          {"info", b.info},
                          {"programmer_lost", b.programmerLost}});
    emitEvent("result", boards.back());
    std::string line = boardLineText(board, b.serial, b.ok, b.ms);
    if (b.programmerLost) line += say(": programmer not answering", ": Programmer antwortet nicht");
    addMessage("result", line);
    if (!jsonOutput()) {
      std::printf("%s\n", line.c_str());
      std::fflush(stdout);
    }
    if (b.programmerLost) {
      note("programmer not answering on " + setup.port + "; the board keeps its serial number",
           "Programmer antwortet nicht auf " + setup.port + "; die Platine behaelt ihre Seriennummer");
    }
    if (b.stop) {
      result.end = LoopEnd::Stopped;
      break;
    }
    if (loopStopRequested() || cancelledBySignal()) {
      result.end = LoopEnd::Signal;
      break;
    }
    if (outputBroken()) {
      result.end = LoopEnd::Output;
      break;
    }
  }
  if (result.end == LoopEnd::NoProgrammer) {
    note("programmer not answering on " + setup.port + " for " + secondsText(setup.programmerWaitMs) + "; giving up",
         "Programmer antwortet nicht auf " + setup.port + " seit " + secondsText(setup.programmerWaitMs) + "; Abbruch");
  }
  static const char* const kEnds[] = {"count", "stopped", "signal", "no_programmer", "output"};
  const std::string summary = boardsSummaryText(passed, failed);
  report().fields["boards"] = boards;
  report().fields["summary"] = Json{{"boards", passed + failed},
                                    {"passed", passed},
                                    {"failed", failed},
                                    {"programmer_outages", wait.outages()},
                                    {"end", kEnds[int(result.end)]}};
  emitEvent("summary", report().fields["summary"]);
  addMessage("result", summary);
  if (!jsonOutput()) {
    std::printf("%s\n", summary.c_str());
    std::fflush(stdout);
  }
  result.allPassed = failed == 0;
  return result;
}

}  // namespace vardo::cli
