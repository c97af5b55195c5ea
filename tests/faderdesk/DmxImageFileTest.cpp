// SPDX-License-Identifier: GPL-3.0-or-later
// The DMX image file: layout, short and long files, missing files, clamping by the desk.
#include "FaderFixture.h"

#include "faderdesk/DmxImageFile.h"

#include <filesystem>

namespace vardo::test {
namespace {

using UFaderPult::DmxImageRead;
using UFaderPult::TDMXARY;

// Checks the DMX image file from both sides: the encoder's byte layout, the reader and writer on
// real files, and the desk's loading on top of them. An image is 566 entries of four bytes, 2264
// in all, and is read whole or not at all. The reader reports its outcome as Loaded, TooShort or
// Missing and leaves the caller's array untouched unless it loads. Range limits are applied by the
// desk, not by the file functions, which carry any 32-bit value.
TEST(DmxImageFileTest, EntriesAreLittleEndianInIndexOrderWithoutHeader) {
  TDMXARY a{};
  a[0] = 0x04030201;
  a[1] = -2;
  a[565] = 255;
  const std::string bytes = UFaderPult::encodeDmxImage(a);
  ASSERT_EQ(bytes.size(), 2264u);
  EXPECT_EQ(bytes.substr(0, 8), std::string("\x01\x02\x03\x04\xFE\xFF\xFF\xFF", 8));
  // Entry 565 is the last and starts at byte 2260. The explicit length is needed because a plain
  // literal would end at its first zero byte.
  EXPECT_EQ(bytes.substr(2260), std::string("\xFF\x00\x00\x00", 4));
}

class DmxImageFileDirTest : public ::testing::Test {
 protected:
  TempDir dir;
};

TEST_F(DmxImageFileDirTest, WriteThenReadGivesEveryEntryBack) {
  TDMXARY a{};
  // Gives each entry its own value, from -77 up to about 565 million, so swapped entries or lost
  // high bytes would show, and int32_t does not overflow.
  for (size_t i = 0; i < a.size(); ++i) a[i] = int32_t(i * 1000003) - 77;
  ASSERT_TRUE(UFaderPult::writeDmxImage(dir.file("x.dat"), a));
  TDMXARY b{};
  EXPECT_EQ(UFaderPult::readDmxImage(dir.file("x.dat"), b), DmxImageRead::Loaded);
  EXPECT_EQ(a, b);
}

TEST_F(DmxImageFileDirTest, FilesThatHoldNoWholeRecordLeaveTheImageAsItWas) {
  TDMXARY keep{};
  keep.fill(42);
  struct Case {
    const char* what;
    std::string bytes;
    DmxImageRead expected;
  };
  // 40 bytes would be ten whole entries, yet they count as too short: there is no partial load.
  const Case cases[] = {
      {"empty", "", DmxImageRead::TooShort},
      {"one byte short", std::string(2263, '\x01'), DmxImageRead::TooShort},
      {"a few entries", std::string(40, '\x05'), DmxImageRead::TooShort},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("short.dat", c.bytes);
    TDMXARY image = keep;
    EXPECT_EQ(UFaderPult::readDmxImage(dir.file("short.dat"), image), c.expected);
    EXPECT_EQ(image, keep);
  }
  TDMXARY image = keep;
  EXPECT_EQ(UFaderPult::readDmxImage(dir.file("none.dat"), image), DmxImageRead::Missing);
  // A folder under the file's name is reported like a missing file.
  std::filesystem::create_directory(dir.file("folder.dat"));
  EXPECT_EQ(UFaderPult::readDmxImage(dir.file("folder.dat"), image), DmxImageRead::Missing);
  EXPECT_EQ(image, keep);
}

TEST_F(DmxImageFileDirTest, ALongerFileGivesItsFirstRecord) {
  TDMXARY a{};
  a[3] = 9;
  dir.write("long.dat", UFaderPult::encodeDmxImage(a) + std::string(100, '\x7F'));
  TDMXARY b{};
  // Filled with ones so that the zeros of the file must really be written into the array.
  b.fill(1);
  EXPECT_EQ(UFaderPult::readDmxImage(dir.file("long.dat"), b), DmxImageRead::Loaded);
  EXPECT_EQ(a, b);
}

TEST_F(DmxImageFileDirTest, AFolderInThePlaceOfTheFileIsNotWritten) {
  std::filesystem::create_directory(dir.file("folder.dat"));
  EXPECT_FALSE(UFaderPult::writeDmxImage(dir.file("folder.dat"), TDMXARY{}));
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("folder.dat")));
}

// The desk's loading: sent channels outside 0..255 are clamped, the held entries are kept.
TEST_F(FaderTest, LoadingClampsTheSentChannelsAndKeepsTheHeldEntries) {
  TDMXARY a{};
  a[0] = -5;
  a[1] = 300;
  a[2] = 128;
  // Index 510 is channel 511, the last one sent, so it is limited to 255; from index 511 on,
  // values such as -1 and 9999 pass unchanged.
  a[510] = 100000;
  a[511] = -1;
  a[565] = 9999;
  dir.write(TF_FaderPult::kStdImage, UFaderPult::encodeDmxImage(a));
  EXPECT_EQ(desk->LOADDMXIMAGE(TF_FaderPult::kStdImage), DmxImageRead::Loaded);
  EXPECT_EQ(desk->DMXARY[0], 0);
  EXPECT_EQ(desk->DMXARY[1], 255);
  EXPECT_EQ(desk->DMXARY[2], 128);
  EXPECT_EQ(desk->DMXARY[510], 255);
  EXPECT_EQ(desk->DMXARY[511], -1);
  EXPECT_EQ(desk->DMXARY[565], 9999);
}

}  // namespace
}  // namespace vardo::test
