// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window on clean process state: a fresh program folder that is also the working
// folder, the scripted Ui, virtual time, a USB bridge without devices, and (on demand) the
// in-process simulator on COM1.
#include "app/TFMain.h"
#include "buffer/MemRout.h"
#include "link/ComRt.h"
#include "link/D2XXUnit.h"
#include "link/MemoryBridge.h"
#include "link/SerialPort.h"
#include "protocol/progrout.h"
#include "settings/CoTypVar.h"
#include "settings/CoVarStd.h"
#include "settings/ProgramFolder.h"
#include "SimSerialPort.h"
#include "Simulator.h"
#include "support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace vardo::test {

inline void resetProcessState() {
  CoTypVar::resetState();
  CoVarStd::resetState();
  MemRout::resetState();
  ComRt::resetState();
  D2XXUnit::resetState();
  progrout::resetState();
}

class MainWindowTest : public ::testing::Test {
 protected:
  MainWindowTest() : oldCwd_(std::filesystem::current_path()) {
    resetProcessState();
    setProgramFolder(dir.path());
    std::filesystem::current_path(dir.path());
    // A serial port that reaches nothing until a test starts the simulator.
    setSerialPortFactory([this] { return std::make_unique<sim::SimSerialPort>(silent_, "none"); });
  }
  ~MainWindowTest() override {
    ComRt::resetState();
    setSerialPortFactory(nullptr);
    std::filesystem::current_path(oldCwd_);
    setProgramFolder("");
    resetProcessState();
  }

  // Starts a simulated programmer on COM1 (replaces any earlier one).
  sim::Simulator& startProgrammer(sim::Options options = {}) {
    programmer = std::make_unique<sim::Simulator>(options);
    sim::installSimSerialPort(*programmer, "COM1");
    return *programmer;
  }

  // Writes `bytes` as a file in the program folder and returns its path.
  std::string imageFile(const std::string& name, const std::string& bytes) {
    dir.write(name, bytes);
    return dir.file(name);
  }

  void createMarkerFile() { dir.write(TFMain::kExtendedMenuMarker, ""); }

  TempDir dir;
  ScriptedUi ui;
  VirtualClock clock;
  MemoryBridge bridge;  // no devices: the link takes the serial port
  std::unique_ptr<sim::Simulator> programmer;
  TFMain main;

 private:
  std::filesystem::path oldCwd_;
  sim::Simulator silent_;
};

// `n` bytes counting up from `first`, as a binary image.
inline std::string countingBytes(size_t n, int first = 0) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s.push_back(static_cast<char>((first + i) & 0x7F));
  return s;
}

// A binary image of `size` bytes holding a version-7 information block that names processor
// `proz` with the given fuses and the title `title`.
inline std::string imageWithInfoBlock(size_t size, int proz, int fl, int fh, int fe,
                                      const std::string& title) {
  std::string s = countingBytes(size);
  const size_t p = 32;
  const std::string block = std::string("\x00\x00\x01\x01\x02\x00\x05\x07", 8) + "\xA5\x55\x07" +
                            std::string(1, '\x02') + std::string(1, char(proz)) +
                            std::string(1, char(fl)) + std::string(1, char(fh)) +
                            std::string(1, char(fe)) + title + std::string(1, '\0');
  s.replace(p - 8, block.size(), block);
  return s;
}

}  // namespace vardo::test
