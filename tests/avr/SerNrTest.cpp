// SPDX-License-Identifier: GPL-3.0-or-later
#include "AvrFixture.h"

#include "avr/TFSetBlSerNr.h"
#include "avr/TProgAvr.h"
#include "formats/RWFiles.h"

#include <gmock/gmock.h>

#include <filesystem>

#include <sys/stat.h>

namespace vardo::test {
namespace {

using ::testing::StartsWith;

// Covers the serial number from its text form to the patched image: two numbers are merged into a
// text, the image buffer is searched for a marker, and the bytes behind the marker are
// overwritten. A copy of the patched buffer is then saved beside the image under a derived name.
// PATCHSERNR takes its values and the file name from the globals in CoTypVar, so tests set those
// first. The dialog tests at the end check which values reach these globals.
struct MrgCase {
  int32_t serNr;
  int32_t pgNr;
  const char* text;
};

class MrgSerNrTest : public ::testing::TestWithParam<MrgCase> {};

TEST_P(MrgSerNrTest, PadsProgrammerAndSerialNumber) {
  EXPECT_EQ(TProgAvr::MRGSERNR(GetParam().serNr, GetParam().pgNr), GetParam().text);
}

// Two and six digits are minimum widths, longer numbers are not cut: 100 and 5 give 100 + 000005,
// 1 and 1000000 give 01 + 1000000, nine characters each.
INSTANTIATE_TEST_SUITE_P(Cases, MrgSerNrTest,
                         ::testing::Values(MrgCase{41, 7, "07000041"},
                                           MrgCase{123456, 12, "12123456"},
                                           MrgCase{5, 100, "100000005"},
                                           MrgCase{1000000, 1, "011000000"},
                                           MrgCase{0, 999, "999000000"}));

class SerNrAreaTest : public AvrStateTest {};

TEST_F(SerNrAreaTest, FindsTheFirstMarkerAndPointsBehindIt) {
  fill(0x1000, {0xA5, 0x55, 0xAA, 0x01});
  fill(0x2000, {0xA5, 0x55, 0xAA, 0x01});
  MemRout::WRITEBYTE(0x7FFF, 0x00);
  EXPECT_EQ(TProgAvr::TSTBLSERPATCHPOS(), 0x1004);
}

// 0 stands for no area found, also when the marker begins at address 0. The second fill overwrites
// bytes 1 to 4 and so leaves one marker, at 1, whose area starts at 1 + 4 = 5.
TEST_F(SerNrAreaTest, MarkerAtAddressZeroIsNotFound) {
  fill(0, {0xA5, 0x55, 0xAA, 0x01});
  MemRout::WRITEBYTE(0x200, 0x00);
  EXPECT_EQ(TProgAvr::TSTBLSERPATCHPOS(), 0);
  fill(1, {0xA5, 0x55, 0xAA, 0x01});
  EXPECT_EQ(TProgAvr::TSTBLSERPATCHPOS(), 5);
}

// The last address of the image decides: with 100 the marker is ignored, with 101 it counts and
// gives 10 + 4 = 14.
TEST_F(SerNrAreaTest, SmallImagesAreNeverPatched) {
  fill(10, {0xA5, 0x55, 0xAA, 0x01});
  MemRout::WRITEBYTE(100, 0x00);
  EXPECT_EQ(TProgAvr::TSTBLSERPATCHPOS(), 0);
  MemRout::WRITEBYTE(101, 0x00);
  EXPECT_EQ(TProgAvr::TSTBLSERPATCHPOS(), 14);
}

TEST_F(SerNrAreaTest, PatchWritesSerialDateAndVariantAtTheirOffsets) {
  fill(0x1000, {0xA5, 0x55, 0xAA, 0x01});
  MemRout::WRITEBYTE(0x7FFF, 0x00);
  CoTypVar::BLSERNR = 41;
  CoTypVar::BLPGNR = 7;
  CoTypVar::BLBSTVAR = "AB";
  CoTypVar::AKTFILENAME = dir.file("fw.hex");
  // The argument is the address behind the four marker bytes, while the offsets named below count
  // from the marker itself: 0x1014 is offset 20 and 0x1026 is offset 38.
  TProgAvr::PATCHSERNR(0x1004);
  EXPECT_EQ(bufferText(0x1004, 8), "07000041");
  EXPECT_EQ(MemRout::READBYTE(0x100C), 0xFF);  // offsets 12 .. 19 untouched
  EXPECT_EQ(bufferText(0x1014, 18), "05.03.2024/09:05:0");
  // The 19-character date and time ends at offset 38, where the variant begins.
  EXPECT_EQ(bufferText(0x1026, 2), "AB");
  EXPECT_EQ(MemRout::READBYTE(0x1028), 0xFF);
  EXPECT_TRUE(std::filesystem::exists(dir.file("fw_Patched.HEX")));
}

TEST_F(SerNrAreaTest, WithoutVariantTheDateKeepsAllItsCharacters) {
  fill(0x200, {0xA5, 0x55, 0xAA, 0x01});
  CoTypVar::BLBSTVAR = "";
  CoTypVar::BLPGNR = 100;
  CoTypVar::BLSERNR = 5;
  CoTypVar::AKTFILENAME = dir.file("x.hex");
  TProgAvr::PATCHSERNR(0x204);
  // 100 and 5 merge to nine characters, 100000005, but the field takes eight; the byte behind it
  // keeps its 0xFF.
  EXPECT_EQ(bufferText(0x204, 9), std::string("10000000") + '\xFF');
  EXPECT_EQ(bufferText(0x214, 19), "05.03.2024/09:05:07");
}

TEST_F(SerNrAreaTest, ALongDateTextStaysInsideTheArea) {
  fill(0x200, {0xA5, 0x55, 0xAA, 0x01});
  MemRout::WRITEBYTE(0x400, 0x00);
  // From offset 20 to 45 there is room for 26 characters, and this format yields more.
  setDateTimeFormats(DateTimeFormats{"%A %d %B %Y", "%H:%M:%S %Z and some more text"});
  CoTypVar::BLBSTVAR = "";
  CoTypVar::AKTFILENAME = dir.file("x.hex");
  TProgAvr::PATCHSERNR(0x204);
  // Offsets 46 .. 57 and everything after the area keep their bytes.
  for (int32_t a = 0x200 + 46; a < 0x200 + 80; ++a) EXPECT_EQ(MemRout::READBYTE(a), 0xFF) << a;
}

TEST_F(SerNrAreaTest, PatchedFileIsWrittenInTheCurrentFormat) {
  fill(0x200, {0xA5, 0x55, 0xAA, 0x01});
  MemRout::WRITEBYTE(0x3FF, 0x12);
  CoTypVar::AKTFILENAME = dir.file("image.bin");
  CoTypVar::FILEFORMAT = RWFiles::BINFILE;
  TProgAvr::PATCHSERNR(0x204);
  const std::string saved = dir.read("image_Patched.HEX");
  // The binary writer writes the image range 0x200 .. 0x3FF.
  ASSERT_EQ(saved.size(), 0x200u);
  // Position 4 of the file is address 0x204, as the binary file starts with the byte at 0x200.
  EXPECT_EQ(saved.substr(4, 8), "01000100");
}

struct PatchedNameCase {
  const char* image;
  const char* patched;  // "": no copy
};

class PatchedFileName : public ::testing::TestWithParam<PatchedNameCase> {};

// The copy lies beside the image: a real extension is replaced, anything else is kept whole.
TEST_P(PatchedFileName, LiesBesideTheImage) {
  EXPECT_EQ(TProgAvr::patchedFileName(GetParam().image), GetParam().patched);
}

// Only the last extension goes, and only if it is a known image type: .hex, .s19 and .srec are
// dropped, .2 and .image stay. A dot in a folder name or at the start of the file name begins no
// extension.
INSTANTIATE_TEST_SUITE_P(
    Cases, PatchedFileName,
    ::testing::Values(PatchedNameCase{"/a/fw.hex", "/a/fw_Patched.HEX"},
                      PatchedNameCase{"/a/fw.s19", "/a/fw_Patched.HEX"},
                      PatchedNameCase{"/a/fw.srec", "/a/fw_Patched.HEX"},
                      PatchedNameCase{"/a/fw.tar.hex", "/a/fw.tar_Patched.HEX"},
                      PatchedNameCase{"/a/firmware", "/a/firmware_Patched.HEX"},
                      PatchedNameCase{"release-v1", "release-v1_Patched.HEX"},
                      PatchedNameCase{"work/fw", "work/fw_Patched.HEX"},
                      PatchedNameCase{"/a/fw-1.2", "/a/fw-1.2_Patched.HEX"},
                      PatchedNameCase{"/a/fw.image", "/a/fw.image_Patched.HEX"},
                      PatchedNameCase{"/a.b/fw", "/a.b/fw_Patched.HEX"},
                      PatchedNameCase{"/a/.hex", "/a/.hex_Patched.HEX"},
                      PatchedNameCase{"/a/", ""},
                      PatchedNameCase{"", ""}));

// A device, a pipe or a buffer without a file never gets a copy; nothing lands elsewhere.
TEST_F(SerNrAreaTest, NoCopyForADeviceAPipeOrNoFile) {
  fill(0x200, {0xA5, 0x55, 0xAA, 0x01});
  MemRout::WRITEBYTE(0x3FF, 0x12);
  ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0666), 0);
  const auto before = std::filesystem::current_path();
  // An empty name would give a relative _Patched.HEX, so the working directory is moved to where
  // the check looks for it. It belongs to the whole process and is put back before the checks.
  std::filesystem::current_path(dir.path());
  for (const std::string& image : {dir.file("pipe"), std::string("/dev/null"), std::string()}) {
    CoTypVar::AKTFILENAME = image;
    TProgAvr::PATCHSERNR(0x204);
  }
  std::filesystem::current_path(before);
  EXPECT_FALSE(std::filesystem::exists("/dev/null_Patched.HEX"));
  EXPECT_FALSE(std::filesystem::exists(dir.file("pipe_Patched.HEX")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("_Patched.HEX")));
  EXPECT_EQ(bufferText(0x204, 8), "01000100");  // the buffer is patched all the same
}

class SetBlSerNrTest : public AvrStateTest {};

TEST_F(SetBlSerNrTest, ActivationClampsAndOkStores) {
  TFSetBlSerNr dlg;
  CoTypVar::BLSERNR = 1000000;
  CoTypVar::BLPGNR = 0;
  CoTypVar::BLBSTVAR = "V1";
  dlg.FORMACTIVATE();
  // Six digits are the width of the counter in the serial text, hence 999999; the programmer
  // number starts at 1.
  EXPECT_EQ(dlg.SE_BlSerNr.value, 999999);
  EXPECT_EQ(dlg.SE_PrgNr.value, 1);
  EXPECT_EQ(dlg.E_BestVar, "V1");
  dlg.SE_BlSerNr.set(42);
  dlg.SE_PrgNr.set(1234);
  dlg.setBestVar("Größe12345");
  dlg.BTNOKCLICK();
  EXPECT_EQ(CoTypVar::BLSERNR, 42);
  EXPECT_EQ(CoTypVar::BLPGNR, 99);  // a third digit would repeat another station's serial texts
  EXPECT_EQ(CoTypVar::BLBSTVAR, "Größe1");  // 8 bytes, the umlauts count two
}

TEST_F(SetBlSerNrTest, CancelKeepsTheSettings) {
  TFSetBlSerNr dlg;
  CoTypVar::BLSERNR = 7;
  dlg.FORMACTIVATE();
  dlg.SE_BlSerNr.set(99);
  dlg.BTNABBRECHENCLICK();
  EXPECT_EQ(CoTypVar::BLSERNR, 7);
}

}  // namespace
}  // namespace vardo::test
