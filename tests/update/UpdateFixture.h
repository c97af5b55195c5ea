// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The programmer's firmware update against the in-process simulator: a clean process state with a
// fresh program folder, the scripted Ui, virtual time, no USB bridge, a simulated programmer on
// COM1, a record of every write and a hook that can change or drop answer bytes.
#include "formats/RWFiles.h"
#include "settings/CoTypVar.h"
#include "update/TFVardo2Update.h"
#include "update/UpdateMenuCommand.h"
#include "support/SimFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vardo::test {

inline void resetUpdateProcessState() {
  resetLinkedUnits();
  UVardo2Update::resetState();
}

// A firmware image of `size` bytes (a counting pattern) whose version-7 information block at 64
// names main version `version`.
inline std::vector<uint8_t> firmwareImage(size_t size, int version) {
  std::vector<uint8_t> s(size);
  for (size_t i = 0; i < size; ++i) s[i] = uint8_t((i * 29 + i / 256 + 5) & 0xFF);
  const std::vector<uint8_t> block = {0, 0, 5, 7, 4, 4, 3, 1, 0xA5, 0x55, 0x07, uint8_t(version), 25, 0x11, 0x22, 0x33,
                                      'V', 'A', 'R', 'D', 'O', 0};
  std::copy(block.begin(), block.end(), s.begin() + 56);
  return s;
}

class UpdateTest : public SimProgrammerTest {
 protected:
  UpdateTest() {
    UVardo2Update::resetState();
    frame.setStatus = [this](const std::string& t) { statusHistory.push_back(t); };
    frame.refreshInfo = [this] { ++refreshes; };
    frame.fileNameVisible = [this] { ++fileNameVisibleCalls; };
    // Every wait goes through the clock: count the time the status line stood empty meanwhile.
    clock.onAdvance = [this, last = clock.now](int64_t now) mutable {
      if (lastStatus().find_first_not_of(' ') == std::string::npos) blankStatusWaitMs += now - last;
      last = now;
    };
    startProgrammer();
  }
  ~UpdateTest() override { UVardo2Update::resetState(); }

  // Writes `image` as a standard Intel HEX file `name` in the program folder; the buffer is left
  // empty.
  std::string writeFirmwareFile(const std::string& name, const std::vector<uint8_t>& image) {
    MemRout::CLEARMEM();
    for (size_t i = 0; i < image.size(); ++i) MemRout::WRITEBYTE(int32_t(i), image[i]);
    const std::string path = dir.file(name);
    EXPECT_EQ(RWFiles::SAVEFILE(path, RWFiles::INTSTHEX), "");
    MemRout::CLEARMEM();
    return path;
  }

  // Single-byte writes of `b` (bootloader commands).
  size_t commandsSent(uint8_t b) const {
    return size_t(std::count(tap->writes.begin(), tap->writes.end(), std::vector<uint8_t>{b}));
  }
  size_t wordWrites() const {
    return size_t(std::count_if(tap->writes.begin(), tap->writes.end(), [](const auto& w) {
      return w.size() == 4 && (w[0] == 254 || w[0] == 255);
    }));
  }
  // Drops (or changes to `to`) the answer to the n-th single-byte write of `command`.
  void answerTo(uint8_t command, int n, int to) {
    auto count = std::make_shared<int>(0);
    auto armed = std::make_shared<bool>(false);
    tap->onWrite = [=, prev = tap->onWrite](const std::vector<uint8_t>& w) {
      if (prev) prev(w);
      if (w == std::vector<uint8_t>{command} && ++*count == n) *armed = true;
    };
    tap->filter = [=, prev = tap->filter](int b) {
      if (*armed) {
        *armed = false;
        return to;
      }
      return prev ? prev(b) : b;
    };
  }

  std::string lastStatus() const { return statusHistory.empty() ? std::string() : statusHistory.back(); }

  TFVardo2Update window;
  UpdateMenuFrame frame;
  std::vector<std::string> statusHistory;
  int refreshes = 0;
  int fileNameVisibleCalls = 0;
  int64_t blankStatusWaitMs = 0;
};

}  // namespace vardo::test
