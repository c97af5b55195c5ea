// SPDX-License-Identifier: GPL-3.0-or-later
// What the programming dialog shows before a run, its captions and its message table, and where
// the menu commands go.
#include "AvrFixture.h"

#include "app/MenuModel.h"
#include "avr/ProgMenuCommands.h"
#include "avr/ProgTexts.h"

#include <gmock/gmock.h>

#include <filesystem>

namespace vardo::test {
namespace {

// Checks the programming dialog without a simulator: tests set the global settings and buffer,
// call a handler and read the labels back. The dialog takes the serial-number dialog by reference,
// so serNr has to be declared before dlg. Captions follow the number given to SETLANGUAGE, while
// the serial-number dialog and the message table follow CoVarStd::LANGUAGE, so some tests set
// both. The last tests need no dialog state: they check the message table and the names of the
// menu handlers.
class ProgAvrDisplayTest : public AvrStateTest {
 protected:
  TFSetBlSerNr serNr;
  TProgAvr dlg{serNr};
};

TEST_F(ProgAvrDisplayTest, ShowsFileProcessorSizesAndSerialNumber) {
  CoTypVar::AKTFILENAME = "/home/user/firmware/projects/2024/device_v1.hex";
  CoTypVar::PROZTYP = 24;
  MemRout::PROZNUMMER = 24;
  // One byte at 0x3FF is enough for a data size of 1024, as the size counts from address 0 to the
  // last address written.
  MemRout::WRITEBYTE(0x3FF, 0);
  CoTypVar::BLSERNR = 41;
  CoTypVar::BLPGNR = 7;
  dlg.SHOWAVRDATA();
  // The 47-character path is cut to its first 10 characters, three dots and its last 26, 39 in
  // all; "/firmware/p" drops out.
  EXPECT_EQ(dlg.LSFName.caption, "/home/user...rojects/2024/device_v1.hex");
  EXPECT_EQ(dlg.LSFName.tooltip, CoTypVar::AKTFILENAME);  // the whole path
  EXPECT_EQ(dlg.LProz.caption, "ATMEGA 64  (FileInfo)");
  EXPECT_EQ(dlg.LProzSize.caption, "65536 Bytes");
  EXPECT_EQ(dlg.LAnzData.caption, "1024 Bytes");
  // Two digits of BLPGNR and six of BLSERNR: 7 and 41 give 07 and 000041.
  EXPECT_EQ(dlg.LSerNr.caption, "07000041");
  CoTypVar::AKTFILENAME = "/short/name.hex";
  // A path that fits is shown whole and clears the tooltip left by the longer one. With PROZNUMMER
  // 0 the "(FileInfo)" note goes as well.
  MemRout::PROZNUMMER = 0;
  dlg.SHOWAVRDATA();
  EXPECT_EQ(dlg.LSFName.caption, "/short/name.hex");
  EXPECT_EQ(dlg.LSFName.tooltip, "");
  EXPECT_EQ(dlg.LProz.caption, "ATMEGA 64");
}

TEST_F(ProgAvrDisplayTest, SerialControlsFollowTheArea) {
  // Gives the buffer data without a serial-number area, so the controls are hidden for want of the
  // area and not because the buffer is empty.
  MemRout::WRITEBYTE(0x200, 0);
  dlg.FORMACTIVATE();
  EXPECT_FALSE(dlg.BtnSetSerNr.visible);
  EXPECT_FALSE(dlg.LSerNr.visible);
  // These four bytes inside the data are what brings the controls up.
  fill(0x100, {0xA5, 0x55, 0xAA, 0x01});
  dlg.FORMACTIVATE();
  EXPECT_TRUE(dlg.BtnSetSerNr.visible);
  EXPECT_TRUE(dlg.LSerienNr.visible);
  EXPECT_TRUE(dlg.LSerNr.visible);
}

// The page count: pages holding only 0xFF are not sent after the erase; without it every page of
// the span is. The all-pages box is kept in a file of its own, not in the settings file.
TEST_F(ProgAvrDisplayTest, PagesToSendFollowTheDataAndTheEraseBox) {
  CoTypVar::PROZTYP = 25;  // ATMEGA 128: 256-byte pages
  // The mask keeps every byte at or below 0x7F, so none of these 32 pages can pass for an empty
  // one.
  for (int32_t a = 0; a < 0x2000; ++a) MemRout::WRITEBYTE(a, a & 0x7F);
  for (int32_t a = 0x2000; a < 0x1F000; ++a) MemRout::WRITEBYTE(a, 0xFF);
  for (int32_t a = 0x1F000; a < 0x20000; ++a) MemRout::WRITEBYTE(a, 0x11);
  dlg.SETLANGUAGE(1);
  dlg.FORMSHOW();
  EXPECT_EQ(dlg.LabelPages.caption, "Seiten zu senden");
  // 0x2000 / 256 = 32 pages at the bottom and 0x1000 / 256 = 16 at the top make 48; the whole span
  // is 0x20000 / 256 = 512.
  EXPECT_EQ(dlg.LPages.caption, "48 von 512");
  EXPECT_TRUE(dlg.LPages.visible);
  dlg.ChErase.checked = false;
  dlg.CHERASECLICK();
  EXPECT_EQ(dlg.LPages.caption, "512 von 512");
  CoVarStd::LANGUAGE = 2;
  dlg.SETLANGUAGE(2);
  EXPECT_EQ(dlg.LabelPages.caption, "Pages to send");
  EXPECT_EQ(dlg.LPages.caption, "512 of 512");
  EXPECT_EQ(dlg.ChVerifyAll.caption, "Check all pages");
  CoTypVar::PROZTYP = 5;  // byte-wise: no pages
  dlg.SHOWAVRDATA();
  EXPECT_FALSE(dlg.LPages.visible);

  EXPECT_FALSE(dlg.ChVerifyAll.checked);
  dlg.ChVerifyAll.checked = true;
  dlg.CHVERIFYALLCLICK();
  // A second dialog shares only the files in the temporary folder with the first, so its ticked
  // box must come from the saved file.
  TProgAvr again{serNr};
  again.FORMSHOW();
  EXPECT_TRUE(again.ChVerifyAll.checked);
  EXPECT_EQ(dir.read("ProgChecks.txt"), "all-pages=1\n");
  EXPECT_FALSE(std::filesystem::exists(dir.file("DefaultW.dat")));
}

TEST_F(ProgAvrDisplayTest, CaptionsFollowTheLanguageGivenOnly1Or2) {
  dlg.SETLANGUAGE(2);
  EXPECT_EQ(dlg.Caption, "Programming AVR");
  EXPECT_EQ(dlg.BtnResetOn.caption, "AVR deactivate");
  EXPECT_EQ(dlg.ChSetLock.caption, "Set lock bit");
  // Called while the captions are English, so that a fall back to German for an unknown number
  // would be noticed.
  dlg.SETLANGUAGE(3);
  EXPECT_EQ(dlg.Caption, "Programming AVR");
  dlg.SETLANGUAGE(1);
  EXPECT_EQ(dlg.LabelProzSize.caption, "Speichergröße");
  EXPECT_EQ(dlg.BtnResetOn.caption, "AVR stoppen");
  EXPECT_EQ(dlg.BtnSetSerNr.caption, "Ser.Nr. einstellen");
  EXPECT_EQ(dlg.LSerienNr.caption, "Serien-Nr.");
}

// In English the serial-number row and the dialog it opens are English too.
TEST_F(ProgAvrDisplayTest, TheSerialNumberRowAndDialogFollowTheLanguage) {
  dlg.SETLANGUAGE(2);
  EXPECT_EQ(dlg.BtnSetSerNr.caption, "Set serial no.");
  EXPECT_EQ(dlg.LSerienNr.caption, "Serial no.");
  CoVarStd::LANGUAGE = CoVarStd::ENGLISH;
  std::string caption, cancel, label;
  // The texts are taken while the dialog is on show, which is what the user sees. If it never
  // opened, the strings would stay empty and the checks below would fail.
  scriptedUi.onShow["TFSetBlSerNr"] = [&](Window&) {
    caption = serNr.Caption;
    cancel = serNr.BtnAbbrechen.caption;
    label = serNr.LBlSerNr;
  };
  dlg.BTNSETSERNRCLICK();
  EXPECT_EQ(caption, "Set serial number");
  EXPECT_EQ(cancel, "Cancel");
  EXPECT_EQ(label, "Serial number");
  // Only the global language changes here, without SETLANGUAGE, so the serial-number dialog has to
  // pick its language each time it opens.
  CoVarStd::LANGUAGE = CoVarStd::DEUTSCH;
  dlg.BTNSETSERNRCLICK();
  EXPECT_EQ(caption, "Seriennummer einstellen");
}

struct LkorrCase {
  int32_t language;
  const char* text;
  const char* result;
};

class ProgLkorrTest : public ::testing::TestWithParam<LkorrCase> {
 protected:
  // This suite does not build on AvrStateTest, so it must put the global language back itself.
  ~ProgLkorrTest() override { CoVarStd::resetState(); }
};

TEST_P(ProgLkorrTest, TranslatesOrSaysTextMissing) {
  CoVarStd::LANGUAGE = GetParam().language;
  EXPECT_EQ(Prog::LKORR(GetParam().text), GetParam().result);
}

// Language 1 returns any text unchanged, even one that is not in the table. Language 2 needs an
// exact match, so one trailing space gives "Text missing", and so does every lookup in language 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgLkorrTest,
    ::testing::Values(LkorrCase{1, "Prozessor löschen !!!", "Prozessor löschen !!!"},
                      LkorrCase{1, "not in the table", "not in the table"},
                      LkorrCase{2, "Prozessor löschen !!!", "Erase processor !!!"},
                      LkorrCase{2, "Fehler beim Programmieren / Progr. abgebrochen !!!",
                                "Programing error / programming canceled !!!"},
                      LkorrCase{2, "Prozessor löschen !!! ", "Text missing"},
                      LkorrCase{3, "Prozessor löschen !!!", "Text missing"}));

TEST(ProgMenuHandlers, NameTheFiveEntriesOfTheProgReadMenu) {
  AvrDialogs dialogs;
  ProgMenuFrame frame;
  MenuModel menu;
  std::vector<std::string> names;
  for (auto& [name, handler] : progMenuHandlers(dialogs, frame)) {
    // Stops the test at a name the menu lacks, before at() is asked for it.
    ASSERT_NE(menu.find(name), nullptr) << name;
    EXPECT_EQ(menu.at(name).parent, "MI_ProgRead");
    names.push_back(name);
  }
  // ElementsAre checks number and order too, so adding or moving a handler means changing this
  // list.
  EXPECT_THAT(names, ::testing::ElementsAre("Prozessorlschen1", "Programmieren2", "Prfen1",
                                            "LockBitssetzten1", "Einlesen1"));
}

}  // namespace
}  // namespace vardo::test
