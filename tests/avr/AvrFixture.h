// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Clean process state for the AVR dialog tests: buffer, settings, protocol, link, language, a
// temporary program folder, a fixed date and time, a scripted Ui and a virtual clock.
#include "buffer/MemRout.h"
#include "link/ComRt.h"
#include "protocol/progrout.h"
#include "settings/CoTypVar.h"
#include "settings/CoVarStd.h"
#include "settings/DateTimeText.h"
#include "settings/ProgramFolder.h"
#include "support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace vardo::test {

class AvrStateTest : public ::testing::Test {
 protected:
  AvrStateTest() {
    MemRout::resetState();
    MemRout::INITMEMROUT();
    CoTypVar::resetState();
    CoVarStd::resetState();
    progrout::resetState();
    ComRt::resetState();
    setProgramFolder(dir.path());
    setDateTimeFormats(germanDateTimeFormats());
    std::tm moment{};
    moment.tm_year = 2024 - 1900;
    moment.tm_mon = 2;
    moment.tm_mday = 5;
    moment.tm_hour = 9;
    moment.tm_min = 5;
    moment.tm_sec = 7;
    setDateTimeNow(moment);
    CoTypVar::BLSERNR = 100;
    CoTypVar::BLPGNR = 1;
    CoTypVar::BLBSTVAR = "00000000";
    CoTypVar::AKTPORT = 1;
    CoTypVar::BAUD = 115200;
    CoTypVar::FILEFORMAT = 2;
  }
  ~AvrStateTest() override {
    ComRt::resetState();
    setProgramFolder("");
    setDateTimeFormats(std::nullopt);
    setDateTimeNow(std::nullopt);
  }

  // Writes `bytes` into the buffer from `adr` on.
  static void fill(int32_t adr, const std::vector<int>& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      MemRout::WRITEBYTE(adr + static_cast<int32_t>(i), bytes[i]);
    }
  }
  // The buffer bytes adr .. adr+n-1 as text.
  static std::string bufferText(int32_t adr, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>(MemRout::READBYTE(adr + i));
    return s;
  }

  TempDir dir;
  ScriptedUi scriptedUi;
  VirtualClock virtualClock;
};

}  // namespace vardo::test
