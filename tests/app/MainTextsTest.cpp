// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <set>

#include "app/MainTexts.h"
#include "settings/CoVarStd.h"

namespace vardo::TFMainTexts {
namespace {

// Checks the lookups that give the main window its texts in the chosen language. mainLKORR takes a
// German message and reads the language from the process-wide CoVarStd::LANGUAGE; mainCaption
// takes a control name and gets the language as an argument. Tests that set LANGUAGE leave it
// changed, so the fixture resets CoVarStd after each test.
class MainTextsTest : public ::testing::Test {
 protected:
  void TearDown() override { CoVarStd::resetState(); }
};

TEST_F(MainTextsTest, EnglishTranslatesTableTextsOnly) {
  CoVarStd::LANGUAGE = CoVarStd::ENGLISH;
  EXPECT_EQ(mainLKORR("Bereit"), "Ready");
  EXPECT_EQ(mainLKORR("Keine Verbindung zum Programmer --> COM-Port pruefen"),
            "No connection to the programmer --> check the COM port");
  EXPECT_EQ(mainLKORR("Sind Sie sicher ?   Der Speicher wird geloescht !!!"),
            "Are you sure ?  The memory will be erased !!!");
  // The lookup matches the whole string: this text lacks the rest of the table's message, the next
  // has one blank too many, and both come back in German.
  EXPECT_EQ(mainLKORR("Sind Sie sicher !!!"), "Sind Sie sicher !!!");
  EXPECT_EQ(mainLKORR("Bereit "), "Bereit ");
}

TEST_F(MainTextsTest, GermanAndUnknownLanguagesReturnTheInput) {
  for (int32_t language : {1, 3, 0}) {
    CoVarStd::LANGUAGE = language;
    for (const TextPair& p : messages()) EXPECT_EQ(mainLKORR(p.german), p.german);
  }
}

TEST_F(MainTextsTest, TablesHaveEveryEntryOnce) {
  // Both counts are fixed numbers, so a row added to or dropped from a table must be followed
  // here.
  EXPECT_EQ(messages().size(), 23u);
  EXPECT_EQ(captions().size(), 53u);
  std::set<std::string> germans, controls;
  // insert().second is false for a key already in the set, so a duplicate is reported by its text.
  for (const TextPair& p : messages()) EXPECT_TRUE(germans.insert(p.german).second) << p.german;
  for (const CaptionRow& r : captions()) EXPECT_TRUE(controls.insert(r.control).second) << r.control;
}

TEST_F(MainTextsTest, CaptionsForBothLanguagesAndNoneOtherwise) {
  EXPECT_EQ(mainCaption("DateiTyp1", 1), "Datei - Typ");
  EXPECT_EQ(mainCaption("DateiTyp1", 2), "Type of file");
  EXPECT_EQ(mainCaption("DeutschEnglish1", 1), "<Deutsch>/English");
  EXPECT_EQ(mainCaption("DeutschEnglish1", 2), "German/<English>");
  EXPECT_EQ(mainCaption("Verbindungprfen1", 1), "Verbindung pruefen");
  EXPECT_EQ(mainCaption("AVRDatenfrTaste16bertragen", 1), "Prog.-Daten in Pos. 16 speichern");
  EXPECT_EQ(mainCaption("AVRDatenfrTaste7bertragen", 2), "Transfer file to memory: 7");
  EXPECT_EQ(mainCaption("MI_PgFileAnz4", 1), "Anz. Speicherplaetze  -->  4");
  EXPECT_EQ(mainCaption("Label12", 2), "Status - info");
  // An unknown language gives no caption, where mainLKORR would fall back to its input.
  EXPECT_EQ(mainCaption("Label12", 3), std::nullopt);
  // Entries that keep the caption of the window definition have no row.
  EXPECT_EQ(mainCaption("MI_Binaer", 1), std::nullopt);
  EXPECT_EQ(mainCaption("SER1", 2), std::nullopt);
}

}  // namespace
}  // namespace vardo::TFMainTexts
