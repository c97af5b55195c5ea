// SPDX-License-Identifier: GPL-3.0-or-later
// Every writer replaces its file whole or not at all: a size limit (a full disk) in the middle of
// a save leaves the old file as it was and no temporary file behind.
#include "formats/RWFiles.h"
#include "formats/Scramble.h"

#include "formats/ImageBufferTest.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>

namespace vardo::RWFiles {
namespace {

using RWFilesSaveTest = ImageBufferTest;

// Saves over existing files and then looks at the folder from outside: the content of the target,
// its mode or link, and the number of entries, which would reveal a leftover file. The image comes
// from the shared buffer for SAVEFILE and from an input file for the scrambler. Failures are
// forced by a size limit in a child process or by input that the scrambler refuses.
std::ptrdiff_t entriesIn(const std::string& folder) {
  return std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator());
}

TEST_F(RWFilesSaveTest, ASizeLimitInTheMiddleLeavesTheOldFileOfEveryFormat) {
  // Longer than the 4096-byte limit, so a target that was cut or partly overwritten could not
  // compare equal. The image of 0x4000 bytes passes the limit in every format too.
  const std::string old(20000, 'o');
  for (int32_t a = 0; a < 0x4000; ++a) MemRout::WRITEBYTE(a, (a * 7) & 0xFF);
  MemRout::GETDATAINFO();
  // Relies on the format codes being consecutive from BINFILE to MOTS3.
  for (int32_t code = BINFILE; code <= MOTS3; ++code) {
    SCOPED_TRACE(code);
    dir.write("image", old);
    EXPECT_EQ(test::runInChild([&] {
                test::limitFileSize(4096);
                EXPECT_EQ(SAVEFILE(dir.file("image"), code), writeErrorMessage());
              }),
              0);
    EXPECT_EQ(dir.read("image"), old);
    EXPECT_EQ(entriesIn(dir.path()), 1) << "a temporary file was left behind";
  }
}

TEST_F(RWFilesSaveTest, AReplacedFileKeepsItsModeAndALinkStaysALink) {
  MemRout::WRITEBYTE(0, 1);
  MemRout::WRITEBYTE(1, 2);
  dir.write("kept.bin", "old");
  ::chmod(dir.file("kept.bin").c_str(), 0640);
  ASSERT_EQ(SAVEFILE(dir.file("kept.bin"), BINFILE), "");
  struct stat st {};
  ASSERT_EQ(::stat(dir.file("kept.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(dir.read("kept.bin"), "\x01\x02");

  // A new file gets the mode every new file gets.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  ASSERT_EQ(SAVEFILE(dir.file("new.bin"), BINFILE), "");
  ASSERT_EQ(::stat(dir.file("new.bin").c_str(), &st), 0);
  // With a mask of 022 this is 0644, which differs from the 0640 kept above.
  EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask);

  // The target is relative, so it is resolved from the link's own folder.
  std::filesystem::create_symlink("kept.bin", dir.file("link.bin"));
  MemRout::WRITEBYTE(2, 3);
  ASSERT_EQ(SAVEFILE(dir.file("link.bin"), BINFILE), "");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.bin")));
  EXPECT_EQ(dir.read("kept.bin"), "\x01\x02\x03");
  EXPECT_EQ(entriesIn(dir.path()), 3);
}

TEST_F(RWFilesSaveTest, ScramblingAFileWithoutLinesGivesTheNoDataError) {
  ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
  dir.write("empty.hex", "");
  dir.write("s.hex", "old");
  for (const char* input : {"empty.hex", "pipe"}) {
    SCOPED_TRACE(input);
    EXPECT_EQ(scrambleIntelHexFile(dir.file(input), dir.file("s.hex")), "In File no data found !  -->  Format OK ?");
    // The refusal must come before the output is replaced.
    EXPECT_EQ(dir.read("s.hex"), "old");
  }
}

TEST_F(RWFilesSaveTest, AFailedScrambleLeavesTheOldOutput) {
  dir.write("s0.hex", "A050098235634CX\r\n:00000001FF\r\n");
  dir.write("s.hex", "old");
  EXPECT_NE(scrambleIntelHexFile(dir.file("s0.hex"), dir.file("s.hex")), "");
  EXPECT_EQ(dir.read("s.hex"), "old");
  // Just the input and the old output.
  EXPECT_EQ(entriesIn(dir.path()), 2);
}

}  // namespace
}  // namespace vardo::RWFiles
