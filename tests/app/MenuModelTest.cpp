// SPDX-License-Identifier: GPL-3.0-or-later
// The menu as data: what a person is offered, and where added entries go.
#include "app/MenuModel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace vardo {
namespace {

// Checks the menu model as plain data, without any window: which entries count as offered and
// where an added entry lands. One helper lists the names of a parent's offered children in model
// order; the other gives entries an empty command, because an entry with no command behind it is
// not offered. Every test builds its own model, so commands and visibility set in one do not reach
// the next.
std::vector<std::string> offeredChildren(const MenuModel& m, const std::string& parent) {
  std::vector<std::string> names;
  for (const MenuEntry* e : m.children(parent)) {
    if (m.offered(*e)) names.push_back(e->name);
  }
  return names;
}

// Goes through at(), which throws for an unknown name, so a misspelt entry fails the test instead
// of being passed over.
void handle(MenuModel& m, std::initializer_list<const char*> names) {
  for (const char* n : names) m.at(n).handler = [] {};
}

TEST(MenuModel, HoldsTheWholeMenuInOrder) {
  MenuModel m;
  std::vector<std::string> bar;
  for (const MenuEntry* e : m.children("")) bar.push_back(e->name);
  EXPECT_THAT(bar, ::testing::ElementsAre("Datei1", "MI_QuickProg", "MI_ProgRead", "MI_DataInFlash",
                                          "MenuItem2", "Hilfe1", "DeutschEnglish1", "MI_SonderFkt",
                                          "MI_FaderPult"));
  EXPECT_EQ(m.children("MSelPort").size(), 10u);
  EXPECT_EQ(m.children("MI_QuickProg").size(), 22u);
  EXPECT_EQ(m.at("MI_Datei_Oeffnen").caption, "Datei öffnen");
  // The two lookups differ on an unknown name: at() throws, find() returns null.
  EXPECT_THROW(m.at("NoSuchEntry"), std::out_of_range);
  EXPECT_EQ(m.find("NoSuchEntry"), nullptr);
}

TEST(MenuModel, ItemsWithoutACommandAreNotOffered) {
  MenuModel m;
  EXPECT_TRUE(offeredChildren(m, "").empty());
  handle(m, {"Prfen1"});
  // MI_ProgRead has no command of its own here; it is offered because its child Prfen1 has one.
  EXPECT_THAT(offeredChildren(m, ""), ::testing::ElementsAre("MI_ProgRead"));
  EXPECT_THAT(offeredChildren(m, "MI_ProgRead"), ::testing::ElementsAre("Prfen1"));
  m.at("Prfen1").visible = false;
  EXPECT_TRUE(offeredChildren(m, "").empty());
}

TEST(MenuModel, SeparatorsNeverDangleOrDouble) {
  MenuModel m;
  // Datei1: DateiTyp1, MI_Datei_Oeffnen, MI_FileSaveTrenner, MI_SaveData, N5, MSelPort,
  // Verbindungprfen1, N4, Beenden1.
  handle(m, {"MI_Datei_Oeffnen", "Beenden1"});
  // Three separators lie between the two offered entries; one is kept, the last of them (N4).
  EXPECT_THAT(offeredChildren(m, "Datei1"),
              ::testing::ElementsAre("MI_Datei_Oeffnen", "N4", "Beenden1"));
  handle(m, {"MI_SaveData", "SER1"});
  // A command on SER1 is enough to bring in its submenu MSelPort. Verbindungprfen1 still has none
  // and stays out.
  EXPECT_THAT(offeredChildren(m, "Datei1"),
              ::testing::ElementsAre("MI_Datei_Oeffnen", "MI_FileSaveTrenner", "MI_SaveData", "N5",
                                     "MSelPort", "N4", "Beenden1"));
  m.at("MI_SaveData").visible = false;
  // With MI_SaveData hidden, MI_FileSaveTrenner and N5 would stand side by side; the later one
  // stays.
  EXPECT_THAT(offeredChildren(m, "Datei1"),
              ::testing::ElementsAre("MI_Datei_Oeffnen", "N5", "MSelPort", "N4", "Beenden1"));
  m.at("Beenden1").visible = false;
  // N4 would now be the last line of the menu, so it goes as well.
  EXPECT_THAT(offeredChildren(m, "Datei1"),
              ::testing::ElementsAre("MI_Datei_Oeffnen", "N5", "MSelPort"));
}

TEST(MenuModel, AddedEntriesGoWhereTheyAreAsked) {
  MenuModel m;
  MenuEntry after;
  after.name = "MI_New1";
  after.parent = "Hilfe1";
  // The second argument names the sibling to follow; without it the entry becomes the last child
  // of its parent.
  m.add(after, "Kabelbelegung1");
  MenuEntry last;
  last.name = "MI_New2";
  last.parent = "MI_VardoTyp";
  m.add(last);
  std::vector<std::string> help;
  for (const MenuEntry* e : m.children("Hilfe1")) help.push_back(e->name);
  EXPECT_THAT(help, ::testing::ElementsAre("Kabelbelegung1", "MI_New1", "MHlpSig",
                                           "MI_CopyRightTrenner", "MI_Copyright"));
  std::vector<std::string> type;
  for (const MenuEntry* e : m.children("MI_VardoTyp")) type.push_back(e->name);
  EXPECT_THAT(type, ::testing::ElementsAre("MI_PgFileAnz4", "MI_PgFileAnz16", "MI_New2"));
  // The new entry sits right after its submenu's last descendant, before the next menu.
  const auto& all = m.entries();
  auto it = std::find_if(all.begin(), all.end(), [](const MenuEntry& e) { return e.name == "MI_New2"; });
  ASSERT_NE(it + 1, all.end());
  EXPECT_EQ((it + 1)->name, "Hilfe1");
}

}  // namespace
}  // namespace vardo
