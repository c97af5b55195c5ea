// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/RWFiles.h"

#include "buffer/MemRout.h"
#include "settings/CoVarStd.h"
#include "support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <random>

namespace vardo::RWFiles {
namespace {

using namespace vardo::MemRout;

// Drives LOADFILE and SAVEFILE, which pick a reader or writer by format code, and checks the
// returned message, the message boxes and the buffer left behind. The buffer, its address range,
// CLRMEMFLG and LANGUAGE are global, so the fixture resets them around each test; after a reset,
// messages are German and a load clears the old image. A test that merges files sets CLRMEMFLG to
// false between the loads. The boxes are collected in ui, where a test can tell a fault that is
// just returned from one that is also shown.
class RWFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MemRout::resetState();
    CoVarStd::resetState();
    INITMEMROUT();
  }
  // Runs even when an ASSERT ends a test early, so a CLRMEMFLG left false or a changed language
  // does not reach the next test.
  void TearDown() override {
    MemRout::resetState();
    CoVarStd::resetState();
  }
  test::ScriptedUi ui;
  test::TempDir dir;
};

TEST_F(RWFilesTest, MissingFileClearsTheBuffer) {
  WRITEBYTE(3, 3);
  const std::string name = dir.file("missing.hex");
  EXPECT_EQ(LOADFILE(name, INTSTHEX), "Error :  File not found  : " + name);
  // A start above the stop is how an empty buffer shows itself.
  EXPECT_GT(MEMSTARTADR, MEMSTOPADR);
  CoVarStd::LANGUAGE = CoVarStd::ENGLISH;
  EXPECT_EQ(LOADFILE(dir.path(), BINFILE), "Error :  File not found  : " + dir.path());  // a folder
  EXPECT_EQ(LOADFILE("", BINFILE), "Error :  File not found  : ");
  // A file that isn't found is reported through the return value alone, without a box.
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(RWFilesTest, MissingFileWhileMergingKeepsTheBuffer) {
  WRITEBYTE(3, 3);
  CLRMEMFLG = false;
  // Compares just the beginning, since the rest is the path of the temporary folder.
  EXPECT_EQ(LOADFILE(dir.file("missing.bin"), BINFILE).rfind("Error :  File not found  : ", 0), 0u);
  EXPECT_EQ(READBYTE(3), 3);
}

TEST_F(RWFilesTest, MessagesAreCutAt255Bytes) {
  const std::string name = "/" + std::string(300, 'n');
  EXPECT_EQ(LOADFILE(name, BINFILE).size(), 255u);
  // The text has 256 bytes, and the limit of 255 falls between the two bytes of the last
  // character. Both go, which leaves 254.
  EXPECT_EQ(limitText(std::string(254, 'a') + "\xC3\xA4"), std::string(254, 'a'));  // never half a character
}

TEST_F(RWFilesTest, UnknownCodeClearsAndReportsNoData) {
  dir.write("a.bin", "0123456789");
  WRITEBYTE(3, 3);
  // The file exists and holds ten bytes, but no reader belongs to code 9. The old image is cleared
  // all the same.
  EXPECT_EQ(LOADFILE(dir.file("a.bin"), 9), "Keine Daten in der Datei gefunden !  -->  Format OK ?");
  EXPECT_GT(MEMSTARTADR, MEMSTOPADR);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text,
            "Keine Daten in der Datei : " + dir.file("a.bin") + " gefunden !  -->  Format OK ?");
  EXPECT_EQ(ui.messages[0].buttons, Buttons::Ok);
  CoVarStd::LANGUAGE = CoVarStd::ENGLISH;
  EXPECT_EQ(LOADFILE(dir.file("a.bin"), -1), "In File no data found !  -->  Format OK ?");
  // The boxes add up over the test, so the second load is at index 1. The box names the file,
  // while the returned text does not.
  EXPECT_EQ(ui.messages[1].text, "No data found in file : " + dir.file("a.bin") + " !  -->  Format OK ?");
}

TEST_F(RWFilesTest, NoDataBoxShortensLongNames) {
  CoVarStd::LANGUAGE = CoVarStd::ENGLISH;
  // A 40-character name: its first 10 characters, "..." and its last 31.
  std::string name = dir.file("");
  // Fills the name up to 40 characters with room for the extension. The folder path with its slash
  // may take at most 36 characters, because the subtraction is unsigned and would wrap below zero.
  name += std::string(40 - name.size() - 4, 'x') + ".bin";
  ASSERT_EQ(name.size(), 40u);
  // Takes a name relative to the folder, so the path and its slash are cut off. The file is empty
  // to bring up the no-data box.
  dir.write(name.substr(dir.path().size() + 1), "");
  EXPECT_EQ(LOADFILE(name, BINFILE), "In File no data found !  -->  Format OK ?");
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text,
            "No data found in file : " + name.substr(0, 10) + "..." + name.substr(9) + " !  -->  Format OK ?");
}

TEST_F(RWFilesTest, SingleByteCountsAsNoDataButStaysInTheBuffer) {
  dir.write("one.bin", "\x42");
  EXPECT_EQ(LOADFILE(dir.file("one.bin"), BINFILE), "Keine Daten in der Datei gefunden !  -->  Format OK ?");
  EXPECT_EQ(READBYTE(0), 0x42);
  // Start and stop are both 0 here, and a range of one byte is reported as no data. The message
  // therefore does not prove that the buffer is empty.
  EXPECT_EQ(MEMSTOPADR, 0);
}

TEST_F(RWFilesTest, ReaderFaultIsReturnedUnchanged) {
  CoVarStd::LANGUAGE = CoVarStd::ENGLISH;
  // The second line has an address but no data, which is the fault. The first line is valid and
  // would leave two bytes behind if the buffer were not cleared.
  dir.write("bad.txt", "0000 01 02\r\n0010\r\n");
  EXPECT_EQ(LOADFILE(dir.file("bad.txt"), HEXFILE), "Hex-dump data not correct");
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_GT(MEMSTARTADR, MEMSTOPADR);
}

TEST_F(RWFilesTest, SuccessfulLoadScansForTheInformationBlock) {
  std::string image(0x40, '\xFF');
  // The length is given because the literal contains zero bytes, at which a plain conversion would
  // stop. Replacing 17 bytes by 17 keeps everything behind them in place.
  image.replace(0x10, 17, std::string("\0\0\x1E\x0C\x02\x00\x03\x41\xA5\x55\x07\x01\x19\xE2\xD9\xFF" "T", 17));
  image[0x21] = 0;
  dir.write("fw.bin", image);
  EXPECT_EQ(LOADFILE(dir.file("fw.bin"), BINFILE), "");
  EXPECT_EQ(SIGTYP, 7);
  EXPECT_EQ(PROZNUMMER, 0x19);
  EXPECT_EQ(DATAINFO, "T  <Vers.: 1.3 >");
  EXPECT_TRUE(ui.messages.empty());
}

// The first file fills 0 to 3 and the second 2 to 4, so the result is 01 02 AA BB CC: addresses 2
// and 3 change hands, and the stop moves from 3 to 4.
TEST_F(RWFilesTest, MergingOverwritesOnlyWhereFilesOverlap) {
  dir.write("a.txt", "0000 01 02 03 04\r\n");
  dir.write("b.txt", "0002 AA BB CC\r\n");
  ASSERT_EQ(LOADFILE(dir.file("a.txt"), HEXFILE), "");
  CLRMEMFLG = false;
  ASSERT_EQ(LOADFILE(dir.file("b.txt"), HEXFILE), "");
  CLRMEMFLG = true;
  EXPECT_EQ(READBYTE(1), 0x02);
  EXPECT_EQ(READBYTE(2), 0xAA);
  EXPECT_EQ(READBYTE(4), 0xCC);
  EXPECT_EQ(MEMSTARTADR, 0);
  EXPECT_EQ(MEMSTOPADR, 4);
}

// When merging, a fault does not clear the buffer. AA from the first line stays at address 2, the
// second line fails for want of data, and the third is not reached, so address 3 still holds 04
// from the first file.
TEST_F(RWFilesTest, FaultInAMergedFileKeepsWhatCameBeforeIt) {
  CoVarStd::LANGUAGE = CoVarStd::ENGLISH;
  dir.write("a.txt", "0000 01 02 03 04\r\n");
  dir.write("bad.txt", "0002 AA\r\n0100\r\n0003 BB\r\n");
  ASSERT_EQ(LOADFILE(dir.file("a.txt"), HEXFILE), "");
  CLRMEMFLG = false;
  EXPECT_EQ(LOADFILE(dir.file("bad.txt"), HEXFILE), "Hex-dump data not correct");
  CLRMEMFLG = true;
  EXPECT_EQ(READBYTE(2), 0xAA);
  EXPECT_EQ(READBYTE(3), 0x04);
  EXPECT_EQ(MEMSTOPADR, 3);
}

// Opening a pipe for reading normally waits for a writer, and none comes here. The load has to
// return and treat the pipe as an empty file.
TEST_F(RWFilesTest, PipeWithoutWriterDoesNotBlock) {
  const std::string fifo = dir.file("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  CoVarStd::LANGUAGE = CoVarStd::ENGLISH;
  EXPECT_EQ(LOADFILE(fifo, BINFILE), "In File no data found !  -->  Format OK ?");
  EXPECT_EQ(LOADFILE(fifo, HEXFILE), "In File no data found !  -->  Format OK ?");
}

TEST_F(RWFilesTest, EndlessDeviceIsRefusedInsteadOfHanging) {
  CoVarStd::LANGUAGE = CoVarStd::ENGLISH;
  for (int32_t code : {BINFILE, HEXFILE, INTSTHEX, TEKTHEX, TEKTEXHEX, MOTS3}) {
    // The refusal comes as an open error, so no reader gets to wait for an end of file that does
    // not exist.
    EXPECT_EQ(LOADFILE("/dev/zero", code), "File : /dev/zero reset error") << code;
  }
}

// Every reader, reached through the dispatch, survives junk: binary noise, overlong lines and
// records with random hexadecimal digits (huge counts, addresses beyond the buffer, cut records).
TEST_F(RWFilesTest, EveryReaderSurvivesJunk) {
  // A fixed seed repeats the same junk on each run, so the round and code in the trace are enough
  // to find a failure again.
  std::mt19937 rng(20240611);
  const std::string hexChars = "0123456789ABCDEFabcdef";
  const std::string starts = ":S/%0 ";
  for (int round = 0; round < 40; ++round) {
    std::string text;
    if (round % 4 == 0) {
      text.resize(3000);
      for (char& c : text) c = static_cast<char>(rng() % 256);
    } else {
      for (int line = 0; line < 20; ++line) {
        text += starts[rng() % starts.size()];
        if (rng() % 2) text += "123"[rng() % 3];
        // Every fourth round is raw bytes. Of the others, one in three has lines of up to 399
        // digits, and the rest stay below 60.
        const std::size_t len = rng() % (round % 4 == 3 ? 400 : 60);
        for (std::size_t i = 0; i < len; ++i) text += hexChars[rng() % hexChars.size()];
        text += (rng() % 3) ? "\r\n" : "\n";
      }
    }
    dir.write("junk", text);
    for (int32_t code = 0; code <= 8; ++code) {
      SCOPED_TRACE(testing::Message() << "round " << round << " code " << code);
      const std::string result = LOADFILE(dir.file("junk"), code);
      // Whatever the junk causes, a message or success, the result must keep to the 255-byte
      // limit.
      EXPECT_LE(result.size(), 255u);
    }
  }
}

TEST_F(RWFilesTest, SaveRefusesNamesNotAboveExclamationMark) {
  WRITEBYTE(0, 1);
  WRITEBYTE(1, 2);
  for (const std::string& name : {std::string(), std::string(" x.bin"), std::string("!"), std::string("\tx")}) {
    EXPECT_EQ(SAVEFILE(name, BINFILE), "Error in filename !!!") << '"' << name << '"';
    // The name is checked before the code: with a good name, an unknown code would give an empty
    // result.
    EXPECT_EQ(SAVEFILE(name, 42), "Error in filename !!!");
  }
  const auto oldPath = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  // A lone exclamation mark is refused, but one followed by more text is accepted. The name must
  // be relative to begin with that character, hence the change of folder.
  EXPECT_EQ(SAVEFILE("!a.bin", BINFILE), "");
  std::filesystem::current_path(oldPath);
  EXPECT_EQ(dir.read("!a.bin"), "\x01\x02");
}

TEST_F(RWFilesTest, SaveWithUnknownCodeWritesNothing) {
  WRITEBYTE(0, 1);
  // An empty result means no error, not that a file was written.
  EXPECT_EQ(SAVEFILE(dir.file("x.out"), 9), "");
  EXPECT_FALSE(std::filesystem::exists(dir.file("x.out")));
}

TEST_F(RWFilesTest, SaveDispatchesByCode) {
  for (int i = 0; i < 4; ++i) WRITEBYTE(0x100 + i, i + 1);
  ASSERT_EQ(SAVEFILE(dir.file("a.bin"), BINFILE), "");
  // A binary file has no addresses: it starts with the byte from 0x100, not with a gap from 0.
  EXPECT_EQ(dir.read("a.bin"), "\x01\x02\x03\x04");
  ASSERT_EQ(SAVEFILE(dir.file("a.txt"), HEXFILE), "");
  EXPECT_EQ(dir.read("a.txt"), "000100    01 02 03 04 \r\n");
  ASSERT_EQ(SAVEFILE(dir.file("st.hex"), INTSTHEX), "");
  ASSERT_EQ(SAVEFILE(dir.file("ex.hex"), INTEXHEX), "");
  // For this small image at a low address, both Intel codes give the same text.
  EXPECT_EQ(dir.read("st.hex"), dir.read("ex.hex"));
  EXPECT_EQ(MEMSTARTADR, 0x100);
  EXPECT_EQ(MEMSTOPADR, 0x103);
}

TEST(FormatForFileNameTest, ExtensionNamesTheFormat) {
  struct Row {
    const char* name;
    int32_t remembered;
    int32_t expected;
  };
  // The remembered code survives if it suits the extension: .hex keeps INTEXHEX and .srec keeps
  // MOTS2, but with BINFILE they turn to INTSTHEX and MOTS3. A numbered extension such as .s19
  // decides alone. Without a known extension the remembered code stays, and a dot in a folder name
  // does not count.
  const Row rows[] = {
      {"/a/fw.hex", BINFILE, INTSTHEX},   {"/a/FW.HEX", MOTS1, INTSTHEX},     {"/a/fw.hex", INTEXHEX, INTEXHEX},
      {"/a/fw.s19", MOTS3, MOTS1},        {"/a/fw.S28", INTSTHEX, MOTS2},     {"/a/fw.s37", MOTS1, MOTS3},
      {"/a/fw.srec", BINFILE, MOTS3},     {"/a/fw.mot", INTSTHEX, MOTS3},     {"/a/fw.srec", MOTS2, MOTS2},
      {"/a/fw.bin", INTEXHEX, BINFILE},   {"/a/fw.Bin", BINFILE, BINFILE},    {"/a/fw.tek", TEKTHEX, TEKTHEX},
      {"/a/fw.txt", HEXFILE, HEXFILE},    {"/a/fw", MOTS2, MOTS2},            {"/a.hex/fw", BINFILE, BINFILE},
      {"/a/.hex", BINFILE, INTSTHEX},     {"/a/fw.hex.bak", MOTS1, MOTS1},    {"/a/fw.hex", 42, INTSTHEX}};
  for (const Row& r : rows) {
    EXPECT_EQ(formatForFileName(r.name, r.remembered), r.expected) << r.name << " remembered " << r.remembered;
  }
}

TEST_F(RWFilesTest, FileTypeNamesInBothLanguages) {
  struct Row {
    int32_t code;
    const char* en;
    const char* de;
  };
  // The codes are written as numbers, so a change to the numbering shows up here.
  const Row rows[] = {{0, "Bin - file", "Binaer - Datei"},
                      {1, "HEX-Dump - file", "HEX-Dump - Datei"},
                      {2, "Intel standard format", "Intel Standard Format"},
                      {3, "Intel extended format", "Intel Extended Format"},
                      {4, "Tektronix standard format", "Tektronix Standard Format"},
                      {5, "Tektronix extended format", "Tektronix Extended Format"},
                      {6, "Motorola S1 file", "Motorola S1 Datei"},
                      {7, "Motorola S2 file", "Motorola S2 Datei"},
                      {8, "Motorola S3 file", "Motorola S3 Datei"},
                      {9, "Unknown format", "Unbekanntes Format"},
                      {-1, "Unknown format", "Unbekanntes Format"}};
  for (const Row& r : rows) {
    CoVarStd::LANGUAGE = CoVarStd::ENGLISH;
    EXPECT_EQ(GETFILETYPSTR(r.code), r.en);
    CoVarStd::LANGUAGE = CoVarStd::DEUTSCH;
    EXPECT_EQ(GETFILETYPSTR(r.code), r.de);
    CoVarStd::LANGUAGE = 0;  // anything but English is German
    EXPECT_EQ(GETFILETYPSTR(r.code), r.de);
  }
}

}  // namespace
}  // namespace vardo::RWFiles
