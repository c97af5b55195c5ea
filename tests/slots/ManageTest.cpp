// SPDX-License-Identifier: GPL-3.0-or-later
// Erasing all slots and switching between 4 and 16 slots, against the simulated programmer.
#include "SlotFixture.h"

namespace vardo::test {
namespace {

// Runs the menu commands that erase the programmer's flash or change its slot count, then checks
// what the simulated storage, the menu and the status line hold. A test starts a programmer with
// the options from here, fills its sixteen sectors so that an erase shows, queues the
// confirmation's answer in `ui.answers` and calls the menu handler, which runs to its end inside
// that call. A cancel or a fault halfway comes in through `ui.onProcessEvents`. fillStorage()
// works on the current `programmer`, so it follows startProgrammer().
sim::Options storage(int flashCode, int slots) {
  sim::Options o;
  o.flashCode = flashCode;
  o.slotCount = slots;
  return o;
}

class ManageTest : public SlotTest {
 protected:
  // Every sector holds something (its own number).
  void fillStorage() {
    auto& st = programmer->storage();
    // The fill values 0 to 15 never equal the erased value 0xFF, so sectorErased() is false for
    // each sector until an erase reaches it.
    for (int s = 0; s < 16; ++s) st.setSector(s, std::vector<uint8_t>(size_t(st.sectorBytes()), uint8_t(s)));
  }
  // Compares the whole sector, so one byte left over makes it count as not erased. It reads the
  // simulator directly and puts no traffic on the link.
  bool sectorErased(int s) {
    auto& st = programmer->storage();
    return st.sector(s) == std::vector<uint8_t>(size_t(st.sectorBytes()), 0xFF);
  }
};

TEST_F(ManageTest, EraseAllErasesEverySectorAfterConfirmation) {
  startProgrammer(storage(38, 4));
  fillStorage();
  main.menu.at(slotEntry(1)).caption = "P.: 1 --> OLD / Vers.: 1";
  CoVarStd::LANGUAGE = 2;
  ui.answers = {Button::Yes};

  main.menu.at("MI_DelProgFlash").handler();

  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "Are you sure ?");
  EXPECT_EQ(ui.messages[0].kind, MsgKind::Information);
  EXPECT_EQ(ui.messages[0].buttons, Buttons::YesNo);
  for (int s = 0; s < 16; ++s) EXPECT_TRUE(sectorErased(s)) << s;
  EXPECT_EQ(programmer->storage().slotCount(), 4);  // the scheme in force before
  EXPECT_EQ(main.StatusMsg.text, "Ready");
  EXPECT_EQ(dialog.LDiP, "Erase flash of Vardo");
  // One step for each sector, although the programmer is in the 4-slot scheme: the erase goes over
  // all sixteen sectors, not over four slots.
  EXPECT_EQ(dialog.SendBar.max, 16);
  EXPECT_FALSE(dialog.visible);
  EXPECT_FALSE(tap->open);
  // The captions wait for the next directory read.
  EXPECT_EQ(main.menu.at(slotEntry(1)).caption, "P.: 1 --> OLD / Vers.: 1");
}

TEST_F(ManageTest, EraseAllCancelledSkipsTheRemainingSectors) {
  startProgrammer(storage(38, 16));
  fillStorage();
  ui.answers = {Button::Yes};
  ui.onProcessEvents = [this] {
    // The bar already reads 3 while the third sector, number 2, is still to be erased, so a cancel
    // here leaves exactly sectors 0 and 1 erased.
    if (dialog.visible && dialog.SendBar.position == 3) dialog.BTNABBRECHENCLICK();
  };

  main.menu.at("MI_DelProgFlash").handler();

  EXPECT_TRUE(sectorErased(0));
  EXPECT_TRUE(sectorErased(1));
  for (int s = 2; s < 16; ++s) EXPECT_FALSE(sectorErased(s)) << s;
  // A cancelled erase still moves the bar to its maximum and ends with the ready text, so neither
  // tells it from a complete one.
  EXPECT_EQ(dialog.SendBar.position, 16);
  EXPECT_EQ(main.StatusMsg.text, "Bereit");
}

// A programmer that stops answering while its sectors are erased is given up on after one sector's
// erase time, not after sixteen of them.
TEST_F(ManageTest, EraseAllGivesUpOnAProgrammerThatStopsAnswering) {
  startProgrammer(storage(38, 16));
  fillStorage();
  ui.answers = {Button::Yes};
  // Keeps the faults from being put in a second time if the hook runs again at the same bar
  // position, and shows afterwards that this point was reached at all.
  bool silenced = false;
  ui.onProcessEvents = [&] {
    if (!silenced && dialog.visible && dialog.SendBar.position == 3) {
      programmer->faults() = sim::Faults({0, 0, 0, 0, 1});
      silenced = true;
    }
  };
  const int64_t start = clock.now;

  main.menu.at("MI_DelProgFlash").handler();

  ASSERT_TRUE(silenced);
  EXPECT_TRUE(sectorErased(0));
  EXPECT_TRUE(sectorErased(1));
  // Sector 2 is left out because the answers stop just as its turn comes; the test claims nothing
  // about it.
  for (int s = 3; s < 16; ++s) EXPECT_FALSE(sectorErased(s)) << s;
  EXPECT_EQ(main.StatusMsg.text, "Fehler bei Datenuebertragung");
  EXPECT_LT(clock.now - start, 15000);
  EXPECT_FALSE(tap->open);
}

TEST_F(ManageTest, EraseAllAnsweredNoOrWithoutProgrammerErasesNothing) {
  startProgrammer(storage(38, 16));
  fillStorage();
  main.menu.at("MI_DelProgFlash").handler();  // the cautious answer: No
  for (int s = 0; s < 16; ++s) EXPECT_FALSE(sectorErased(s)) << s;
  EXPECT_TRUE(ui.shownWindows.empty());

  sim::Options silent;
  silent.identity = sim::Identity::Silent;
  startProgrammer(silent);
  // The question from the first half has to go, since the comparison below expects the connection
  // message alone: with a silent programmer the command ends before it asks for confirmation.
  ui.messages.clear();
  main.menu.at("MI_DelProgFlash").handler();
  EXPECT_EQ(ui.texts(), std::vector<std::string>{"Keine Verbindung zum Programmer --> COM-Port pruefen"});
  EXPECT_FALSE(tap->open);
}

TEST_F(ManageTest, SwitchingToFourSlotsHidesSlotsFiveToSixteenAndBack) {
  startProgrammer(storage(38, 16));
  fillStorage();
  connectionCheck();
  main.REFRESHINFO();
  ASSERT_TRUE(main.menu.at(slotEntry(16)).visible);

  ui.answers = {Button::Yes};
  main.menu.at("MI_PgFileAnz4").handler();

  EXPECT_EQ(ui.messages.front().text, "Sind Sie sicher ?   Der Speicher wird geloescht !!!");
  EXPECT_EQ(programmer->storage().slotCount(), 4);
  EXPECT_EQ(progrout::PGFILEANZ, 4);
  for (int s = 0; s < 16; ++s) EXPECT_TRUE(sectorErased(s)) << s;
  for (int n = 1; n <= 4; ++n) EXPECT_TRUE(main.menu.at(slotEntry(n)).visible) << n;
  for (int n = 5; n <= 16; ++n) EXPECT_FALSE(main.menu.at(slotEntry(n)).visible) << n;
  // The connection check read the directory again.
  EXPECT_EQ(main.menu.at(slotEntry(2)).caption, "P.: 2 --> Frei");
  EXPECT_FALSE(tap->open);

  ui.answers = {Button::Yes};
  main.menu.at("MI_PgFileAnz16").handler();
  EXPECT_EQ(programmer->storage().slotCount(), 16);
  for (int n = 1; n <= 16; ++n) EXPECT_TRUE(main.menu.at(slotEntry(n)).visible) << n;
}

TEST_F(ManageTest, SwitchAnsweredNoChangesNothing) {
  startProgrammer(storage(38, 16));
  fillStorage();
  main.menu.at("MI_PgFileAnz4").handler();
  EXPECT_EQ(programmer->storage().slotCount(), 16);
  EXPECT_FALSE(sectorErased(0));
  // Here the question comes before the port is opened, so a No leaves the link without a single
  // connect.
  EXPECT_EQ(tap->connects, 0);
}

TEST_F(ManageTest, TheSlotCountIsSentEvenWhenTheEraseWasCancelled) {
  startProgrammer(storage(38, 16));
  fillStorage();
  ui.answers = {Button::Yes};
  ui.onProcessEvents = [this] {
    if (dialog.visible) dialog.BTNABBRECHENCLICK();
  };

  main.menu.at("MI_PgFileAnz4").handler();

  for (int s = 0; s < 16; ++s) EXPECT_FALSE(sectorErased(s)) << s;
  // The cancel stops only the erase. The new count still goes out, so the old contents stay and
  // are divided anew: slot 1 now spans sectors 0 to 3, which were slots 1 to 4.
  EXPECT_EQ(programmer->storage().slotCount(), 4);
  EXPECT_FALSE(main.menu.at(slotEntry(5)).visible);
}

}  // namespace
}  // namespace vardo::test
