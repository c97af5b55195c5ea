// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SettingsFixture.h"

namespace vardo::test {
namespace {

using namespace vardo::CoTypVar;

// Checks the list of recently used files, held in four parallel arrays whose entries count from 1.
// insert sets the variables of the current file and calls SETAKTFILEINQUICKLIST, which puts that
// file at the top. fillList gives entries recognizable contents, so expectFormer can tell which
// old entry now stands at a position, while expectHead checks the top one.
class QuickListTest : public SettingsTest {
 protected:
  // A full list: entry i is "/f<i>.hex" with format i % 9, processor i, fuses i.
  void fillList() {
    for (int i = 1; i <= QUICKLISTSIZE; ++i) {
      FILENAMEARY[i] = name(i);
      // Formats repeat after nine entries (9 and 18 both get 0), so the name, processor and fuses
      // identify an entry.
      FILEFORMATARY[i] = i % 9;
      PROZTYPARY[i] = i;
      FUSEARY[i] = i;
    }
  }
  static std::string name(int i) { return "/f" + std::to_string(i) + ".hex"; }

  void insert(const std::string& file) {
    AKTFILENAME = file;
    FILEFORMAT = 3;
    // fillList stores the entry number as processor, so for the old entries 1 to 20 a 34 can only
    // come from insert. expectHead repeats these values; change both together.
    PROZTYP = 34;
    FUSELOW = 0xE2;
    FUSEHIGH = 0xD9;
    FUSEEXT = 0x07;
    SETAKTFILEINQUICKLIST();
  }

  // Entry `at` holds the former entry `from`, all four arrays.
  void expectFormer(int at, int from) {
    EXPECT_EQ(FILENAMEARY[at], name(from)) << "entry " << at;
    EXPECT_EQ(FILEFORMATARY[at], from % 9) << "entry " << at;
    EXPECT_EQ(PROZTYPARY[at], from) << "entry " << at;
    EXPECT_EQ(FUSEARY[at], from) << "entry " << at;
  }

  void expectHead(const std::string& file) {
    EXPECT_EQ(FILENAMEARY[1], file);
    EXPECT_EQ(FILEFORMATARY[1], 3);
    EXPECT_EQ(PROZTYPARY[1], 34);
    // The three fuses are packed into one number with the low fuse in the lowest byte: 0x07, 0xD9
    // and 0xE2 give 0x07D9E2.
    EXPECT_EQ(FUSEARY[1], 0x07D9E2);
  }
};

TEST_F(QuickListTest, AFileAlreadyFifthMovesToTheTop) {
  fillList();
  insert(name(5));
  expectHead(name(5));
  // Only the entries above the old position move down: 1 to 4 become 2 to 5, and 6 onwards stay.
  for (int i = 2; i <= 5; ++i) expectFormer(i, i - 1);
  for (int i = 6; i <= 20; ++i) expectFormer(i, i);
}

TEST_F(QuickListTest, ANewFileDropsTheTwentiethEntry) {
  fillList();
  insert("/new.hex");
  expectHead("/new.hex");
  for (int i = 2; i <= 20; ++i) expectFormer(i, i - 1);
}

TEST_F(QuickListTest, TheTwentiethEntryMovesToTheTopWithoutLoss) {
  fillList();
  insert(name(20));
  expectHead(name(20));
  for (int i = 2; i <= 20; ++i) expectFormer(i, i - 1);
}

TEST_F(QuickListTest, TheFirstEntryStaysAndNothingIsDuplicated) {
  fillList();
  insert(name(1));
  expectHead(name(1));
  // Nothing moves, yet expectHead requires the top entry to take the new values: its format
  // changes from 1 to 3.
  for (int i = 2; i <= 20; ++i) expectFormer(i, i);
}

TEST_F(QuickListTest, PathsDifferingInCaseAreTwoEntries) {
  insert("/img/A.hex");
  insert("/img/a.hex");
  EXPECT_EQ(FILENAMEARY[1], "/img/a.hex");
  EXPECT_EQ(FILENAMEARY[2], "/img/A.hex");
  EXPECT_EQ(FILENAMEARY[3], "");
}

TEST_F(QuickListTest, NamesThatDoNotSortAfterABlankAreNotListed) {
  fillList();
  // The empty name and a single blank are not greater than " ", and a tab (9) sorts before a blank
  // (32).
  for (const std::string& bad : {std::string(), std::string(" "), std::string("\t/x.hex")}) {
    insert(bad);
    for (int i = 1; i <= 20; ++i) expectFormer(i, i);
  }
  insert(" /x.hex");  // sorts after " ": listed
  EXPECT_EQ(FILENAMEARY[1], " /x.hex");
}

TEST_F(QuickListTest, AnEmptyListGrowsFromTheTop) {
  insert("/a.hex");
  insert("/b.hex");
  insert("/a.hex");
  EXPECT_EQ(FILENAMEARY[1], "/a.hex");
  EXPECT_EQ(FILENAMEARY[2], "/b.hex");
  // An empty third entry shows that the repeated insert moved "/a.hex" up without leaving its old
  // copy behind.
  EXPECT_EQ(FILENAMEARY[3], "");
}

}  // namespace
}  // namespace vardo::test
