// SPDX-License-Identifier: GPL-3.0-or-later
// The images of examples/ as a first-time user programs them: through the program's menu into
// the simulated programmer that `make run` starts (an ATmega128 target, two fixtures of device
// type 7 with an ATmega8 running version 1), on virtual time.
#include "app/MainWindowFixture.h"

#include "app/AppWindows.h"
#include "formats/RWFiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace vardo::test {
namespace {

// Runs the example images through the main window's menu handlers and compares what arrives in the
// simulated chips with what the loader reads from the same file. The fixture sets up programmer
// and windows, each test queues a file answer, and callbacks registered for a dialog press its
// buttons while it is shown. The loader works on the shared MemRout memory, so the reference bytes
// must be taken before the file is opened in the program.
std::string example(const std::string& name) { return std::string(VARDO_SOURCE_DIR) + "/examples/" + name; }

// The bytes of an example as the program reads them.
std::vector<uint8_t> imageOf(const std::string& name) {
  // Cleared first so that leftovers cannot end up among the bytes, and again at the end so that
  // the next load starts empty.
  MemRout::CLEARMEM();
  EXPECT_EQ(RWFiles::LOADFILE(example(name), RWFiles::INTSTHEX), "");
  std::vector<uint8_t> bytes;
  // MEMSTOPADR is the last address used, not a count, so the loop includes it.
  for (int32_t a = 0; a <= MemRout::MEMSTOPADR; ++a) bytes.push_back(uint8_t(MemRout::READBYTE(a)));
  MemRout::CLEARMEM();
  return bytes;
}

class ExamplesTest : public MainWindowTest {
 protected:
  // The marker file and the programmer are in place before the windows are built and activated.
  ExamplesTest() {
    createMarkerFile();  // the extended menu: programming over DMX
    sim::Options o;      // what scripts/run.sh starts
    o.fixtures = {{7, 20, 1}, {7, 20, 1}};
    startProgrammer(o);
    windows = std::make_unique<AppWindows>();
    windows->FMain->FORMACTIVATE();
  }
  void click(const std::string& name) { windows->FMain->menu.at(name).handler(); }
  void open(const std::string& name) {
    CoTypVar::FILEFORMAT = RWFiles::INTSTHEX;
    // The answer must be queued before the click, because the menu handler asks for the file name
    // while it runs.
    ui.fileAnswers.push_back(example(name));
    click("MI_Datei_Oeffnen");
    // A failed ASSERT leaves this helper only; the calling test goes on.
    ASSERT_EQ(windows->FMain->StatusMsg.text, "") << name;
  }
  std::unique_ptr<AppWindows> windows;
};

TEST_F(ExamplesTest, TheAtmega128ApplicationIsProgrammedWithItsFuses) {
  // Taken before open(), since imageOf() ends by clearing the memory that open() fills.
  const std::vector<uint8_t> image = imageOf("atmega128-blink.hex");
  open("atmega128-blink.hex");
  TFMain& m = *windows->FMain;
  EXPECT_EQ(m.ProzessorTyp.text, "ATMEGA 128  (File Info)");
  EXPECT_EQ(m.LSDataInfo.text.rfind("Blink-Demo ATmega128", 0), 0u) << m.LSDataInfo.text;
  // Registered before the click: the dialog is operated and closed from inside this callback.
  ui.onShow["TProgAvr"] = [this](Window&) {
    TProgAvr& dialog = windows->avr->ProgAvr;
    dialog.ChVerify.checked = true;
    dialog.BTNPROGAVRCLICK();
    EXPECT_TRUE(dialog.LASTRUNOK) << dialog.LInfo.caption;
    dialog.BTNBEENDENCLICK();
  };
  click("Programmieren2");
  // The streamed text is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(ui.messages.empty()) << ui.messages.front().text;
  const sim::AvrTarget& chip = programmer->target();
  // Compares as many bytes as the image has; flash beyond it is not looked at.
  EXPECT_TRUE(std::equal(image.begin(), image.end(), chip.flash.begin()));
  EXPECT_EQ(chip.fuseLow, 0xE4);
  EXPECT_EQ(chip.fuseHigh, 0xD9);
  EXPECT_EQ(chip.fuseExt, 0xFF);
}

TEST_F(ExamplesTest, TheFixtureImageReachesBothFixtures) {
  const std::vector<uint8_t> image = imageOf("fixture-dimmer-v2.hex");
  open("fixture-dimmer-v2.hex");
  ui.onShow["TFProgOverDMX"] = [this](Window&) {
    windows->FProgOverDMX->BTNPROGOVDMXCLICK();
    windows->FProgOverDMX->BTNBEENDENCLICK();
  };
  click("MI_ProgOverDMX");
  EXPECT_TRUE(ui.messages.empty()) << ui.messages.front().text;
  // One run has to bring both fixtures from version 1 to 2.
  for (const sim::Fixture& f : programmer->fixtures()) {
    EXPECT_EQ(f.version(), 2);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), f.flash.begin()));
  }
}

TEST_F(ExamplesTest, TheProgrammerFirmwareIsAcceptedAndRuns) {
  ui.fileAnswers.push_back(example("VARDO2_V51.hex"));
  click("MI_Vardo2Update");
  EXPECT_TRUE(ui.messages.empty()) << ui.messages.front().text;
  EXPECT_EQ(programmer->firmwareVersion(), 51);
  EXPECT_EQ(windows->FMain->LSProgTyp.text, "Vardo. / 8 MByte / 16 / Vers.: 51");
  EXPECT_TRUE(windows->FMain->menu.at("MI_ProgRead").enabled);
}

}  // namespace
}  // namespace vardo::test
