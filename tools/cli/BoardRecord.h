// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A board of `program` in the production record and the store: its start before any device
// command (the serial number and the started entry) and its result entry after the run.
#include "StoreArg.h"

#include "production/Store.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vardo {
class TProgAvr;
}

namespace vardo::cli {

// What program adds to each board besides the run itself.
struct BoardOptions {
  StoreChoice store;                        // --store, --pool, --record
  std::optional<std::string> operatorName;  // --operator NAME
  std::optional<std::string> expectSha256;  // --expect-sha256 HEX, lower case
  int64_t storeWaitMs = 0;                  // how long a board waits for a store that does not answer
  // The board started ahead of the run (the first one: the plan names its number).
  std::optional<production::BoardStart> started;
  std::optional<int32_t> startedNumber;
};

// One programming run of the dialog; the result line of the board.
struct BoardResult {
  bool ok = false;
  std::string serial;
  int64_t ms = 0;
  std::string info;
  bool stop = false;  // no further board can be programmed (nothing reached the device)
  std::string board;  // its id in the record
};

// A device path as the board state keeps it: absolute, links not followed (a link that names
// one programmer, as /dev/serial/by-id/... does, stays that programmer's).
std::string absoluteDevicePath(const std::string& device);

// Starts a board on the port `portName` with the image `image` before any device command: its
// serial number (outstanding for the run) and its started entry. Nothing when a board is started
// already. Empty on success, else why the board must not be touched.
std::string startBoard(const std::string& portName, const std::string& image, BoardOptions& o,
                       const std::optional<std::string>& imageSha);

// The result entry of the started board (or of a board refused before it could start, when `b`
// names one). Empty when it is kept, else why not.
std::string finishBoard(const std::string& portName, const std::string& image, const TProgAvr& dlg, BoardOptions& o,
                        const BoardResult& b, const std::optional<std::string>& imageSha);

}  // namespace vardo::cli
