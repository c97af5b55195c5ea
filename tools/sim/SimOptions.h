// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a simulated programmer is built from: the programmer's own identity, the target on its
// programming cable, the fixtures on its DMX line, the faults of its link and its timing.
#include <cstdint>
#include <string>
#include <vector>

namespace vardo::sim {

// What the programmer answers to the identify command 0xC1.
enum class Identity { Vardo, OtherModel, Silent };

// One fixture on the DMX line: device type (the GTYPNR its firmware carries), processor code
// (flash and page size from the catalogue) and the version of its installed firmware.
struct FixtureSpec {
  int deviceType = 1;
  int processor = 20;
  int version = 1;
};

struct FaultSpec {
  double dropProbability = 0;     // each answer byte is lost with this probability
  double corruptProbability = 0;  // each answer byte is changed with this probability
  int delayMs = 0;                // every answer byte comes this much later
  int64_t silentAfter = -1;       // after this many received bytes the programmer answers nothing
  uint64_t seed = 1;
  double dropInProbability = 0;     // each byte from the PC is lost with this probability
  double corruptInProbability = 0;  // each byte from the PC is changed with this probability
};

struct Options {
  int processor = 25;  // ATMEGA128
  int firmwareVersion = 50;
  int bootloaderVersion = 3;
  int flashCode = 40;  // 38: 128 KiB sectors, 40: 512 KiB sectors
  int slotCount = 16;  // 4 or 16
  Identity identity = Identity::Vardo;
  bool startInBootloader = false;
  bool targetAttached = true;
  // The board (1 = the one attached at start, then one more at each swap that puts one in) whose
  // flash keeps bit 0 of every byte set, so that its verify fails; 0: none.
  int faultyBoard = 0;
  // The flash byte of the first board that the chip erase does not set to 0xFF; -1: none.
  int64_t weakEraseCell = -1;
  std::vector<FixtureSpec> fixtures;
  // Wire time at 115200 baud 8N2 and the device's busy times; without it answers come at once.
  bool pace = false;
  FaultSpec faults;
};

// The command line of vardo-sim.
struct CommandLine {
  Options options;
  std::string linkPath;
  std::string logFile;
  std::string stateDir;
  bool help = false;
  bool processorGiven = false;
  bool fixturesGiven = false;
};

// Parses argv[1..]; false with a message in `error` for an unknown option or a bad value.
bool parseCommandLine(const std::vector<std::string>& args, CommandLine& out, std::string& error);
std::string usageText();

}  // namespace vardo::sim
