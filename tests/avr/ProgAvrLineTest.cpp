// SPDX-License-Identifier: GPL-3.0-or-later
// The programming dialog of the desktop program with line settings (LineStore.txt): every board
// begun in the store before the chip is touched, its result kept after, the store shown.
#include "AvrSimFixture.h"

#include "production/Record.h"
#include "settings/SerialNumbers.h"

#include <gmock/gmock.h>

namespace vardo::test {
namespace {

using ::testing::HasSubstr;
using production::Json;

class ProgLineTest : public AvrSimTest {
 protected:
  // An image with a serial-number area, loaded.
  void loadSerialImage() {
    const std::string path = makeImage(20, 0, 0x1000);
    MemRout::CLEARMEM();
    RWFiles::LOADFILE(path, RWFiles::INTSTHEX);
    fill(0x800, {0xA5, 0x55, 0xAA, 0x01});
    ASSERT_EQ(RWFiles::SAVEFILE(path, RWFiles::INTSTHEX), "");
    CoTypVar::setSerialNumberByHand(41);
    CoTypVar::BLPGNR = 7;
  }
  std::vector<Json> record(const std::string& name) {
    std::vector<Json> lines;
    const std::string text = dir.read(name);
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
      lines.push_back(Json::parse(text.substr(at, end - at)));
    }
    return lines;
  }
};

TEST_F(ProgLineTest, EveryBoardIsBegunBeforeTheChipAndItsResultKept) {
  sim::Simulator& s = startSim(20);
  loadSerialImage();
  dir.write("LineStore.txt", "# the line\nrecord=" + dir.file("rec.jsonl") + "\n");
  TProgAvr& dlg = dialogs.ProgAvr;
  dlg.followLineStore = true;
  dlg.FORMACTIVATE();
  EXPECT_TRUE(dlg.LStore.visible);
  EXPECT_THAT(dlg.LStore.caption, HasSubstr("rec.jsonl"));

  dlg.BTNPROGAVRCLICK();
  ASSERT_TRUE(dlg.LASTRUNOK) << dlg.LInfo.caption;
  const std::vector<Json> lines = record("rec.jsonl");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["entry"], "started");
  EXPECT_EQ(lines[0]["serial"], "07000041");
  EXPECT_EQ(lines[1]["board"], lines[0]["board"]);
  EXPECT_EQ(lines[1]["result"], "pass");
  EXPECT_EQ(lines[1]["serial"], "07000041");
  EXPECT_EQ(std::string(s.target().flash.begin() + 0x804, s.target().flash.begin() + 0x80C), "07000041");

  // A record that cannot take the started entry: refused with the chip untouched, the number free.
  std::fill(s.target().flash.begin(), s.target().flash.end(), 0xFF);
  dir.write("LineStore.txt", "record=" + dir.file("no-such-folder/rec.jsonl") + "\n");
  dlg.FORMACTIVATE();
  EXPECT_EQ(dlg.LStore.textColour, colours::Red);
  dlg.BTNPROGAVRCLICK();
  EXPECT_FALSE(dlg.LASTRUNOK);
  EXPECT_THAT(dlg.LInfo.caption, HasSubstr("no-such-folder/rec.jsonl"));
  EXPECT_EQ(s.target().flash[0x804], 0xFF);
  EXPECT_EQ(CoTypVar::serialCounterInFile(), 42);

  // Without line settings the dialog is as on a single PC.
  std::filesystem::remove(dir.file("LineStore.txt"));
  dlg.FORMACTIVATE();
  EXPECT_FALSE(dlg.LStore.visible);
  dlg.BTNPROGAVRCLICK();
  EXPECT_TRUE(dlg.LASTRUNOK) << dlg.LInfo.caption;
  EXPECT_EQ(record("rec.jsonl").size(), 2u);
}

}  // namespace
}  // namespace vardo::test
