// SPDX-License-Identifier: GPL-3.0-or-later
// The file menu, dropped files and the Quick-Prog list, with a scripted Ui.
#include "MainWindowFixture.h"

#include "formats/RWFiles.h"

#include <cstdio>
#include <cstdlib>

namespace vardo::test {
namespace {

// One Intel HEX data record.
std::string intelRecord(int address, const std::string& bytes) {
  // Sixteen bytes at 0x0400 give \":10040000\": count, address, record type 00. That is nine
  // characters and the terminator, well within the buffer.
  char head[16];
  std::snprintf(head, sizeof head, ":%02X%04X00", unsigned(bytes.size()), unsigned(address));
  std::string line = head;
  // The checksum covers the count, both address bytes and the data. The type byte is 00 and adds
  // nothing.
  unsigned sum = unsigned(bytes.size()) + unsigned(address >> 8) + unsigned(address & 0xFF);
  for (unsigned char c : bytes) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", c);
    line += hex;
    sum += c;
  }
  char check[4];
  // Two's complement of the low byte of the sum. One byte 05 at 0x0400 sums to 01 + 04 + 00 + 05 =
  // 0A, so the check is F6. The outer mask turns 0x100 into 00 when the low byte is zero.
  std::snprintf(check, sizeof check, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
  return line + check + "\r\n";
}

// Writes whole records of 16 bytes, so `n` is in effect rounded up to a multiple of 16; 48 gives
// three records. The end record closes the file.
std::string intelFile(int address, size_t n) {
  std::string text;
  for (size_t i = 0; i < n; i += 16) text += intelRecord(address + int(i), countingBytes(16, int(i)));
  return text + ":00000001FF\r\n";
}

class FileMenuTest : public MainWindowTest {
 protected:
  // The settings and the buffer are shared by the whole program, so each test starts by setting
  // them: Intel HEX as format, the test's own folder as the remembered one, and a freshly
  // initialised buffer.
  FileMenuTest() {
    CoTypVar::PROZTYP = 5;
    CoTypVar::FILEFORMAT = RWFiles::INTSTHEX;
    CoTypVar::AKTFILEPATH = dir.path() + "/";
    MemRout::INITMEMROUT();
  }
};

TEST_F(FileMenuTest, FormatEntriesSetTheFormatOnly) {
  struct Entry {
    void (TFMain::*handler)();
    int32_t code;
  };
  const Entry entries[] = {{&TFMain::MI_BINAERCLICK, 0},
                           {&TFMain::MI_HEXFILECLICK, 1},
                           {&TFMain::MI_INTELHEXSTANDARDCLICK, 2},
                           {&TFMain::MI_INTELEXTENDEDFILECLICK, 3},
                           {&TFMain::MI_TEKTRONIXHEXFILECLICK, 4},
                           {&TFMain::MI_TEKTRONIXEXTHEXFILECLICK, 5},
                           {&TFMain::MI_MOTOROLAS1FILECLICK, 6},
                           {&TFMain::MI_MOTOROLAS2FILECLICK, 7},
                           {&TFMain::MI_MOTOROLAS3FILECLICK, 8}};
  // A byte at 100 puts the end of the buffer there; the check in the loop shows that choosing a
  // format leaves the buffer alone.
  MemRout::WRITEBYTE(100, 1);
  for (const Entry& e : entries) {
    // Set anew for each entry, so the empty text afterwards can only come from the handler.
    main.StatusMsg.text = "old";
    (main.*e.handler)();
    EXPECT_EQ(CoTypVar::FILEFORMAT, e.code);
    EXPECT_EQ(main.FileTyp.text, RWFiles::GETFILETYPSTR(e.code));
    EXPECT_EQ(main.StatusMsg.text, "");
    EXPECT_EQ(MemRout::MEMSTOPADR, 100);
  }
  // The menu entries run the same handlers.
  main.menu.at("MI_MotorolaS2file").handler();
  EXPECT_EQ(CoTypVar::FILEFORMAT, 7);
}

TEST_F(FileMenuTest, OpenLoadsTheChosenFile) {
  std::filesystem::create_directory(dir.file("images"));
  const std::string path = imageFile("images/app.hex", intelFile(0, 64));
  // Answers are queued before the command runs; the scripted Ui hands them out as dialogs open.
  ui.fileAnswers.push_back(path);
  main.StatusMsg.text = "old";
  main.MI_DATEI_OEFFNENCLICK();
  ASSERT_EQ(ui.fileDialogs.size(), 1u);
  // The remembered folder is the program folder with the settings: no place for images. No image
  // and no folder used yet: the home folder.
  ASSERT_NE(std::getenv("HOME"), nullptr);
  EXPECT_EQ(ui.fileDialogs[0].initialDir, std::string(std::getenv("HOME")) + "/");
  // A filter per kind of file in the program's language, all files last; the current format's first.
  EXPECT_EQ(ui.fileDialogs[0].filter,
            "Intel-HEX-Dateien (*.hex *.HEX *.ihx *.ihex);;"
            "Motorola-S-Record-Dateien (*.s19 *.s28 *.s37 *.srec *.mot *.S19 *.S28 *.S37 *.SREC *.MOT);;"
            "Tektronix-Dateien (*.tek *.hex *.TEK *.HEX);;Binaerdateien (*.bin *.BIN);;"
            "HEX-Dump-Dateien (*.txt *.dmp *.TXT *.DMP);;Alle Dateien (*)");
  EXPECT_EQ(ui.fileDialogs[0].selectedFilter, "Intel-HEX-Dateien (*.hex *.HEX *.ihx *.ihex)");
  EXPECT_EQ(ui.fileDialogs[0].fileName, "");
  EXPECT_EQ(CoTypVar::AKTFILENAME, path);
  EXPECT_EQ(CoTypVar::AKTFILEPATH, dir.path() + "/images/");
  EXPECT_EQ(main.StatusMsg.text, "");
  // 64 bytes from address 0: intelFile wrote four full records.
  EXPECT_EQ(main.MemSize.text, "64 Bytes");
  EXPECT_EQ(main.FileName.text, TFMain::shortFileName(path));
  EXPECT_TRUE(ui.messages.empty());
}

// File dialogs open where the images are: the current image's folder, else the folder of the last
// file chosen in any dialog, else the remembered folder; the program folder never.
TEST_F(FileMenuTest, DialogsOpenInTheImagesFolderOrTheLastOneUsed) {
  std::filesystem::create_directory(dir.file("images"));
  std::filesystem::create_directory(dir.file("other"));
  const std::string app = imageFile("images/app.hex", intelFile(0, 64));
  const std::string merged = imageFile("other/more.hex", intelFile(0x100, 16));
  // Only the name is set and nothing is loaded: the folder of the current image is taken from the
  // name.
  CoTypVar::AKTFILENAME = app;
  ui.fileAnswers.push_back(merged);
  // The file is chosen in \"other\", but a merge keeps the current image's name, so the next
  // dialog opens in \"images\" again.
  main.MI_DATEIHINZUFUEGENCLICK();
  EXPECT_EQ(ui.fileDialogs.back().initialDir, dir.path() + "/images/");
  // No answer is queued, which the scripted Ui treats as a cancelled dialog.
  main.MI_DATEIHINZUFUEGENCLICK();  // cancelled
  EXPECT_EQ(ui.fileDialogs.back().initialDir, dir.path() + "/images/");
  // Without a current image: the last folder a file was chosen in.
  CoTypVar::AKTFILENAME.clear();
  main.MI_DATEI_OEFFNENCLICK();
  EXPECT_EQ(ui.fileDialogs.back().initialDir, dir.path() + "/other/");
  // A current image whose folder is gone does not count; in English the filters are English.
  CoTypVar::AKTFILENAME = "/gone/fw.s19";
  CoTypVar::FILEFORMAT = RWFiles::MOTS1;
  CoVarStd::LANGUAGE = CoVarStd::ENGLISH;
  main.MI_SAVEDATACLICK();
  EXPECT_EQ(ui.fileDialogs.back().initialDir, dir.path() + "/other/");
  EXPECT_EQ(ui.fileDialogs.back().selectedFilter,
            "Motorola S-record files (*.s19 *.s28 *.s37 *.srec *.mot *.S19 *.S28 *.S37 *.SREC *.MOT)");
  // 13 is the length of \"All files (*)\", so this compares the end of the filter list.
  EXPECT_EQ(ui.fileDialogs.back().filter.substr(ui.fileDialogs.back().filter.size() - 13), "All files (*)");
}

// Saving asks before an existing file is replaced; No keeps the file and shows the dialog again.
TEST_F(FileMenuTest, SaveAsksBeforeReplacingAFile) {
  for (int a = 0; a < 32; ++a) MemRout::WRITEBYTE(a, a);
  CoTypVar::FILEFORMAT = RWFiles::BINFILE;
  dir.write("old.bin", "keep me");
  // Both save commands must ask, so the same sequence runs through each of them.
  for (void (TFMain::*save)() : {&TFMain::MI_SAVEDATACLICK, &TFMain::MIDATEISPEICHERNCLICK}) {
    ui.messages.clear();
    ui.fileDialogs.clear();
    // `answers` is empty, so the question gets its default, No. The file must then be offered
    // again, and the second entry cancels that dialog.
    ui.fileAnswers = {dir.file("old.bin"), std::nullopt};  // No (the default), then the dialog cancelled
    (main.*save)();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Die Datei " + dir.file("old.bin") + " ist schon vorhanden.\n\nSoll sie ersetzt werden ?");
    EXPECT_EQ(ui.messages[0].buttons, Buttons::YesNo);
    EXPECT_EQ(ui.messages[0].defaultButton, Button::No);
    EXPECT_EQ(ui.fileDialogs.size(), 2u);
    // The second dialog starts with the refused name, without its folder.
    EXPECT_EQ(ui.fileDialogs[1].fileName, "old.bin");
    EXPECT_EQ(dir.read("old.bin"), "keep me");
  }
  ui.fileAnswers = {dir.file("old.bin")};
  ui.answers = {Button::Yes};
  main.MI_SAVEDATACLICK();
  // 32 bytes instead of the seven of \"keep me\": the file now holds the buffer.
  EXPECT_EQ(dir.read("old.bin").size(), 32u);
  EXPECT_EQ(main.StatusMsg.text, "");
  // A new file is written without a question.
  ui.messages.clear();
  ui.fileAnswers = {dir.file("new.bin")};
  main.MI_SAVEDATACLICK();
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(dir.read("new.bin").size(), 32u);
}

TEST_F(FileMenuTest, CancelledOpenOnlyClearsTheStatus) {
  CoTypVar::AKTFILENAME = "/x/y.hex";
  // The size shown is the highest written address plus one, so a single byte at 20 makes 21 bytes.
  MemRout::WRITEBYTE(20, 1);
  main.StatusMsg.text = "old";
  main.MI_DATEI_OEFFNENCLICK();
  EXPECT_EQ(CoTypVar::AKTFILENAME, "/x/y.hex");
  EXPECT_EQ(main.StatusMsg.text, "");
  EXPECT_EQ(main.MemSize.text, "21 Bytes");
}

TEST_F(FileMenuTest, OpenRestoresTheRememberedSettingsBeforeLoading) {
  const std::string path = imageFile("plain.bin", countingBytes(300));
  // These settings are stored under the file's name by SETPROZFILEASS, which therefore needs the
  // name set first.
  CoTypVar::AKTFILENAME = path;
  CoTypVar::FILEFORMAT = RWFiles::BINFILE;
  CoTypVar::PROZTYP = 20;
  CoTypVar::FUSELOW = 1;
  CoTypVar::FUSEHIGH = 2;
  CoTypVar::FUSEEXT = 3;
  CoTypVar::SETPROZFILEASS();
  // Changed after storing, so that opening the file has something to bring back.
  CoTypVar::FILEFORMAT = RWFiles::INTSTHEX;
  CoTypVar::PROZTYP = 5;
  ui.fileAnswers.push_back(path);
  main.MI_DATEI_OEFFNENCLICK();
  EXPECT_EQ(CoTypVar::FILEFORMAT, RWFiles::BINFILE);
  EXPECT_EQ(main.StatusMsg.text, "");
  // A plain binary of 300 bytes is no Intel HEX text; the full size shows that the format was
  // restored before the file was read.
  EXPECT_EQ(main.MemSize.text, "300 Bytes");
  EXPECT_EQ(main.FuseSetting.text, "Ext.: 03  / High: 02  / Low: 01");
}

TEST_F(FileMenuTest, OpeningAMissingFileShowsTheLoaderText) {
  const std::string path = dir.file("gone.hex");
  ui.fileAnswers.push_back(path);
  main.MI_DATEI_OEFFNENCLICK();
  EXPECT_EQ(main.StatusMsg.text, "Error :  File not found  : " + path);
  // The name is shown in the error, but nothing is loaded and the buffer counts as empty.
  EXPECT_EQ(main.MemSize.text, "0 Bytes");
}

TEST_F(FileMenuTest, OpenTakesTheImagesProcessor) {
  // The fixture sets processor 5, so the ATMEGA 8 shown below can only come from the block inside
  // the image. E4, D9 and FF appear as Low, High and Ext.
  const std::string path = imageFile("dimmer.bin", imageWithInfoBlock(200, 20, 0xE4, 0xD9, 0xFF, "Dimmer"));
  CoTypVar::FILEFORMAT = RWFiles::BINFILE;
  ui.fileAnswers.push_back(path);
  main.MI_DATEI_OEFFNENCLICK();
  EXPECT_EQ(main.ProzessorTyp.text, "ATMEGA 8  (File Info)");
  EXPECT_EQ(main.FuseSetting.text, "Ext.: FF  / High: D9  / Low: E4");
  EXPECT_NE(main.LSDataInfo.text.find("Dimmer"), std::string::npos);
}

TEST_F(FileMenuTest, SaveWritesInTheCurrentFormat) {
  MemRout::INITMEMROUT();
  for (int a = 0; a < 32; ++a) MemRout::WRITEBYTE(a, a);
  CoTypVar::FILEFORMAT = RWFiles::BINFILE;
  const std::string path = dir.file("out.bin");
  ui.fileAnswers.push_back(path);
  main.MI_SAVEDATACLICK();
  EXPECT_EQ(main.StatusMsg.text, "");
  EXPECT_EQ(CoTypVar::AKTFILENAME, path);
  EXPECT_EQ(CoTypVar::AKTFILEPATH, dir.path() + "/");
  EXPECT_EQ(dir.read("out.bin").size(), 32u);
}

TEST_F(FileMenuTest, SaveOfAnEmptyBufferReportsInTheStatusLine) {
  ui.fileAnswers.push_back(dir.file("empty.hex"));
  main.MI_SAVEDATACLICK();
  // This save command reports a failure in the status line, not in a box, and leaves no empty file
  // behind.
  EXPECT_FALSE(main.StatusMsg.text.empty());
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_FALSE(std::filesystem::exists(dir.file("empty.hex")));
}

TEST_F(FileMenuTest, SaveBufferReportsInABoxAndKeepsTheFolder) {
  CoTypVar::AKTFILEPATH = "/keep/";
  ui.fileAnswers.push_back(dir.file("empty.hex"));
  main.MIDATEISPEICHERNCLICK();
  // The other save command reports the same failure in a box. It takes over the file name even so,
  // but not the folder.
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].kind, MsgKind::Error);
  EXPECT_EQ(ui.messages[0].buttons, Buttons::Ok);
  EXPECT_EQ(CoTypVar::AKTFILENAME, dir.file("empty.hex"));
  EXPECT_EQ(CoTypVar::AKTFILEPATH, "/keep/");

  for (int a = 0; a < 16; ++a) MemRout::WRITEBYTE(a, a);
  ui.fileAnswers.push_back(dir.file("full.hex"));
  main.MIDATEISPEICHERNCLICK();
  // Still the one message from the failed save: a successful one says nothing.
  EXPECT_EQ(ui.messages.size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(dir.file("full.hex")));
}

TEST_F(FileMenuTest, MergeAddsTheFileAndKeepsTheFirstName) {
  const std::string first = imageFile("low.hex", intelFile(0, 32));
  const std::string second = imageFile("high.hex", intelFile(0x400, 32));
  ui.fileAnswers.push_back(first);
  main.MI_DATEI_OEFFNENCLICK();
  ui.fileAnswers.push_back(second);
  main.MI_DATEIHINZUFUEGENCLICK();
  // The flag must be true after a merge, whether it worked or, as in the test of a failed merge,
  // did not.
  EXPECT_TRUE(MemRout::CLRMEMFLG);
  EXPECT_EQ(CoTypVar::AKTFILENAME, first);
  // The size reaches to the highest address in use, gap included: 0x400 + 32 = 1056, although only
  // 64 bytes were loaded.
  EXPECT_EQ(main.MemSize.text, std::to_string(0x400 + 32) + " Bytes");
  EXPECT_EQ(MemRout::READBYTE(5), 5);
  // Each file counts from 0 at its own start address, so offset 5 holds 5 in both; the first file
  // has survived the second.
  EXPECT_EQ(MemRout::READBYTE(0x405), 5);
  EXPECT_EQ(main.StatusMsg.text, "");
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(FileMenuTest, AFailedMergeSaysSoTwice) {
  const std::string path = dir.file("missing.hex");
  ui.fileAnswers.push_back(path);
  main.MI_DATEIHINZUFUEGENCLICK();
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].kind, MsgKind::Plain);
  // The box and the status line must carry the same text.
  EXPECT_EQ(ui.messages[0].text, "Error :  File not found  : " + path);
  EXPECT_EQ(main.StatusMsg.text, ui.messages[0].text);
  EXPECT_TRUE(MemRout::CLRMEMFLG);
}

TEST_F(FileMenuTest, ADroppedFileOpensLikeOpen) {
  const std::string path = imageFile("drop.hex", intelFile(0, 48));
  main.openDroppedFile(path);
  EXPECT_EQ(CoTypVar::AKTFILENAME, path);
  EXPECT_EQ(CoTypVar::AKTFILEPATH, dir.path() + "/");
  EXPECT_EQ(main.MemSize.text, "48 Bytes");
  EXPECT_TRUE(ui.fileDialogs.empty());
}

TEST_F(FileMenuTest, ADroppedFolderChangesNothing) {
  const std::string path = imageFile("keep.hex", intelFile(0, 48));
  // Loads a real image first, so there is a name and a size that the folder could disturb.
  main.openDroppedFile(path);
  main.openDroppedFile(dir.path());
  EXPECT_EQ(CoTypVar::AKTFILENAME, path);
  EXPECT_EQ(main.MemSize.text, "48 Bytes");
  EXPECT_EQ(main.StatusMsg.text, "Error :  File not found  : " + dir.path());
  // It exists but is no regular file, and must leave the current image alone just as a folder
  // does.
  main.openDroppedFile("/dev/null");
  EXPECT_EQ(CoTypVar::AKTFILENAME, path);
}

TEST_F(FileMenuTest, ADroppedFileOfAnotherFormatGetsTheReadersMessage) {
  // The format stays Intel HEX from the fixture: a dropped file is not read by its extension, so
  // bytes of 01 are no valid records.
  const std::string path = imageFile("raw.bin", std::string(64, '\x01'));
  main.openDroppedFile(path);
  EXPECT_FALSE(main.StatusMsg.text.empty());
  // Unlike a folder, an unreadable regular file does become the current name.
  EXPECT_EQ(CoTypVar::AKTFILENAME, path);
  // Still usable: the next file opens.
  main.openDroppedFile(imageFile("ok.hex", intelFile(0, 16)));
  EXPECT_EQ(main.MemSize.text, "16 Bytes");
}

TEST_F(FileMenuTest, AStartFileIsReadInTheFormatOfItsExtension) {
  std::filesystem::create_directory(dir.file("images"));
  const std::string path = imageFile("images/app.hex", intelFile(0, 64));
  main.FORMCREATE();
  // Set after FORMCREATE, so this is the format openStartFile finds; the .hex extension must win
  // over it.
  CoTypVar::FILEFORMAT = RWFiles::BINFILE;  // remembered from the last run
  main.openStartFile("images/./app.hex");   // relative to the working folder
  main.FORMACTIVATE();
  // The relative path has become absolute and lost its \"./\" part.
  EXPECT_EQ(CoTypVar::AKTFILENAME, path);
  EXPECT_EQ(CoTypVar::AKTFILEPATH, dir.path() + "/images/");
  EXPECT_EQ(CoTypVar::FILEFORMAT, RWFiles::INTSTHEX);
  EXPECT_EQ(main.StatusMsg.text, "");
  EXPECT_EQ(main.MemSize.text, "64 Bytes");
}

TEST_F(FileMenuTest, AStartFileWithoutAKnownExtensionTakesTheRememberedFormat) {
  const std::string path = imageFile("fw.img", countingBytes(300));
  main.FORMCREATE();
  // Stores binary as the format of this file, then clears the name and switches the format, so
  // only the stored entry can lead back to binary.
  CoTypVar::AKTFILENAME = path;
  CoTypVar::FILEFORMAT = RWFiles::BINFILE;
  CoTypVar::SETPROZFILEASS();
  CoTypVar::AKTFILENAME.clear();
  CoTypVar::FILEFORMAT = RWFiles::INTSTHEX;
  main.openStartFile(path);
  main.FORMACTIVATE();
  EXPECT_EQ(CoTypVar::FILEFORMAT, RWFiles::BINFILE);
  EXPECT_EQ(main.MemSize.text, "300 Bytes");

  // A missing start file is named in the status line.
  main.openStartFile(dir.file("gone.s19"));
  main.FORMACTIVATE();
  // The format follows the .s19 extension even though the file does not exist.
  EXPECT_EQ(CoTypVar::FILEFORMAT, RWFiles::MOTS1);
  EXPECT_EQ(main.StatusMsg.text, "Error :  File not found  : " + dir.file("gone.s19"));
}

// Adds two Quick-Prog entries to the file menu setup: number 3 names an existing file, number 4
// one that is missing.
class QuickProgTest : public FileMenuTest {
 protected:
  QuickProgTest() {
    createMarkerFile();
    CoTypVar::FILENAMEARY[3] = imageFile("q3.bin", countingBytes(128));
    CoTypVar::FILEFORMATARY[3] = RWFiles::BINFILE;
    CoTypVar::PROZTYPARY[3] = 21;
    // Three fuse bytes packed in one number, Low in the lowest byte, then High, then Ext:
    // 0xE4D9FF. The test of entry 3 expects them back separately.
    CoTypVar::FUSEARY[3] = 0xFF + 0xD9 * 256 + 0xE4 * 65536;
    CoTypVar::FILENAMEARY[4] = dir.file("gone.bin");
    CoTypVar::FILEFORMATARY[4] = RWFiles::BINFILE;
    CoTypVar::PROZTYPARY[4] = 20;
  }
};

TEST_F(QuickProgTest, AnEntryBringsItsSettingsAndFile) {
  // A folder no test file lies in: loading from the list must not move the remembered folder,
  // whereas opening through the dialog does.
  CoTypVar::AKTFILEPATH = "/keep/";
  main.menu.at("FileName3").handler();
  EXPECT_EQ(CoTypVar::AKTFILENAME, CoTypVar::FILENAMEARY[3]);
  EXPECT_EQ(CoTypVar::FILEFORMAT, RWFiles::BINFILE);
  EXPECT_EQ(CoTypVar::PROZTYP, 21);
  EXPECT_EQ(CoTypVar::FUSELOW, 0xFF);
  EXPECT_EQ(CoTypVar::FUSEHIGH, 0xD9);
  EXPECT_EQ(CoTypVar::FUSEEXT, 0xE4);
  EXPECT_EQ(CoTypVar::AKTFILEPATH, "/keep/");
  EXPECT_EQ(main.MemSize.text, "128 Bytes");
  EXPECT_EQ(main.FuseSetting.text, "Ext.: E4  / High: D9  / Low: FF");
  EXPECT_EQ(CoTypVar::FILENAMEARY[3], dir.file("q3.bin"));  // the order stays
}

TEST_F(QuickProgTest, AMissingFileShowsNoText) {
  main.StatusMsg.text = "old";
  main.FILENAME4CLICK();
  // Opening a missing file through the menu shows an error; from the list the status line is only
  // cleared, while the name is still taken over.
  EXPECT_EQ(main.StatusMsg.text, "");
  EXPECT_EQ(main.FileName.text, TFMain::shortFileName(dir.file("gone.bin")));
  EXPECT_EQ(main.MemSize.text, "0 Bytes");
}

TEST_F(QuickProgTest, ClearingAsksFirst) {
  main.QPLISTELOESCHEN_CLICK();  // the scripted answer is No
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].kind, MsgKind::Information);
  EXPECT_EQ(ui.messages[0].buttons, Buttons::YesNo);
  EXPECT_EQ(ui.messages[0].text, "Sind Sie sicher !!!");
  // After No the entry is still there.
  EXPECT_TRUE(main.menu.at("FileName3").visible);

  CoVarStd::LANGUAGE = 2;
  ui.answers.push_back(Button::Yes);
  main.QPLISTELOESCHEN_CLICK();
  EXPECT_EQ(ui.messages[1].text, "Delete the Quick-Prog. list --> are you sure ?");
  // Entries run from 1 to 20. Clearing resets each to an empty name, format 2 (Intel HEX),
  // processor 1 and no fuse bits, and hides its menu entry.
  for (int i = 1; i <= 20; ++i) {
    EXPECT_EQ(CoTypVar::FILENAMEARY[i], "");
    EXPECT_EQ(CoTypVar::FILEFORMATARY[i], 2);
    EXPECT_EQ(CoTypVar::PROZTYPARY[i], 1);
    EXPECT_EQ(CoTypVar::FUSEARY[i], 0);
    EXPECT_FALSE(main.menu.at("FileName" + std::to_string(i)).visible);
  }
  // The menu itself stays even when all its file entries are hidden.
  EXPECT_TRUE(main.menu.at("MI_QuickProg").visible);
}

TEST_F(QuickProgTest, OutOfRangeEntriesAreIgnored) {
  CoTypVar::AKTFILENAME = "/x.hex";
  // 0 and 21 lie just outside the valid range 1 to 20; the unchanged name shows that neither call
  // loaded anything.
  main.LOADQUICKFILE(0);
  main.LOADQUICKFILE(21);
  EXPECT_EQ(CoTypVar::AKTFILENAME, "/x.hex");
}

}  // namespace
}  // namespace vardo::test
