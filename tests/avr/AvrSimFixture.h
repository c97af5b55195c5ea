// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// AVR dialog tests against the in-process simulator.
#include "AvrFixture.h"
#include "SimLink.h"

#include "avr/ProgMenuCommands.h"
#include "formats/RWFiles.h"
#include "link/D2XXUnit.h"
#include "link/MemoryBridge.h"

#include <map>
#include <memory>

namespace vardo::test {

class AvrSimTest : public AvrStateTest {
 protected:
  AvrSimTest() {
    D2XXUnit::resetState();
    setSerialPortFactory([l = link] { return std::make_unique<SimPort>(l); });
  }
  ~AvrSimTest() override {
    ComRt::resetState();
    D2XXUnit::resetState();
    setSerialPortFactory(nullptr);
  }

  sim::Simulator& startSim(int processor, int firmwareVersion = 50, bool attached = true,
                           sim::Identity identity = sim::Identity::Vardo) {
    sim::Options o;
    o.processor = processor;
    o.firmwareVersion = firmwareVersion;
    o.targetAttached = attached;
    o.identity = identity;
    simulator = std::make_unique<sim::Simulator>(o);
    link->sim = simulator.get();
    ComRt::CREATECOM();
    return *simulator;
  }

  // A pattern image at `from` .. from+bytes-1, saved as Intel HEX and made the current file of
  // processor `processor`; the buffer is left empty, as a run reloads the file.
  std::string makeImage(int32_t processor, int32_t from, int32_t bytes,
                        const std::string& name = "fw.hex") {
    MemRout::CLEARMEM();
    for (int32_t a = from; a < from + bytes; ++a) MemRout::WRITEBYTE(a, patternByte(a));
    const std::string path = dir.file(name);
    EXPECT_EQ(RWFiles::SAVEFILE(path, RWFiles::INTSTHEX), "");
    MemRout::CLEARMEM();
    CoTypVar::AKTFILENAME = path;
    CoTypVar::FILEFORMAT = RWFiles::INTSTHEX;
    CoTypVar::PROZTYP = processor;
    return path;
  }
  static int patternByte(int32_t a) { return (a * 7 + (a >> 8) * 13 + 1) & 0xFF; }

  // Number of chip bytes in from .. from+bytes-1 that differ from the pattern.
  int chipDifferences(int32_t from, int32_t bytes) const {
    int n = 0;
    for (int32_t a = from; a < from + bytes; ++a) {
      if (simulator->target().flash[size_t(a)] != patternByte(a)) ++n;
    }
    return n;
  }

  std::shared_ptr<SimLinkState> link = std::make_shared<SimLinkState>();
  std::unique_ptr<sim::Simulator> simulator;
  AvrDialogs dialogs;

 private:
  MemoryBridge bridge_;  // no devices: the link always takes the serial port
};

}  // namespace vardo::test
