// SPDX-License-Identifier: GPL-3.0-or-later
// A bay's row of the gang's live view on a terminal of 80 and of 132 columns (the view leaves the
// last column free): the port, station, counts, serial number, step and percentage always fit;
// the last result, the board's number and the device a relative port reached join as far as the
// width has room.
#include "GangRow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vardo::cli {
namespace {

BayRowText programming() {
  BayRowText r;
  r.port = "/dev/ttyUSB0";
  r.station = "#12";
  r.counts = "passed 123 failed 4";
  r.board = "board 128";
  r.serial = "12000167";
  r.activity = "Program is running ...";
  r.percent = "68 %";
  r.last = "last: board 127: serial 12000166: pass: 2.3 s";
  return r;
}

// A relative port; beside /dev/ttyUSB0 it is padded to 12 columns.
BayRowText relative(const std::string& activity, const std::string& last) {
  BayRowText r;
  r.port = "./bay1";
  r.device = "/srv/line/bay1";
  r.station = "#3";
  r.counts = "passed 4 failed 1";
  r.activity = activity;
  r.last = last;
  return r;
}

BayRowText german() {
  BayRowText r = programming();
  r.port = "COM3";
  r.counts = "bestanden 3 fehlgeschlagen 0";
  r.board = "Platine 4";
  r.activity = "Programmieren läuft ....";
  r.last = "zuletzt: Platine 3: Seriennummer 12000166: bestanden: 2,3 s";
  return r;
}

struct Case {
  const char* what;
  BayRowText row;
  size_t portWidth;  // the widest port of the gang
  size_t terminalColumns;
  std::string expected;
};

TEST(GangRowTest, EssentialsFitAt80ColumnsTheRestJoinsWhenThereIsRoom) {
  BayRowText firstBoard = relative("Program is running ...", "");
  firstBoard.board = "board 1";
  firstBoard.serial = "03000041";
  firstBoard.percent = "12 %";
  BayRowText plain = programming();
  plain.serial.clear();  // an image without serial-number area: the board's number names it
  const std::vector<Case> cases{
      {"programming, 80", programming(), 12, 80,
       "/dev/ttyUSB0 #12  passed 123 failed 4  12000167: Program is running ... 68 %"},
      {"programming, 132", programming(), 12, 132,
       "/dev/ttyUSB0 #12  passed 123 failed 4  12000167: Program is running ... 68 %  "
       "last: board 127: serial 12000166: pass: 2.3 s"},
      {"no serial number, 80", plain, 12, 80, "/dev/ttyUSB0 #12  passed 123 failed 4  board 128: Program is running ... 68 %"},
      {"waiting, 80", relative("take the board off, put the next one on", "last: board 5: serial 03000042: pass: 1.5 s"),
       12, 80, "./bay1       #3  passed 4 failed 1  take the board off, put the next one on"},
      {"waiting, 132", relative("take the board off, put the next one on", "last: board 5: serial 03000042: pass: 1.5 s"),
       12, 132, "./bay1       #3  passed 4 failed 1  take the board off, put the next one on  "
            "last: board 5: serial 03000042: pass: 1.5 s"},
      {"first board, 132", firstBoard, 12, 132,
       "./bay1       -> /srv/line/bay1 #3  passed 4 failed 1  board 1 03000041: Program is running ... 12 %"},
      // 79 columns in 80 bytes: the umlaut takes one column.
      {"German, 80", german(), 4, 80, "COM3 #12  bestanden 3 fehlgeschlagen 0  12000167: Programmieren läuft .... 68 %"},
      // The last result has no room, the board's number has.
      {"German, 132", german(), 4, 132,
       "COM3 #12  bestanden 3 fehlgeschlagen 0  Platine 4 12000167: Programmieren läuft .... 68 %"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = layOutBayRow(c.row, c.portWidth, c.terminalColumns - 1);
    EXPECT_EQ(text, c.expected);
    EXPECT_LE(textColumns(text), c.terminalColumns - 1);
  }
}

// A row whose essentials do not fit shortens the step, never the serial number or the percentage.
TEST(GangRowTest, TooLittleRoomShortensTheStepOnly) {
  BayRowText r = programming();
  r.counts = "bestanden 123 fehlgeschlagen 4";
  r.activity = "Programmieren läuft ....";
  EXPECT_EQ(layOutBayRow(r, 12, 79), "/dev/ttyUSB0 #12  bestanden 123 fehlgeschlagen 4  12000167: Programmier... 68 %");
  EXPECT_EQ(layOutBayRow(r, 12, 60), "/dev/ttyUSB0 #12  bestanden 123 fehlgeschlagen 4  12000167 68 %");
  EXPECT_EQ(cutToColumns("läuft", 2), "lä");
}

}  // namespace
}  // namespace vardo::cli
