// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// TFProduction: the production window, one window at a station of the line for several
// programmers at once. The operator chooses the image file (its SHA-256 shown, a released one
// insisted on when given), the bays (programmer ports, each with its station number), the store
// (the program folder with its record file, or a PostgreSQL store by its conninfo), the pool and
// the operator's name, and starts: every bay runs as a `vardo-cli program --repeat` board loop
// under the gang supervisor, with the child arguments `vardo-cli gang` builds for the same
// choices, so the record is written exactly as from the command line. A tile per bay says from
// across the room what the board in it did and what to do next; a line for the station gives
// boards per hour, the yield, the serial numbers used and the state of the store. "Stop after
// the boards in hand" and "cancel now" (asked first) stop the bays; closing the window while
// bays run asks as cancel does. The view pumps the supervisor from its timer (TICK).
#include "production/GangSupervisor.h"
#include "production/ProductionChoices.h"
#include "production/StoreFile.h"
#include "ui/Colour.h"
#include "ui/Ui.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vardo {

class TFProduction : public Window {
 public:
  const char* windowName() const override { return "TFProduction"; }

  // How a tile looks: its colour, and a symbol that reads without colour.
  enum class Look { Idle, Busy, Passed, Failed, Attention, Ended };

  struct PortRow {
    std::string port;     // COMn or a device path, as vardo-cli takes it
    std::string device;   // where it leads now ("" when nowhere)
    bool checked = false;
    std::string station;  // 1..99, or empty for the program folder's station
  };

  struct Tile {
    std::string title;   // "COM3  #7"
    std::string symbol;  // ✔ passed, ✖ failed, ▶ programming, ◷ waiting, ⚠ attention, ■ ended
    std::string state;   // the large text: "PASSED 07000041", "programming 40 %", ...
    std::string detail;  // the step, the cause of a failure, what to do next
    std::string counts;  // "passed 3  failed 1"
    Look look = Look::Idle;
    int percent = -1;
  };

  // ---- Fixed captions (German until SETLANGUAGE) -----------------------------------------------
  std::string caption, LImage, BtnImage, LSha, LExpect, LPorts, LPortHead, LStationHead, LAddPort, BtnAddPort,
      BtnRescan, LStore, LStoreHint, LRecord, LPool, LOperator, LBoards, BtnStart, BtnStop, BtnCancel, BtnClose;

  // ---- The choices -------------------------------------------------------------------------------
  std::string EImage;         // the image file
  std::string LShaValue;      // its SHA-256, or why there is none
  std::string EExpect;        // the released SHA-256 to insist on, or empty
  std::vector<PortRow> ports;
  std::string EAddPort;       // a device path to add to the ports
  std::string EStore;         // PostgreSQL conninfo; empty: the program folder
  std::string ERecord;        // the program folder's record file (relative: in the program folder)
  std::string EPool = "default";
  std::string EOperator;
  int32_t boardsPerBay = 0;   // 0: until stopped

  // ---- While it runs -----------------------------------------------------------------------------
  std::vector<Tile> tiles;
  std::string LStation;  // boards per hour, yield, serial numbers, store
  std::string LStatus;   // running / stopping / cancelling / the end's summary
  bool choicesEnabled = true;
  bool startEnabled = true;
  bool stopEnabled = false;
  bool cancelEnabled = false;

  // The vardo-cli program file the bays run (next to the desktop program's own file).
  std::string cliProgram;
  // Told of every event of a bay once the bay's state took it in (benchmarks play the operator).
  std::function<void(const production::Bay& bay, const std::string& event)> onBayEvent;

  TFProduction();
  ~TFProduction() override;

  // German captions for 1, English for 2; any other value changes nothing.
  void SETLANGUAGE(int32_t L);
  // The window opens: the last choices and the ports present.
  void FORMSHOW();
  // The ports: those of the port map, the serial devices present, the ones chosen before.
  void BTNRESCANCLICK();
  void BTNADDPORTCLICK();
  void BTNIMAGECLICK();
  // The image file's name changed: its hash is shown again.
  void EIMAGECHANGE();
  void BTNSTARTCLICK();
  void BTNSTOPCLICK();
  void BTNCANCELCLICK();
  // The window is to close: true when it may (asks while bays run and cancels them then).
  bool FORMCLOSEQUERY();
  void BTNCLOSECLICK();
  // Reads what the bays reported (never waits); true when the tiles or the station line changed.
  // The view calls it from its timer and whenever a bay's pipe can be read.
  bool TICK();
  // The bays' pipes that are open now.
  std::vector<int> pipes() const;

  bool running() const { return supervisor_ && supervisor_->running(); }
  // The arguments every bay runs with before its own --port, --events and --station.
  std::vector<std::string> childArgs() const;
  const production::GangSupervisor* supervisor() const { return supervisor_.get(); }

 private:
  bool english() const;
  std::string say(const char* en, const char* de) const;
  std::string refusalToStart(std::vector<production::Bay>& bays) const;
  production::ProductionChoices choices() const;
  void takeChoices(const production::ProductionChoices& c);
  void addPort(const std::string& port, const std::string& station, bool checked);
  void followState();
  Tile tileOf(const production::Bay& bay) const;
  std::string stationLine() const;
  void finishRun();

  class Follower;
  int32_t language_ = 1;
  std::unique_ptr<Follower> follower_;
  std::unique_ptr<production::GangSupervisor> supervisor_;
  int64_t startedMs_ = 0, endedMs_ = -1;
  std::string conninfoInUse_;
  std::string storeTrouble_;  // the reason of a store that does not answer, while it does not
  std::string lowestSerial_, highestSerial_;
  bool finished_ = false;
  uint64_t generation_ = 0, shownGeneration_ = 0;
  int64_t shownSecond_ = -1;
};

// The main window's production entry: shows the window beside the main window.
void MI_PRODUCTIONCLICK(TFProduction& window);

// The vardo-cli program file next to the running program (build tree: its place there), or "".
std::string findCliProgram();

}  // namespace vardo
