// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Base of the format tests: a fresh image buffer, English messages and a temporary folder for
// every test, and small helpers to put bytes into the buffer and read them back.
#include "buffer/MemRout.h"
#include "settings/CoVarStd.h"
#include "support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace vardo::RWFiles {

class ImageBufferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MemRout::resetState();
    MemRout::INITMEMROUT();
    CoVarStd::resetState();
    CoVarStd::LANGUAGE = CoVarStd::ENGLISH;
  }
  void TearDown() override {
    MemRout::resetState();
    CoVarStd::resetState();
  }
  static void put(int32_t adr, const std::vector<int>& bytes) {
    for (int b : bytes) MemRout::WRITEBYTE(adr++, b);
  }
  static std::vector<int> bytesAt(int32_t adr, int n) {
    std::vector<int> out;
    for (int i = 0; i < n; ++i) out.push_back(MemRout::READBYTE(adr + i));
    return out;
  }
  // The whole image range, MEMSTARTADR .. MEMSTOPADR.
  static std::vector<int> image() {
    std::vector<int> out;
    for (int32_t a = MemRout::MEMSTARTADR; a <= MemRout::MEMSTOPADR; ++a) out.push_back(MemRout::READBYTE(a));
    return out;
  }
  static bool bufferEmpty() { return MemRout::MEMSTARTADR > MemRout::MEMSTOPADR; }

  test::TempDir dir;
};

}  // namespace vardo::RWFiles
