// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "settings/Translate.h"

namespace vardo {
namespace {

// Checks how user texts are picked by language number. A small table of German and English pairs
// goes through translateOrKeep and translateOrMissing with the same input, and one caption row
// goes through findCaption. The two translate functions agree for language 1 and for an English
// hit; on a miss one hands the input back and the other gives a fixed text.
constexpr TextPair kTable[] = {
    {"Bereit", "Ready"},
    {"Daten prüfen ....", "Compare data ..."},
};

struct LkorrCase {
  // 1 is German and 2 is English; the cases with 3, 0 and -1 cover numbers outside that pair.
  int32_t language;
  std::string text;
  std::string keep;     // translateOrKeep
  std::string missing;  // translateOrMissing
};

class LkorrTest : public ::testing::TestWithParam<LkorrCase> {};

TEST_P(LkorrTest, BothBehaviours) {
  const LkorrCase& c = GetParam();
  EXPECT_EQ(translateOrKeep(kTable, c.text, c.language), c.keep);
  EXPECT_EQ(translateOrMissing(kTable, c.text, c.language), c.missing);
}

INSTANTIATE_TEST_SUITE_P(
    Translate, LkorrTest,
    ::testing::Values(
        // German: every text comes back as it is.
        LkorrCase{1, "Bereit", "Bereit", "Bereit"},
        LkorrCase{1, "Sind Sie sicher !!!", "Sind Sie sicher !!!", "Sind Sie sicher !!!"},
        // English: the pair's text, or (not in the table) the input / "Text missing".
        LkorrCase{2, "Bereit", "Ready", "Ready"},
        LkorrCase{2, "Daten prüfen ....", "Compare data ...", "Compare data ..."},
        LkorrCase{2, "Sind Sie sicher !!!", "Sind Sie sicher !!!", "Text missing"},
        LkorrCase{2, "Bereit ", "Bereit ", "Text missing"},
        LkorrCase{2, "bereit", "bereit", "Text missing"},
        LkorrCase{2, "", "", "Text missing"},
        // Any other language.
        LkorrCase{3, "Bereit", "Bereit", "Text missing"},
        LkorrCase{0, "Sind Sie sicher !!!", "Sind Sie sicher !!!", "Text missing"},
        LkorrCase{-1, "Bereit", "Bereit", "Text missing"}));

// The name must match exactly, so "beenden1" finds nothing. An unknown language gives nullopt
// instead of falling back to German.
TEST(Captions, OnlyLanguagesOneAndTwoGiveACaption) {
  constexpr CaptionRow kRows[] = {{"Beenden1", "Beenden", "Exit"}};
  EXPECT_EQ(findCaption(kRows, "Beenden1", 1), "Beenden");
  EXPECT_EQ(findCaption(kRows, "Beenden1", 2), "Exit");
  EXPECT_EQ(findCaption(kRows, "Beenden1", 3), std::nullopt);
  EXPECT_EQ(findCaption(kRows, "beenden1", 1), std::nullopt);
}

}  // namespace
}  // namespace vardo
