// SPDX-License-Identifier: GPL-3.0-or-later
// Storing the current image in a programmer slot, end to end against the simulated programmer.
#include "SlotFixture.h"

#include <numeric>

namespace vardo::test {
namespace {

// Stores images through the slot menu's handlers, or the functions behind them, and compares the
// simulated flash, the bytes sent, the log file and the messages with what is expected. A test
// that needs a particular programmer starts it before useImage(), whose connection check fetches
// the flash code and slot count that the size limits and the choice of sectors depend on.
// Disturbances come from two sides: `tap->onWrite` watches the frames and arms `tap->filter` to
// change an answer, while `ui.onProcessEvents` acts in the middle of a running store.
constexpr const char* kStored = "Daten erfolgreich in Programmer uebertragen";
constexpr const char* kFailed = "Fehler bei Datenuebertragung";

sim::Options storage(int flashCode, int slots) {
  sim::Options o;
  o.flashCode = flashCode;
  o.slotCount = slots;
  return o;
}

// The 40 header bytes and image bytes 0 .. MSA-8 the slot must hold, for an image `image` whose
// buffer is filled with 255 beyond it.
std::vector<uint8_t> expectedSlot(const std::string& image) {
  const int64_t stop = int64_t(image.size()) - 1;
  // Rounds up so that header and image together make whole 32-byte blocks. For 1000 bytes `stop`
  // is 999, (999 + 51) | 31 is 1055, and bytes 0 to 1047 are stored: 40 + 1048 = 1088, or 34
  // blocks. Ending 8 bytes early makes up for the header being 8 bytes longer than one block.
  const int64_t msa = (stop + 51) | 31;
  std::vector<uint8_t> out;
  // The header is built from the image held in memory at this moment, so call this while the image
  // under test is still the loaded one.
  const auto header = FlSave::slotHeader();
  out.insert(out.end(), header.begin(), header.end());
  for (int64_t a = 0; a <= msa - 8; ++a) out.push_back(a <= stop ? uint8_t(image[size_t(a)]) : 0xFF);
  return out;
}

TEST_F(SlotTest, StoresHeaderAndImageInASlotOfTheSixteenSlotScheme) {
  startProgrammer(storage(38, 16));
  const std::string image = imageWithInfoBlock(1000, 25, 2, "SLOTNAME");
  useImage(image);
  // Something old in the slot, that the erase must take away.
  programmer->storage().setSector(2, std::vector<uint8_t>(size_t(programmer->storage().sectorBytes()), 0x00));

  // Menu entries and the log count slots from 1, the simulator counts sectors and slots from 0:
  // entry 3 is sector 2 here and checkSlot(2) further down.
  main.menu.at(slotEntry(3)).handler();

  EXPECT_EQ(main.StatusMsg.text, kStored);
  EXPECT_TRUE(ui.messages.empty()) << ui.messages.front().text;
  const auto header = FlSave::slotHeader();
  int sum = 0;
  // Runs one address past the image: the checksum covers length + 1 bytes, and address 1000 holds
  // the filler 255. A loop that stopped at 999 would give a sum the programmer's own check
  // rejects.
  for (int a = 0; a <= 1000; ++a) sum += MemRout::READBYTE(a);
  // The length is stored low byte first, 232 + 3 * 256 = 1000. The bytes from index 11 on come
  // from the information block in reverse order, from device type 9 back to erase time 5, and the
  // name is padded with spaces to 20 characters.
  const std::vector<uint8_t> expectedHeader = {
      uint8_t(sum & 0xFF), 232, 3, 0, 0x11, 0x22, 0x33, 25, 2, 255, 255, 9, 3, 4, 7, 5,
      'S', 'L', 'O', 'T', 'N', 'A', 'M', 'E', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
      0, 0, 0, 0};
  EXPECT_EQ(std::vector<uint8_t>(header.begin(), header.end()), expectedHeader);

  // Header, image 0 .. 999, 48 bytes of what follows (255), then nothing more.
  const auto expected = expectedSlot(image);
  ASSERT_EQ(expected.size(), 40u + 1048u);
  const auto stored = slotBytes(3, expected.size() + 64);
  EXPECT_EQ(std::vector<uint8_t>(stored.begin(), stored.begin() + long(expected.size())), expected);
  EXPECT_EQ(std::vector<uint8_t>(stored.begin() + long(expected.size()), stored.end()), std::vector<uint8_t>(64, 0xFF));

  // 34 blocks in all: full frames and the blocks of 255 sent as the single byte 221.
  size_t erasedBlocks = 0;
  // Header and image take 1040 bytes, so the 33rd block is half image and half 255, and only the
  // 34th is 255 throughout and goes out as the single byte.
  for (const auto& w : tap->writes) erasedBlocks += w.size() == 1 && w[0] == 0xDD;
  EXPECT_EQ(blockFrames().size() + erasedBlocks, 34u);

  EXPECT_EQ(programmer->storage().checkSlot(2), 6);
  EXPECT_EQ(main.menu.at(slotEntry(3)).caption, "P.: 3 --> SLOTNAME / Vers.: 2");
  EXPECT_EQ(logText(), "SendVardo :    3\r\nSendVardo Ende  0\r\n");
  EXPECT_FALSE(tap->open);
  EXPECT_FALSE(dialog.visible);
  EXPECT_EQ(dialog.SendBar.position, dialog.SendBar.max);
  // 1050 is the last address 999 plus 51, before the rounding used in expectedSlot(); 105 is a
  // tenth of it on top.
  EXPECT_EQ(dialog.SendBar.max, 1050 + 105);
}

TEST_F(SlotTest, StoresInTheFourSlotSchemeAfterErasingTheSlotsFourSectors) {
  startProgrammer(storage(38, 4));
  const std::string image = imageWithInfoBlock(3000, 25, 7, "FOUR");
  useImage(image);
  auto& st = programmer->storage();
  // Covers the slot's sectors 8 to 11 and one neighbour on each side, so an erase that reaches too
  // far shows up as well as one that stops short.
  for (int s = 7; s <= 12; ++s) st.setSector(s, std::vector<uint8_t>(size_t(st.sectorBytes()), 0x00));

  main.menu.at(slotEntry(3)).handler();

  EXPECT_EQ(main.StatusMsg.text, kStored);
  // Sectors 8 .. 11 erased one by one in the 16-slot scheme, then slot 2 of the 4-slot scheme.
  std::vector<uint8_t> commands;
  for (size_t i = 0; i < tap->writes.size(); ++i) {
    const auto& w = tap->writes[i];
    // A command and its argument are separate one-byte writes, so the argument is taken from the
    // write that follows. That write is then looked at again as a possible command, which does no
    // harm for the erase sequence, as its arguments 2 to 16 match none of the codes.
    if (w.size() == 1 && (w[0] == 0xE4 || w[0] == 0xE5) && i + 1 < tap->writes.size()) {
      commands.push_back(w[0]);
      commands.push_back(tap->writes[i + 1][0]);
    } else if (w.size() == 1 && w[0] == 0xD5) {
      commands.push_back(0xD5);
    }
  }
  const std::vector<uint8_t> erase = {0xE5, 16, 0xE4, 8, 0xD5, 0xE4, 9, 0xD5, 0xE4, 10, 0xD5, 0xE4, 11, 0xD5,
                                      0xE5, 4,  0xE4, 2};
  // Without this check the iterator below would run past the end of a shorter list. Only the
  // beginning is compared, because the store goes on sending commands after the erase.
  ASSERT_GE(commands.size(), erase.size());
  EXPECT_EQ(std::vector<uint8_t>(commands.begin(), commands.begin() + long(erase.size())), erase);

  const auto expected = expectedSlot(image);
  const auto stored = slotBytes(3, expected.size());
  EXPECT_EQ(stored, expected);
  EXPECT_EQ(st.slotBase(2), 2 * 4 * st.sectorBytes());
  // Sector 8 is missing because it holds the image, already compared above. An image of 3000 bytes
  // ends far inside that first sector, so the other three must be blank.
  for (int s = 9; s <= 11; ++s) EXPECT_EQ(st.sector(s), std::vector<uint8_t>(size_t(st.sectorBytes()), 0xFF)) << s;
  EXPECT_EQ(st.at(7 * st.sectorBytes()), 0x00);   // the slot before is untouched
  EXPECT_EQ(st.at(12 * st.sectorBytes()), 0x00);  // and the one after
  EXPECT_EQ(main.menu.at(slotEntry(3)).caption, "P.: 3 --> FOUR / Vers.: 7");
  EXPECT_EQ(main.menu.at(slotEntry(2)).caption, "P.: 2 --> Frei");
  EXPECT_FALSE(main.menu.at(slotEntry(5)).visible);
}

// `largest` is the highest last address still accepted, not a byte count: with 130000 an image of
// 130001 bytes passes and one of 130002 is refused. Each limit lies a little below the real slot
// size, such as 131072 bytes for flash code 38 with 16 slots.
struct LimitCase {
  int flashCode;
  int slots;
  int32_t largest;
  const char* german;
  const char* english;
};

TEST_F(SlotTest, SizeLimitsRefuseBeforeThePortOpens) {
  const LimitCase cases[] = {
      {38, 16, 130000, "Speicherbedarf zu gross (max. 130 KByte)", "Storage requirements too big (max. 130 KByte)"},
      {38, 4, 523000, "Speicherbedarf zu gross (max. 523 KByte)", "Storage requirements too big (max. 523 KByte)"},
      {40, 16, 523000, "Speicherbedarf zu gross (max. 523 KByte)", "Storage requirements too big (max. 523 KByte)"},
      {40, 4, 2000000, "Speicherbedarf zu gross (max. 2000 KByte)", "Storage requirements too big (max. 2000 KByte)"},
  };
  // A programmer that does not answer: an image within the limit gets as far as the connection.
  sim::Options silent;
  silent.identity = sim::Identity::Silent;
  startProgrammer(silent);
  for (const auto& c : cases) {
    for (int language : {1, 2}) {
      for (int32_t stop : {c.largest, c.largest + 1}) {
        SCOPED_TRACE(std::to_string(c.flashCode) + "/" + std::to_string(c.slots) + " " + std::to_string(stop));
        CoVarStd::LANGUAGE = language;
        MemRout::CLEARMEM();
        MemRout::WRITEBYTE(0, 1);
        // Two single bytes are enough for a large image, since the size check goes by the last
        // address written.
        MemRout::WRITEBYTE(stop, 1);
        // Set by hand because the silent programmer can't report them, and the limit is chosen
        // from these two values before any connection is tried.
        progrout::FLASHCODE = c.flashCode;
        progrout::PGFILEANZ = c.slots;
        ui.messages.clear();
        tap->connects = 0;

        DATENINFLASHSENDEN(dialog, frame, 1);

        ASSERT_EQ(ui.messages.size(), 1u);
        if (stop > c.largest) {
          EXPECT_EQ(ui.messages[0].text, language == 2 ? c.english : c.german);
          EXPECT_EQ(ui.messages[0].kind, MsgKind::Error);
          EXPECT_EQ(tap->connects, 0);
        } else {
          EXPECT_EQ(ui.messages[0].text, language == 2 ? "No connection to the programmer --> check the COM port"
                                                        : "Keine Verbindung zum Programmer --> COM-Port pruefen");
          EXPECT_EQ(tap->connects, 1);
        }
      }
    }
  }
  // Any other flash code sets no limit.
  EXPECT_EQ(FlSave::storageLimitText(0, 16, 16000000), "");
}

TEST_F(SlotTest, AFileThatGrewOnDiskIsRefusedAfterTheReload) {
  startProgrammer(storage(38, 16));
  const std::string path = useImage(imageWithInfoBlock(1000, 25, 2, "GROWN"));
  // Changes the file after it was loaded. The 1000 bytes in memory would pass the limit, so the
  // refusal shows that the size is checked again after the file is reread: 130002 bytes end at
  // address 130001, one above the limit.
  dir.write("image.bin", std::string(130002, '\x01'));

  main.menu.at(slotEntry(1)).handler();

  EXPECT_EQ(ui.texts(), std::vector<std::string>{"Speicherbedarf zu gross (max. 130 KByte)"});
  EXPECT_TRUE(blockFrames().empty());
  EXPECT_FALSE(tap->open);
}

// The checksum answer to the block frame with number `frameNumber` (from 1) passes `filter`.
void tamperWithAnswerTo(LinkTap& tap, int frameNumber, std::function<int(int)> filter) {
  // Shared ownership, because the hook goes on counting long after this function has returned.
  auto count = std::make_shared<int>(0);
  tap.onWrite = [&tap, count, frameNumber, filter](const std::vector<uint8_t>& w) {
    // The counter moves only for block frames, since the tests before it fail for other writes,
    // and a resent block counts too. The filter is armed before the answer is read; with the
    // fixture's `filterOnce` it serves a single answer, so the repeated frame gets its true
    // checksum.
    if (w.size() == 33 && w[0] == 0xE7 && ++*count == frameNumber) tap.filter = filter;
  };
}

TEST_F(SlotTest, AChecksumMismatchIsLoggedAndTheBlockSentAgain) {
  startProgrammer(storage(38, 16));
  const std::string image = imageWithInfoBlock(1000, 25, 2, "RETRY");
  useImage(image);
  int answered = -1;
  tamperWithAnswerTo(*tap, 5, [&answered](int b) {
    // The XOR with a value other than zero always differs from the true checksum. The changed
    // value is kept because the log must show exactly what was received.
    answered = b ^ 0x5A;
    return answered;
  });

  main.menu.at(slotEntry(2)).handler();

  EXPECT_EQ(main.StatusMsg.text, kStored);
  const auto frames = blockFrames();
  ASSERT_GE(frames.size(), 6u);
  EXPECT_EQ(frames[4], frames[5]);
  int sum = 0;
  // Starts at 1 because byte 0 is the command 0xE7, which isn't part of the block checksum.
  for (size_t i = 1; i < 33; ++i) sum += frames[4][i];
  EXPECT_EQ(logText(), "SendVardo :    2\r\nPrüfsumme Ist  :   " + std::to_string(answered) +
                           "\r\nPrüfsumme Soll :   " + std::to_string(sum & 0xFF) + "\r\nSendVardo Ende  0\r\n");
  EXPECT_EQ(slotBytes(2, expectedSlot(image).size()), expectedSlot(image));
}

TEST_F(SlotTest, ABlockAnsweredWithSilenceIsSentAgainAndTheStoreRecovers) {
  startProgrammer(storage(38, 16));
  const std::string image = imageWithInfoBlock(1000, 25, 2, "SILENCE");
  useImage(image);
  // -1 is what a read returns on a time-out. The programmer did receive the block and only its
  // answer is lost, so the same block arrives twice; the comparison of the slot below proves that
  // the repeat doesn't shift the data after it.
  tamperWithAnswerTo(*tap, 3, [](int) { return -1; });

  main.menu.at(slotEntry(16)).handler();

  EXPECT_EQ(main.StatusMsg.text, kStored);
  EXPECT_NE(logText().find("Prüfsumme Ist  :   -1\r\nPrüfsumme Soll :   "), std::string::npos);
  EXPECT_EQ(slotBytes(16, expectedSlot(image).size()), expectedSlot(image));
  EXPECT_EQ(programmer->storage().checkSlot(15), 6);
}

TEST_F(SlotTest, RetriesExhaustedEndTheStoreAndTheProgramStaysUsable) {
  startProgrammer(storage(38, 16));
  const std::string image = imageWithInfoBlock(1000, 25, 2, "EXHAUST");
  useImage(image);
  auto count = std::make_shared<int>(0);
  tap->onWrite = [this, count](const std::vector<uint8_t>& w) {
    // Arms the filter anew at each frame from the third on, because a filter that serves only once
    // would let the first repeat succeed.
    if (w.size() == 33 && w[0] == 0xE7 && ++*count >= 3) tap->filter = [](int) { return -1; };
  };

  main.menu.at(slotEntry(1)).handler();

  EXPECT_EQ(main.StatusMsg.text, kFailed);
  EXPECT_EQ(ui.texts(), std::vector<std::string>{kFailed});
  const auto frames = blockFrames();
  ASSERT_EQ(frames.size(), 7u);  // two good blocks, then the third five times
  for (size_t i = 3; i < 7; ++i) EXPECT_EQ(frames[i], frames[2]);
  size_t pairs = 0;
  // Each failed attempt logs one pair of checksum lines, so the count equals the five sendings of
  // the third block. `++pos` steps past the start of a match; without it the search would find the
  // same place forever.
  for (size_t pos = 0; (pos = logText().find("Prüfsumme Soll", pos)) != std::string::npos; ++pos) ++pairs;
  EXPECT_EQ(pairs, 5u);
  EXPECT_EQ(logText().find("SendVardo Ende"), std::string::npos);
  EXPECT_FALSE(tap->open);
  EXPECT_FALSE(dialog.visible);
  // No page-rest programming after a failed block.
  for (const auto& w : tap->writes) EXPECT_FALSE(w.size() == 1 && w[0] == 0xDC);

  // The frame counter is already past 3, so a hook left in place would spoil this second store
  // too. It runs without any reset, which shows that a failed store leaves nothing behind that
  // blocks the next one.
  tap->onWrite = nullptr;
  ui.messages.clear();
  main.menu.at(slotEntry(1)).handler();
  EXPECT_EQ(main.StatusMsg.text, kStored);
  EXPECT_EQ(slotBytes(1, expectedSlot(image).size()), expectedSlot(image));
}

TEST_F(SlotTest, CancelDuringTheDataLoopEndsWithoutPageRest) {
  startProgrammer(storage(38, 16));
  useImage(imageWithInfoBlock(4000, 25, 2, "CANCEL"));
  ui.onProcessEvents = [this] {
    // The bar advances with the bytes sent, so this cancels after roughly a quarter of the
    // 4000-byte image, with header and first blocks already stored.
    if (dialog.visible && dialog.SendBar.position > 1000) dialog.BTNABBRECHENCLICK();
  };

  main.menu.at(slotEntry(5)).handler();

  EXPECT_TRUE(FlSave::ABBRUCHFLG);
  EXPECT_EQ(main.StatusMsg.text, kFailed);
  EXPECT_EQ(ui.texts(), std::vector<std::string>{kFailed});
  // After a cancel neither the page rest (0xDC) nor the flash check (0xE8) may be sent; the store
  // counts as failed and the slot keeps an incomplete image.
  for (const auto& w : tap->writes) EXPECT_FALSE(w.size() == 1 && (w[0] == 0xDC || w[0] == 0xE8));
  EXPECT_LT(blockFrames().size(), 4000u / 32);
  EXPECT_FALSE(tap->open);
  // The stored header carries the checksum of the complete image, so a slot that was only partly
  // written can't pass the programmer's check.
  EXPECT_NE(programmer->storage().checkSlot(4), 6);
}

TEST_F(SlotTest, AFailedFlashCheckIsLoggedAsTestFlashError) {
  startProgrammer(storage(38, 16));
  useImage(imageWithInfoBlock(1000, 25, 2, "CHECK"));
  bool spoiled = false;
  ui.onProcessEvents = [this, &spoiled] {
    // Waits for the status text of the check step. Damage done earlier could be overwritten by
    // blocks still to come, and the text is the German one, so the test depends on the language
    // staying at its default.
    if (spoiled || dialog.LStatus != "Flash prüfen ....") return;
    // A cell of the stored image loses a bit, as worn flash does.
    auto& st = programmer->storage();
    auto sector = st.sector(6);
    // Sector byte 100 is image byte 60 behind the 40-byte header: 60 * 7 + 3 = 423, stored as
    // 0xA7. The mask turns it into 0x26, which lowers the sum by 129, so the checksum in the
    // header no longer fits.
    sector[100] &= 0x7E;
    st.setSector(6, sector);
    spoiled = true;
  };

  main.menu.at(slotEntry(7)).handler();

  EXPECT_TRUE(spoiled);
  EXPECT_EQ(main.StatusMsg.text, kFailed);
  EXPECT_EQ(logText(), "SendVardo :    7\r\nTestFlashError  0\r\n");
  EXPECT_FALSE(tap->open);
}

TEST_F(SlotTest, AnotherProgrammerModelIsNotConnectedAndNothingIsSent) {
  sim::Options other;
  other.identity = sim::Identity::OtherModel;
  startProgrammer(other);
  useImage(imageWithInfoBlock(1000, 25, 2, "OTHER"));

  main.menu.at(slotEntry(1)).handler();

  EXPECT_EQ(progrout::PROGRTYP, 162);
  EXPECT_EQ(ui.texts(), std::vector<std::string>{"Keine Verbindung zum Programmer --> COM-Port pruefen"});
  for (const auto& w : tap->writes) EXPECT_FALSE(w[0] == 0xE5 || w[0] == 0xE4 || w[0] == 0xE7);
  EXPECT_FALSE(tap->open);
}

TEST_F(SlotTest, WithProgrammerType162TheDialogFlashesUpAndSendsNothing) {
  useImage(imageWithInfoBlock(1000, 25, 2, "OTHER"));
  // Set after useImage(), whose connection check would replace it with the type the programmer
  // reports. The dialog is called directly because the menu command already refuses this type as
  // not connected, as the test before shows.
  progrout::PROGRTYP = 162;
  // Drops the traffic of the connection check, so that any write found below must come from the
  // dialog.
  tap->writes.clear();

  EXPECT_FALSE(dialog.SENDDATAINFLASH(1));

  EXPECT_EQ(ui.shownWindows, std::vector<std::string>{"TFFlashSave"});
  EXPECT_FALSE(dialog.visible);
  EXPECT_TRUE(tap->writes.empty());
}

TEST_F(SlotTest, TheProgrammersBootloaderIsTheWrongProgrammer) {
  sim::Options boot;
  boot.startInBootloader = true;
  startProgrammer(boot);
  useImage(imageWithInfoBlock(1000, 25, 2, "BOOT"));
  CoVarStd::LANGUAGE = 2;

  main.menu.at(slotEntry(1)).handler();

  EXPECT_EQ(ui.texts(), std::vector<std::string>{"Wrong programmer !!!"});
  EXPECT_EQ(main.StatusMsg.text, "Wrong programmer !!!");
  EXPECT_TRUE(blockFrames().empty());
}

TEST_F(SlotTest, AnImageOfFiveBytesIsNoData) {
  // Too short to count as data: the command reports that first and the general failure second, and
  // ends before the dialog opens or a block is sent.
  useImage(std::string(5, '\x01'));
  CoVarStd::LANGUAGE = 2;

  main.menu.at(slotEntry(1)).handler();

  EXPECT_EQ(ui.texts(), (std::vector<std::string>{"Error : No data in PC-RAM --> Open file",
                                                   "Error during data transfer"}));
  EXPECT_TRUE(ui.shownWindows.empty());
  EXPECT_TRUE(blockFrames().empty());
}

TEST_F(SlotTest, AnImageFileThatVanishedIsReportedAndNothingIsErased) {
  startProgrammer(storage(38, 16));
  const std::string path = useImage(imageWithInfoBlock(1000, 25, 2, "GONE"));
  // The image is still complete in memory, yet the command rereads the file and stops when that
  // fails, before the erase. The old slot contents therefore survive.
  std::filesystem::remove(path);

  main.menu.at(slotEntry(1)).handler();

  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].kind, MsgKind::Plain);
  EXPECT_NE(ui.messages[0].text.find(path), std::string::npos);
  EXPECT_EQ(main.StatusMsg.text, ui.messages[0].text);
  for (const auto& w : tap->writes) EXPECT_FALSE(w[0] == 0xD5 || w[0] == 0xE7);
  EXPECT_FALSE(tap->open);
  EXPECT_TRUE(ui.shownWindows.empty());
}

TEST_F(SlotTest, DialogCaptionsAndMessagesFollowTheLanguage) {
  dialog.SETLANGUAGE(2);
  EXPECT_EQ(dialog.caption, "Transfer data to programmer");
  EXPECT_EQ(dialog.LDiP, "Send data to programmer");
  EXPECT_EQ(dialog.BtnAbbrechen, "Cancel");
  dialog.SETLANGUAGE(3);
  EXPECT_EQ(dialog.BtnAbbrechen, "Cancel");
  dialog.SETLANGUAGE(1);
  EXPECT_EQ(dialog.caption, "Daten zum Programmer senden");
  EXPECT_EQ(dialog.LDiP, "Daten in Programmer übertragen");
  EXPECT_EQ(dialog.BtnAbbrechen, "Abbrechen");

  CoVarStd::LANGUAGE = 2;
  EXPECT_EQ(FlSave::LKORR("Daten in Programmer übertragen"), "Tranfere data to programmer");
  EXPECT_EQ(FlSave::LKORR("Flash prüfen ...."), "Check Flash ....");
  // A text that has no different English form comes back as it was, and language 1 returns the
  // German text unchanged.
  EXPECT_EQ(FlSave::LKORR("Erase ...."), "Erase ....");
  CoVarStd::LANGUAGE = 1;
  EXPECT_EQ(FlSave::LKORR("Flash prüfen ...."), "Flash prüfen ....");
}

TEST_F(SlotTest, HeaderEdgeValues) {
  MemRout::CLEARMEM();
  for (int a = 0; a < 100; ++a) MemRout::WRITEBYTE(a, 1);
  // -1 stands for a value never set and ends up in the one-byte header fields as 255.
  MemRout::PROZNUMMER = -1;
  MemRout::GTYPNR = -1;
  MemRout::APPPAGELEN = 0x21;
  auto h = FlSave::slotHeader();
  EXPECT_EQ(h[7], 255);
  EXPECT_EQ(h[11], 255);
  EXPECT_EQ(h[10], 63);  // an unknown processor has pages of 64 bytes
  EXPECT_EQ(std::vector<uint8_t>(h.begin() + 16, h.end()), std::vector<uint8_t>(24, 0));  // never named
  // A hundred bytes of 1 plus the filler 255 at address 100 make 355, of which the low byte 99 is
  // stored.
  EXPECT_EQ(h[0], (100 + 255) & 0xFF);  // one byte past the image counts
  MemRout::PROZNUMMER = 240;  // a generic CPU: the page length of the block, bit 0 cleared
  h = FlSave::slotHeader();
  EXPECT_EQ(h[10], 0x20);
  EXPECT_EQ(h[9], 0);
}

}  // namespace
}  // namespace vardo::test

namespace vardo::test {
namespace {

TEST_F(SlotTest, ASlotBeyondTheFourSlotSchemeIsNotWritten) {
  sim::Options four;
  four.flashCode = 38;
  four.slotCount = 4;
  startProgrammer(four);
  useImage(imageWithInfoBlock(1000, 25, 2, "BEYOND"));
  auto& st = programmer->storage();
  for (int s = 0; s < 16; ++s) st.setSector(s, std::vector<uint8_t>(size_t(st.sectorBytes()), 0x00));

  // Called directly with slot 5, since the menu hides the entries above 4 in this scheme. The
  // refusal must come before a slot is selected, so not even 0xE4 may appear among the writes.
  DATENINFLASHSENDEN(dialog, frame, 5);

  EXPECT_EQ(main.StatusMsg.text, "Fehler bei Datenuebertragung");
  for (const auto& w : tap->writes) EXPECT_FALSE(w[0] == 0xD5 || w[0] == 0xE7 || w[0] == 0xE4);
  // The first byte of each sector is enough, because an erase would set the whole sector to 0xFF.
  for (int s = 0; s < 16; ++s) EXPECT_EQ(st.at(s * st.sectorBytes()), 0x00) << s;
  EXPECT_FALSE(tap->open);
}

}  // namespace
}  // namespace vardo::test

namespace vardo::test {
namespace {

// The 4th answer (the slot count) to the version query is lost: on the first query only, or on
// every one. A slot count put in for the missing answer must not choose the sectors: the versions
// are read again, and when they never come whole nothing is erased.
TEST_F(SlotTest, ALostSlotCountIsReadAgainAndNeverChoosesTheSectors) {
  for (const bool always : {false, true}) {
    SCOPED_TRACE(always ? "lost every time" : "lost once");
    startProgrammer(storage(38, 4));
    const std::string image = imageWithInfoBlock(1000, 25, 2, "COUNT");
    useImage(image);
    auto& st = programmer->storage();
    for (int s = 0; s < 16; ++s) st.setSector(s, std::vector<uint8_t>(size_t(st.sectorBytes()), 0x00));
    *tap = LinkTap{};
    // Position within the answers to the version query: -1 means none is running, and each 0xC2
    // sets it to 0. The tap was reset after useImage(), so that connection check is not counted.
    auto answers = std::make_shared<int>(-1);
    auto losses = std::make_shared<int>(0);
    tap->onWrite = [answers](const std::vector<uint8_t>& w) {
      if (w == std::vector<uint8_t>{0xC2}) *answers = 0;
    };
    tap->filter = [answers, losses, always](int b) {
      // Lets every answer through except the fourth after 0xC2. The count then goes back to -1, so
      // later answers pass untouched until the next query.
      if (*answers < 0 || ++*answers != 4) return b;
      *answers = -1;
      // In the run that loses it once, `losses` becomes 1 at the first query and 2 at the second,
      // whose slot count then gets through.
      return (always || ++*losses == 1) ? -1 : b;
    };

    DATENINFLASHSENDEN(dialog, frame, 2);

    EXPECT_EQ(st.slotCount(), 4);
    if (always) {
      EXPECT_EQ(main.StatusMsg.text, kFailed);
      // Not even the switch to the 16-slot scheme (0xE5) may go out, as the erase would start with
      // it.
      for (const auto& w : tap->writes) EXPECT_FALSE(w[0] == 0xD5 || w[0] == 0xE5 || w[0] == 0xE7);
      for (int s = 0; s < 16; ++s) EXPECT_EQ(st.at(s * st.sectorBytes()), 0x00) << s;
    } else {
      EXPECT_EQ(main.StatusMsg.text, kStored);
      EXPECT_EQ(slotBytes(2, expectedSlot(image).size()), expectedSlot(image));
      // In the 4-slot scheme slot 2 begins at sector 4. Had a count of 16 been assumed, sector 1
      // would have been erased instead and would read 0xFF here.
      EXPECT_EQ(st.at(1 * st.sectorBytes()), 0x00);  // sector 1 (slot 2 of the 16-slot scheme)
    }
    EXPECT_FALSE(tap->open);
  }
}

}  // namespace
}  // namespace vardo::test
