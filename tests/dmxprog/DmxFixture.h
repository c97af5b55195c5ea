// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Fixture programming against the in-process simulator: a clean process state with a fresh
// program folder, the scripted Ui, virtual time, no USB bridge, a simulated programmer on COM1
// with fixtures on its DMX line, and a record of every byte the program sent.
#include "dmxprog/DmxProgMenuCommand.h"
#include "dmxprog/TFProgOverDMX.h"
#include "formats/RWFiles.h"
#include "settings/CoTypVar.h"
#include "support/SimFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vardo::test {

// The tunnel bytes among the bytes the program sent, in order (0xEE/0xEF and their body), and
// where in `sent` each one started.
struct TunnelStream {
  std::vector<uint8_t> bytes;
  std::vector<size_t> at;
};

inline TunnelStream tunnelStream(const std::vector<uint8_t>& sent) {
  TunnelStream t;
  for (size_t i = 0; i < sent.size(); ++i) {
    const uint8_t b = sent[i];
    if ((b == 0xEE || b == 0xEF) && i + 1 < sent.size()) {
      t.bytes.push_back(uint8_t(((b & 1) << 7) | (sent[i + 1] & 0x7F)));
      t.at.push_back(i);
      ++i;
    } else if (b == 0xE0 || b == 0xEB || b == 0xEC || b == 0xED) {
      ++i;  // DMX address and data bytes carry one argument
    }
  }
  return t;
}

// A binary image of `size` bytes (a pattern that never repeats within a page) with a version-7
// information block at 64 that names processor `proz`, main version `version` and device type
// `deviceType`.
inline std::string fixtureImage(size_t size, int proz, int version, int deviceType) {
  std::string s;
  for (size_t i = 0; i < size; ++i) s.push_back(static_cast<char>((i * 13 + i / 256 + 1) & 0xFF));
  const size_t p = 64;
  const std::string block = std::string("\x00\x00\x05\x07\x04\x04\x03", 7) + char(deviceType) +
                            "\xA5\x55\x07" + char(version) + char(proz) + "\x11\x22\x33" + "FIXTURE" +
                            std::string(1, '\0');
  s.replace(p - 8, block.size(), block);
  return s;
}

class DmxTest : public SimProgrammerTest {
 protected:
  DmxTest() {
    frame.clearStatus = [this] { status = "cleared"; };
    frame.refreshInfo = [this] { ++refreshes; };
    frame.setLanguage = [this] { ++languageSets; };
  }

  // A simulated programmer on COM1 with these fixtures (replaces any earlier one).
  sim::Simulator& startProgrammer(decltype(sim::Options::fixtures) fixtures, sim::Options options = {}) {
    options.fixtures = std::move(fixtures);
    return SimProgrammerTest::startProgrammer(std::move(options));
  }

  // Makes `bytes` the current binary image file and loads it, as opening it would; the processor
  // of the main window is `proz`.
  void useImage(const std::string& bytes, int proz, const std::string& name = "image.bin") {
    dir.write(name, bytes);
    CoTypVar::AKTFILENAME = dir.file(name);
    CoTypVar::FILEFORMAT = RWFiles::BINFILE;
    CoTypVar::PROZTYP = proz;
    ASSERT_EQ(RWFiles::LOADFILE(CoTypVar::AKTFILENAME, CoTypVar::FILEFORMAT), "");
  }

  // The menu command with the start button pressed inside the dialog (and `inside` after it).
  void programOverMenu(std::function<void(TFProgOverDMX&)> before = {}) {
    ui.onShow["TFProgOverDMX"] = [this, before](Window&) {
      if (before) before(dialog);
      dialog.BTNPROGOVDMXCLICK();
      dialog.BTNBEENDENCLICK();
    };
    MI_PROGOVERDMXCLICK(dialog, frame);
  }

  std::vector<uint8_t> tunnel() const { return tunnelStream(tap->sent).bytes; }

  TFProgOverDMX dialog;
  DmxProgMenuFrame frame;
  std::string status;
  int refreshes = 0;
  int languageSets = 0;
};

}  // namespace vardo::test
