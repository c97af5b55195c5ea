// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The supervisor of a gang of programmers: several board loops on one PC, one per bay (one
// programmer port). Every bay is a `vardo-cli program --repeat` of its own, started from the
// vardo-cli program file in a process group of its own, that reports what it does as an event
// stream (one JSON line per event, on a pipe at its file descriptor 3) and its messages on
// stderr (another pipe). The supervisor reads both without blocking, keeps each bay's state
// (counts, board in hand, serial number, step, what it waits for, last result, how it ended),
// reaps the bays that end, and passes stop requests on: the first interrupt asks every bay to
// stop after its board in hand, the second cancels the boards in hand at their next safe point.
// vardo-cli gang and the desktop program's production window both drive it: the command from
// its own poll loop, the window from its timer (pump with timeout 0).
#include <nlohmann/json.hpp>

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vardo::production {

// What a bay does while no board is in hand (the last such event it reported).
enum class BayActivity {
  Starting,           // nothing reported yet, or a board just ended
  FirstBoard,         // the programmer answered; waiting for the first board
  NextBoard,          // the cable is empty: waiting for the next board
  Removal,            // the board is to be taken off
  AlreadyProgrammed,  // a board passed before is on the cable (activitySerial names it)
  StillOn,            // the board is still on the cable after a while
  StoreLost,          // the store does not answer (storeReason)
  StoreBack,          // the store answers again
  ProgrammerLost,     // the programmer does not answer
  ProgrammerBack,     // the programmer answers again
  LoopEnded,          // the loop reported its summary
};

struct BayResult {
  int64_t board = 0;
  std::string serial;
  bool passed = false;
  int64_t timeMs = 0;
  std::string info;
};

struct Bay {
  int number = 0;  // 1, 2, ... in the order the bays were given
  std::string port;
  std::optional<int32_t> station;
  std::string device;  // the device the port names (the loop's "ready" event says it too)

  int64_t passed = 0, failed = 0, board = 0;
  bool inHand = false;
  std::string serial, step;
  std::string previousStep;  // the step before the last step event
  int percent = -1;
  BayActivity activity = BayActivity::Starting;
  std::string activitySerial;  // the serial number of an AlreadyProgrammed board
  std::string storeReason;     // why the store did not answer
  std::optional<BayResult> last;
  std::vector<std::string> messages;  // the "vardo-cli: ..." lines of its stderr
  bool summary = false;

  pid_t pid = -1;
  bool reaped = false;
  int exitCode = -1;  // -1: ended by a signal (or not ended yet)
  int signal = 0;
  bool announced = false;  // its end was passed to the listener

  int eventFd = -1, errFd = -1;
  std::string eventBuffer, errBuffer;

  bool running() const { return !reaped || eventFd >= 0 || errFd >= 0; }
};

class GangSupervisor {
 public:
  using Json = nlohmann::ordered_json;

  // Told what happens, after the bay's state took it in.
  class Listener {
   public:
    virtual ~Listener() = default;
    virtual void bayStarted(Bay& bay) { (void)bay; }
    virtual void bayEvent(Bay& bay, const Json& event) { (void)bay, (void)event; }
    // A "vardo-cli: ..." line of the bay's stderr (other lines are not passed on).
    virtual void bayMessage(Bay& bay, const std::string& line) { (void)bay, (void)line; }
    // The bay's loop ended and every line of it was read.
    virtual void bayEnded(Bay& bay) { (void)bay; }
  };

  // `program`: the vardo-cli program file the bays run.
  GangSupervisor(std::string program, std::vector<Bay> bays);
  // Bays still running are asked to stop after their board in hand; the pipes are closed.
  ~GangSupervisor();
  GangSupervisor(const GangSupervisor&) = delete;
  GangSupervisor& operator=(const GangSupervisor&) = delete;

  void setListener(Listener* listener) { listener_ = listener; }
  // "NAME=value" entries the bays' environment gets on top of ours (set before start).
  void setEnvironment(std::vector<std::string> entries) { environment_ = std::move(entries); }

  // Starts every bay's loop: `commonArgs` (from "program" on), then --port PORT --events 3 and
  // --station N when the bay has one. A bay that cannot be started ends at once (exit code 127,
  // the reason among its messages).
  void start(const std::vector<std::string>& commonArgs);

  // Reads what the bays wrote, passes it on and reaps the bays that ended. Waits up to
  // `timeoutMs` for something to read (0: only looks), also for `wakeFd` when it is not -1;
  // `afterWait` (when set) runs right after the wait and again after the reading.
  void pump(int timeoutMs, int wakeFd = -1, void (*afterWait)(void*) = nullptr, void* context = nullptr);

  // True while a bay has not ended (or not all of its output was read).
  bool running() const;
  // The pipes still open, for an event loop that pumps when one of them can be read.
  std::vector<int> openPipes() const;

  // SIGINT to every bay that runs: the first asks each to stop after its board in hand, the
  // second cancels the boards in hand at their next safe point.
  void interrupt();
  int interrupts() const { return interrupts_; }
  // Stops every bay now: a first interrupt if none was sent yet, and the second one once the
  // bays took the first (pumping goes on meanwhile; signals sent together would merge).
  void cancelNow();

  std::vector<Bay>& bays() { return bays_; }
  const std::vector<Bay>& bays() const { return bays_; }

  // Takes one event line of a bay into its state (without the listener).
  static void applyEvent(Bay& bay, const Json& event);

 private:
  bool startBay(Bay& bay, const std::vector<std::string>& args);
  void readFrom(Bay& bay, int& fd, std::string& buffer, bool events);
  void reap(Bay& bay);

  std::string program_;
  std::vector<std::string> environment_;
  std::vector<Bay> bays_;
  Listener* listener_ = nullptr;
  int interrupts_ = 0;
  int64_t secondDueMs_ = -1;  // when the second interrupt of cancelNow is sent
};

}  // namespace vardo::production
