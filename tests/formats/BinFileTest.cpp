// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/BinFile.h"

#include "buffer/MemRout.h"
#include "formats/RWFiles.h"
#include "settings/CoVarStd.h"
#include "support/ChildProcess.h"
#include "support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace vardo::RWFiles {
namespace {

using namespace vardo::MemRout;

// Checks loading and saving of raw binary images through the global memory buffer. A load places
// file byte n at address n, and a save writes the range from MEMSTARTADR to MEMSTOPADR. Both
// return an empty string on success and a message otherwise. Buffer and language are process-wide,
// so each test begins and ends with a reset.
class BinFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MemRout::resetState();
    CoVarStd::resetState();
    INITMEMROUT();
  }
  void TearDown() override {
    MemRout::resetState();
    CoVarStd::resetState();
  }
  test::TempDir dir;
};

TEST_F(BinFileTest, LoadsByteNAtAddressN) {
  // The explicit length is needed because the data begins with a zero byte, which would end a C
  // string at once.
  dir.write("a.bin", std::string("\x00\x01\x02\x03\x04\x05\x06\x07\x08\xFF", 10));
  EXPECT_EQ(LOADBINFILE(dir.file("a.bin")), "");
  EXPECT_EQ(MEMSTARTADR, 0);
  EXPECT_EQ(MEMSTOPADR, 9);
  EXPECT_EQ(READBYTE(8), 8);
  EXPECT_EQ(READBYTE(9), 0xFF);
  EXPECT_EQ(FIRSTDATADR, 0);
}

TEST_F(BinFileTest, LargerFileLoadsTheWholeBufferAndSaysTheRestWasNotLoaded) {
  // A sparse file larger than the buffer: zeros, with marks near the end.
  const std::string name = dir.file("big.bin");
  const int fd = ::open(name.c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, 16777216 + 100), 0);
  // 0x11 and 0x22 fill the last two buffer addresses; 0x33 falls on 0x1000000, the first one
  // beyond.
  ASSERT_EQ(::pwrite(fd, "\x11\x22\x33", 3, 0xFFFFFE), 3);
  ::close(fd);
  test::ScriptedUi ui;
  // A cut-off load still counts as a success; only the warning in the Ui tells of it.
  EXPECT_EQ(LOADBINFILE(name), "");
  EXPECT_EQ(MEMSTARTADR, 0);
  EXPECT_EQ(MEMSTOPADR, 0xFFFFFF);
  EXPECT_EQ(READBYTE(0xFFFFFE), 0x11);
  EXPECT_EQ(READBYTE(0xFFFFFF), 0x22);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].kind, MsgKind::Warning);
  EXPECT_EQ(ui.messages[0].text.rfind("Datei größer als der 16-MiB-Speicher: nur ihre ersten 16 MiB wurden geladen, "
                                      "der Rest nicht  -->  ", 0), 0u);
}

TEST_F(BinFileTest, OpenFailuresLeaveTheBufferAsItWas) {
  // The marker shows that the buffer is not cleared until the file has been opened.
  WRITEBYTE(5, 0x55);
  ::mkdir(dir.file("folder").c_str(), 0755);
  for (const std::string& name : {dir.file("missing.bin"), dir.file("folder"), std::string()}) {
    EXPECT_EQ(LOADBINFILE(name), "File : " + name + " reset error");
  }
  EXPECT_EQ(READBYTE(5), 0x55);
  EXPECT_EQ(MEMSTARTADR, 5);
}

TEST_F(BinFileTest, UnreadableFileIsAnOpenFailure) {
  dir.write("locked.bin", "abc");
  ::chmod(dir.file("locked.bin").c_str(), 0);
  // Root reads every file: the check runs as an unprivileged user.
  EXPECT_EQ(test::runUnprivileged(dir.path(), [&] {
              EXPECT_EQ(LOADBINFILE(dir.file("locked.bin")), "File : " + dir.file("locked.bin") + " reset error");
            }),
            0);
}

TEST_F(BinFileTest, ReadFailureAfterOpeningEndsWithAMessage) {
  WRITEBYTE(5, 0x55);
  // Reading the process's own memory from offset 0 fails with an input/output error.
  EXPECT_EQ(LOADBINFILE("/proc/self/mem"), "File read error");
  // A start above the stop means an empty buffer. Unlike a failed open, a failed read has already
  // cost the old contents, so address 5 reads as erased.
  EXPECT_GT(MEMSTARTADR, MEMSTOPADR);
  EXPECT_EQ(READBYTE(5), 0xFF);
}

TEST_F(BinFileTest, SavesTheImageRangeWithGapsAsErased) {
  WRITEBYTE(0x100, 0x01);
  WRITEBYTE(0x103, 0x04);
  EXPECT_EQ(SAVEBINFILE(dir.file("out.bin")), "");
  // The file starts with the byte at 0x100, not at address 0, and the unwritten 0x101 and 0x102
  // come out as 0xFF.
  EXPECT_EQ(dir.read("out.bin"), std::string("\x01\xFF\xFF\x04", 4));
  EXPECT_EQ(MEMSTARTADR, 0x100);  // the writer never changes the buffer
}

TEST_F(BinFileTest, SavedImageLoadsBackAtAddressZero) {
  for (int i = 0; i < 16; ++i) WRITEBYTE(0x100 + i, i * 3);
  ASSERT_EQ(SAVEBINFILE(dir.file("out.bin")), "");
  EXPECT_EQ(dir.read("out.bin").size(), 16u);
  ASSERT_EQ(LOADBINFILE(dir.file("out.bin")), "");
  EXPECT_EQ(MEMSTARTADR, 0);
  EXPECT_EQ(MEMSTOPADR, 15);
  // A binary file carries no addresses, so the byte 15 x 3 = 45 moves from 0x10F to 15, and its
  // old place reads as erased.
  EXPECT_EQ(READBYTE(15), 45);
  EXPECT_EQ(READBYTE(0x10F), 0xFF);
}

TEST_F(BinFileTest, WriterMessages) {
  EXPECT_EQ(SAVEBINFILE(dir.file("none.bin")), "No data in memory");
  // The check for data comes before the file is created, so no empty file is left behind.
  EXPECT_FALSE(std::filesystem::exists(dir.file("none.bin")));
  WRITEBYTE(0, 1);
  EXPECT_EQ(SAVEBINFILE(dir.path()), "Disk not ready");
  EXPECT_EQ(SAVEBINFILE(dir.file("no/such/folder.bin")), "Disk not ready");
  // This device opens normally and fails on writing, which separates the write error from the open
  // error above.
  EXPECT_EQ(SAVEBINFILE("/dev/full"), "Schreibfehler oder Diskette voll");
  CoVarStd::LANGUAGE = CoVarStd::ENGLISH;
  EXPECT_EQ(SAVEBINFILE("/dev/full"), "Disk write error or disk full");
}

TEST_F(BinFileTest, WidenedRangeReadsZeroOutsideTheWindow) {
  WRITEBYTE(MAXRAMMEM - 1, 0x12);
  WRITEBYTE(MAXRAMMEM + 2, 0x34);  // dropped, but the range grows
  ASSERT_EQ(SAVEBINFILE(dir.file("edge.bin")), "");
  // The four bytes are 0x12, the erased 0xFF at MAXRAMMEM, which still lies inside the window, and
  // zeros for the two addresses beyond it.
  EXPECT_EQ(dir.read("edge.bin"), std::string("\x12\xFF\x00\x00", 4));
}

}  // namespace
}  // namespace vardo::RWFiles
