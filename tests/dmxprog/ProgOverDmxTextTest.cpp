// SPDX-License-Identifier: GPL-3.0-or-later
// The DMX programming dialog's texts, captions, file-name display and word encoding.
#include "DmxFixture.h"

#include "Words.h"

namespace vardo::test {
namespace {

// Pins down what the DMX programming dialog shows and how firmware words are split for the line.
// Translation, name shortening and word encoding are called as plain functions; captions and image
// data are read back from a dialog object. The translation takes its language from the global
// CoVarStd::LANGUAGE, which must be set before each lookup and reset afterwards, or the last
// case's value would carry over into later tests. Encoded bytes go through the simulator's
// decoder, which ties the encoder to the simulated receiving side.
TEST(ProgOverDmxTexts, TranslationByLanguage) {
  struct Case {
    int language;
    const char* text;
    const char* expected;
  };
  // Language 1 hands back the text itself, known or not; language 2 needs a matching entry;
  // language 3 gets the missing text even where language 2 has a translation.
  const Case cases[] = {
      {1, "Programmierung abgebrochen !", "Programmierung abgebrochen !"},
      {1, "not in the table", "not in the table"},
      {2, "Programmierung abgebrochen !", "Programming canceled"},
      {2, "Programmieren läuft ....", "Program is running ..."},
      {2, "Speicher im AVR programmieren ...", "Program AVR memory ...."},
      {2, "Programmierung beendet ! ", "Text missing"},
      {3, "Programmierung abgebrochen !", "Text missing"},
  };
  for (const Case& c : cases) {
    CoVarStd::LANGUAGE = c.language;
    EXPECT_EQ(UProgOverDmx::LKORR(c.text), c.expected) << c.language << " " << c.text;
  }
  CoVarStd::resetState();
}

TEST(ProgOverDmxTexts, SetLanguageSwitchesCaptionsAndIgnoresOtherValues) {
  TFProgOverDMX d;
  d.SETLANGUAGE(2);
  EXPECT_EQ(d.Caption, "Program fixture via RS485 (DMX)");
  EXPECT_EQ(d.LFSTitel.caption, "File name");
  EXPECT_EQ(d.CB_VProg.caption, "Programm the same Vers.Nr too");
  EXPECT_EQ(d.BtnProgOvDmx.caption, "Start programming");
  EXPECT_EQ(d.BtnCancelProgOvDmx.caption, "Stop programming");
  EXPECT_EQ(d.BtnBeenden.caption, "Exit");
  // Value 3 comes after 2, so a caption that is still English shows that nothing was rewritten.
  d.SETLANGUAGE(3);
  EXPECT_EQ(d.BtnBeenden.caption, "Exit");
  d.SETLANGUAGE(1);
  EXPECT_EQ(d.Caption, "Gerät ueber RS485 (DMX) programmieren");
  EXPECT_EQ(d.CB_VProg.caption, "Gleiche Vers.Nr. programmieren");
  EXPECT_EQ(d.BtnCancelProgOvDmx.caption, "Programmieren abbrechen");
}

TEST(ProgOverDmxTexts, LongFileNamesAreShortened) {
  const std::string fifty = "/home/user/abcdefghijklmnopqrstuvwxyz/firmware.hex";
  ASSERT_EQ(fifty.size(), 50u);
  // The first 10 and the last 36 characters are kept: of 50, those at index 10 to 13 give way to
  // the dots.
  EXPECT_EQ(TFProgOverDMX::shortFileName(fifty), "/home/user..." + fifty.substr(14));
  const std::string forty(40, 'x');
  EXPECT_EQ(TFProgOverDMX::shortFileName(forty), forty);
  // Counted in characters: umlauts are not split.
  const std::string umlauts = "/ä/" + std::string(36, 'b') + "ö/z.hex";  // 45 characters
  // Counted in bytes, the head of ten would end after six b, since ä takes two bytes.
  EXPECT_EQ(TFProgOverDMX::shortFileName(umlauts), "/ä/bbbbbbb..." + std::string(29, 'b') + "ö/z.hex");
}

TEST(ProgOverDmxTexts, WordBytesDecodeBackToTheBytes) {
  // 0x7F and 0x80 lie on either side of the limit where the prefix changes from 254 to 255.
  for (int lo : {0, 1, 0x2B, 0x7F, 0x80, 0xA5, 0xFF}) {
    for (int hi : {0, 0x5C, 0x80, 0xFF}) {
      const auto w = UProgOverDmx::encodeWord(lo, hi);
      EXPECT_EQ(w.prefixLow, lo < 128 ? 254 : 255);
      EXPECT_EQ(w.prefixHigh, hi < 128 ? 254 : 255);
      EXPECT_LT(w.bodyLow, 128);
      EXPECT_EQ(sim::decodeWordByte(uint8_t(w.prefixLow), uint8_t(w.bodyLow)), lo);
      EXPECT_EQ(sim::decodeWordByte(uint8_t(w.prefixHigh), uint8_t(w.bodyHigh)), hi);
    }
  }
}

TEST_F(DmxTest, FormShowFillsTheImageData) {
  // 0x105 & 0xFF is 5, the version the dialog has to show.
  useImage(fixtureImage(1000, 21, 0x105 & 0xFF, 7), 21);
  CoTypVar::AKTFILENAME = "/a/rather/long/folder/name/for/the/image/file/firmware_v2.bin";
  // Leftovers of an earlier run, which FORMSHOW has to clear.
  dialog.LInfo.caption = "old";
  dialog.ProgBar.position = 50;
  dialog.BtnCancelProgOvDmx.enabled = true;

  dialog.FORMSHOW();

  EXPECT_EQ(dialog.LSFName.caption, "/a/rather/...e/for/the/image/file/firmware_v2.bin");
  EXPECT_EQ(dialog.LSFName.tooltip, CoTypVar::AKTFILENAME);  // the whole path
  EXPECT_EQ(dialog.LVersNr.caption, "5");
  EXPECT_EQ(dialog.LProgDat.caption, "1000 Bytes");
  EXPECT_EQ(dialog.LInfo.caption, "");
  EXPECT_EQ(dialog.ProgBar.position, 0);
  EXPECT_FALSE(dialog.BtnCancelProgOvDmx.enabled);
}

}  // namespace
}  // namespace vardo::test
