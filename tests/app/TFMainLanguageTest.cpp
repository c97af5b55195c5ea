// SPDX-License-Identifier: GPL-3.0-or-later
// The language switch and the captions of the main window in both languages.
#include "MainWindowFixture.h"

#include "app/MainTexts.h"

namespace vardo::test {
namespace {

// Adds the caption checks to the window fixture. A test switches the language through main and
// then compares each row of the caption table with what the window holds.
class LanguageTest : public MainWindowTest {
 protected:
  // The caption of a control of the caption table: a panel row label or a menu entry.
  std::string captionOf(const std::string& control) {
    // Labels are asked for first; a name that gives a null label is looked up in the menu instead.
    if (PanelLabel* label = main.panelLabel(control)) return label->text;
    return main.menu.at(control).caption;
  }
  void expectEveryCaption(int32_t language) {
    // Language 1 is compared with the German column and any other value with the English one, so
    // the helper suits 1 and 2 but not the unknown language 3.
    for (const CaptionRow& row : TFMainTexts::captions()) {
      EXPECT_EQ(captionOf(row.control), language == 1 ? row.german : row.english) << row.control;
    }
  }
};

// Guards the other tests: captionOf goes to menu.at without a check, so a table row naming no
// control should show up here by its name.
TEST_F(LanguageTest, EveryControlOfTheCaptionTableExists) {
  for (const CaptionRow& row : TFMainTexts::captions()) {
    EXPECT_TRUE(main.panelLabel(row.control) || main.menu.find(row.control)) << row.control;
  }
}

TEST_F(LanguageTest, SwitchingToEnglishAndBackSetsEveryCaption) {
  main.SETLANGUAGE(1);
  // The ready text is put in by hand, so the switch has a known German status to say again in
  // English.
  main.StatusMsg.text = "Bereit";
  main.DEUTSCHENGLISH1CLICK();
  EXPECT_EQ(CoVarStd::LANGUAGE, 2);
  // Whether the programmer is ready is said again in the new language.
  EXPECT_EQ(main.StatusMsg.text, "Ready");
  expectEveryCaption(2);
  EXPECT_EQ(main.menu.at("DeutschEnglish1").caption, "German/<English>");
  EXPECT_EQ(main.Label2.text, "File name");

  // Neither ready text, so the switch back to German has nothing to carry over.
  main.StatusMsg.text = "Error :  File not found  : x.hex";
  main.DEUTSCHENGLISH1CLICK();
  EXPECT_EQ(CoVarStd::LANGUAGE, 1);
  EXPECT_EQ(main.StatusMsg.text, "");  // any other status is cleared
  expectEveryCaption(1);
  EXPECT_EQ(main.menu.at("DateiTyp1").caption, "Datei - Typ");
  EXPECT_EQ(main.menu.at("DeutschEnglish1").caption, "<Deutsch>/English");
}

TEST_F(LanguageTest, ThePanelValuesFollowTheSwitchAtOnce) {
  CoTypVar::FILEFORMAT = 0;
  main.REFRESHINFO();
  EXPECT_EQ(main.FileTyp.text, "Binaer - Datei");
  // Makes the file name row show a fixed sentence instead of a name. The refresh below still
  // writes it in German, so the English texts can come from the click alone.
  MemRout::bufferHoldsChipData = true;
  main.REFRESHINFO();
  main.DEUTSCHENGLISH1CLICK();
  EXPECT_EQ(main.FileTyp.text, "Bin - file");
  EXPECT_EQ(main.FileName.text, "<data read from the chip, not saved>");
}

// Shows what a missing table pair means: the entry for adding a file to the buffer stays German
// even with language 2.
TEST_F(LanguageTest, CaptionsWithoutAPairKeepTheirDefinitionText) {
  main.SETLANGUAGE(2);
  EXPECT_EQ(main.menu.at("MI_Binaer").caption, "BIN file");
  EXPECT_EQ(main.menu.at("MI_IntelHexstandard").caption, "Intel standard file (HEX-File)");
  EXPECT_EQ(main.menu.at("MHlpSig").caption, "Signature");
  EXPECT_EQ(main.menu.at("MI_DateiHinzuFuegen").caption, "Datei in Puffer an/einfuegen");
  EXPECT_EQ(main.LInfoHeader.text, "I  n  f  o");
  EXPECT_EQ(main.LSVersion.text, "Vers.: 6.21");
}

TEST_F(LanguageTest, AnUnknownLanguageKeepsTheWindowDefinition) {
  // Both the shared variable and the argument are set, because LKORR takes no language and goes by
  // the shared one.
  CoVarStd::LANGUAGE = 3;
  main.SETLANGUAGE(3);
  // The umlaut tells the two sources apart: the definition text has "prüfen", the German table
  // text "pruefen". The click further down leads from 3 to 1 and so brings in the table text.
  EXPECT_EQ(main.menu.at("Verbindungprfen1").caption, "Verbindung prüfen");
  EXPECT_EQ(main.Label5.text, "Speichergröße");
  EXPECT_EQ(main.LKORR("Bereit"), "Bereit");
  main.DEUTSCHENGLISH1CLICK();
  EXPECT_EQ(CoVarStd::LANGUAGE, 1);
  EXPECT_EQ(main.menu.at("Verbindungprfen1").caption, "Verbindung pruefen");
}

TEST_F(LanguageTest, Lkorr) {
  EXPECT_EQ(main.LKORR("Bereit"), "Bereit");
  CoVarStd::LANGUAGE = 2;
  EXPECT_EQ(main.LKORR("Bereit"), "Ready");
  // The whole string has to match: one trailing space is enough to leave the text untranslated, as
  // is a text without a pair.
  EXPECT_EQ(main.LKORR("Bereit "), "Bereit ");
  EXPECT_EQ(main.LKORR("Sind Sie sicher !!!"), "Sind Sie sicher !!!");
  EXPECT_EQ(main.LKORR("Fehler in Routine : ReadFileListFromVardo"),
            "Fehler in Routine : ReadFileListFromVardo");
}

TEST_F(LanguageTest, SetLanguagePutsTheGenericSlotCaptionsBack) {
  // Has the form of a caption from a directory read. SETLANGUAGE overwrites it with the generic
  // text, so slot names do not survive the call.
  main.menu.at("AVRDatenfrTaste7bertragen").caption = "P.: 7 --> Frei";
  main.SETLANGUAGE(2);
  EXPECT_EQ(main.menu.at("AVRDatenfrTaste7bertragen").caption, "Transfer file to memory: 7");
  main.SETLANGUAGE(1);
  EXPECT_EQ(main.menu.at("AVRDatenfrTaste16bertragen").caption, "Prog.-Daten in Pos. 16 speichern");
}

}  // namespace
}  // namespace vardo::test
