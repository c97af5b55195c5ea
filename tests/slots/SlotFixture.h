// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Slot commands against the in-process simulator: a clean process state with a fresh program
// folder, the scripted Ui, virtual time, no USB bridge, the main window with the slot commands
// wired into its menu, and a tap on the link that can silence or change chosen answers.
#include "app/TFMain.h"
#include "formats/RWFiles.h"
#include "protocol/progrout.h"
#include "settings/CoTypVar.h"
#include "slots/SlotCommands.h"
#include "slots/SlotImage.h"
#include "slots/TFFlashSave.h"
#include "support/SimFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vardo::test {

// The slot commands bound to the main window.
inline SlotMenuFrame slotFrameFor(TFMain& m) {
  SlotMenuFrame f;
  f.setStatus = [&m](const std::string& t) { m.StatusMsg.text = t; };
  f.status = [&m] { return m.StatusMsg.text; };
  f.refreshInfo = [&m] { m.REFRESHINFO(); };
  f.lkorr = [&m](const std::string& s) { return m.LKORR(s); };
  f.loadFileList = [&m] { return m.LOADFILELIST(); };
  f.fileNameVisible = [&m] { m.FILENAMEVISIBLE(); };
  f.connectionCheck = [&m] { m.VERBINDUNGPRFEN1CLICK(); };
  return f;
}

// The menu entry of slot n.
inline std::string slotEntry(int n) { return "AVRDatenfrTaste" + std::to_string(n) + "bertragen"; }

// A binary image of `size` bytes (a counting pattern) with a version-7 information block at
// 32 that names processor `proz`, main version `version`, device type 9 and the title `title`.
inline std::string imageWithInfoBlock(size_t size, int proz, int version, const std::string& title) {
  std::string s;
  for (size_t i = 0; i < size; ++i) s.push_back(static_cast<char>((i * 7 + 3) & 0xFF));
  const size_t p = 32;
  // P-8 .. P-1: reserved, erase time 5 s, page time 7 ms, page length 4, baud code 4, minor 3,
  // device type 9.
  const std::string block = std::string("\x00\x00\x05\x07\x04\x04\x03\x09", 8) + "\xA5\x55\x07" +
                            std::string(1, char(version)) + std::string(1, char(proz)) + "\x11\x22\x33" +
                            title + std::string(1, '\0');
  s.replace(p - 8, block.size(), block);
  return s;
}

class SlotTest : public SimProgrammerTest {
 protected:
  SlotTest() {
    FlSave::resetState();
    tap->filterOnce = true;
    startProgrammer();
    for (auto& [name, handler] : slotMenuHandlers(dialog, frame)) main.menu.at(name).handler = handler;
  }
  ~SlotTest() override { FlSave::resetState(); }

  // Makes `bytes` the current binary image file and loads it, as opening it would; then the
  // connection check of the main window's activation (which reports flash code and slot count).
  std::string useImage(const std::string& bytes, const std::string& name = "image.bin") {
    dir.write(name, bytes);
    CoTypVar::AKTFILENAME = dir.file(name);
    CoTypVar::FILEFORMAT = RWFiles::BINFILE;
    EXPECT_EQ(RWFiles::LOADFILE(CoTypVar::AKTFILENAME, CoTypVar::FILEFORMAT), "");
    connectionCheck();
    return CoTypVar::AKTFILENAME;
  }

  void connectionCheck() {
    ComRt::OPENCOM(CoTypVar::AKTPORT, CoTypVar::BAUD);
    progrout::TESTPROGRAMMERREADY();
    ComRt::CLOSECOM();
  }

  // What the slot holds from its first byte on, `n` bytes.
  std::vector<uint8_t> slotBytes(int slot, size_t n) {
    auto& st = programmer->storage();
    std::vector<uint8_t> out;
    for (size_t i = 0; i < n; ++i) out.push_back(st.at(st.slotBase(slot - 1) + int64_t(i)));
    return out;
  }

  // Every 0xE7 block frame the program sent.
  std::vector<std::vector<uint8_t>> blockFrames() const {
    std::vector<std::vector<uint8_t>> out;
    for (const auto& w : tap->writes) {
      if (w.size() == 33 && w[0] == 0xE7) out.push_back(w);
    }
    return out;
  }

  std::string logText() const {
    return std::filesystem::exists(dir.file("LogW.TXT")) ? dir.read("LogW.TXT") : std::string();
  }

  TFMain main;
  TFFlashSave dialog;
  SlotMenuFrame frame = slotFrameFor(main);
};

}  // namespace vardo::test
