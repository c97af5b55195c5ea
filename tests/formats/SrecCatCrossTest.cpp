// SPDX-License-Identifier: GPL-3.0-or-later
// Cross-checks with srec_cat (Debian srecord): files our writers produce read back in srec_cat
// with the same bytes at the same addresses, and files srec_cat produces load into our buffer
// with the same bytes at the same addresses.
#include "buffer/MemRout.h"
#include "formats/IntelHex.h"
#include "formats/Motorola.h"
#include "formats/RWFiles.h"
#include "formats/Tektronix.h"
#include "settings/CoVarStd.h"
#include "support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace vardo::RWFiles {
namespace {

using MemRout::MEMSTARTADR;
using MemRout::MEMSTOPADR;
using MemRout::READBYTE;
using MemRout::WRITEBYTE;

struct Segment {
  int32_t address;
  std::string bytes;
};

struct Image {
  const char* name;
  std::vector<Segment> segments;
  int32_t start() const { return segments.front().address; }
  int32_t stop() const {
    return segments.back().address + static_cast<int32_t>(segments.back().bytes.size()) - 1;
  }
  // The image range as a reader sees it: gaps hold 0xFF.
  std::string expected() const {
    std::string out(static_cast<std::size_t>(stop() - start() + 1), '\xFF');
    for (const Segment& s : segments) out.replace(static_cast<std::size_t>(s.address - start()), s.bytes.size(), s.bytes);
    return out;
  }
};

std::string randomBytes(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string out(n, '\0');
  for (char& c : out) c = static_cast<char>(rng());
  return out;
}

Image smallImage() { return {"Small", {{0, randomBytes(100, 1)}, {0x300, randomBytes(50, 2)}}}; }
Image above64k() { return {"Above64K", {{0x1FFF5, randomBytes(40, 3)}, {0x30000, randomBytes(17, 4)}}}; }
Image above1m() { return {"Above1M", {{0xFFFF0, randomBytes(64, 5)}, {0x123456, randomBytes(33, 6)}}}; }

// A format as srec_cat names it and as our code reads and writes it.
struct Format {
  const char* name;
  const char* srecOut;  // srec_cat's format arguments for writing ...
  const char* srecIn;   // ... and for reading
  std::string (*load)(const std::string&);
  std::string (*save)(const std::string&);
  int32_t maxStop;  // what our writer can write (it refuses more)
  bool largeInput;  // srec_cat writes this format for images above 0xFFFF too
};

std::string saveS1(const std::string& f) { return SAVEMOTOROLA(f, 1); }
std::string saveS2(const std::string& f) { return SAVEMOTOROLA(f, 2); }
std::string saveS3(const std::string& f) { return SAVEMOTOROLA(f, 3); }

const Format kFormats[] = {
    {"Intel", "-intel", "-intel", LOADINTELHEX, SAVEINTELHEX, 0xFFFFFF, true},
    {"S1", "-motorola -address-length=2", "-motorola", LOADMOTOROLA, saveS1, 0xFFFF, true},
    {"S2", "-motorola -address-length=3", "-motorola", LOADMOTOROLA, saveS2, 0xFFFFFF, true},
    {"S3", "-motorola -address-length=4", "-motorola", LOADMOTOROLA, saveS3, 0xFFFFFF, true},
    {"Tek", "-tektronix", "-tektronix", LOADTEKTRONICS, SAVETEKTRONICS, 0xFFFF, false},
    {"TekExt", "-tektronix-extended", "-tektronix-extended", LOADTEKTRONICSEXT, SAVEEXTTEKTRONICS, 0xFFFF, true},
};

class SrecCatCrossTest : public ::testing::TestWithParam<Format> {
 protected:
  void SetUp() override {
    if (std::system("srec_cat -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "srec_cat is not installed";
    MemRout::resetState();
    MemRout::INITMEMROUT();
    CoVarStd::resetState();
    CoVarStd::LANGUAGE = CoVarStd::ENGLISH;
  }
  void TearDown() override {
    MemRout::resetState();
    CoVarStd::resetState();
  }

  void srecCat(const std::string& args) {
    std::string command = "cd '" + dir.path() + "' && srec_cat " + args + " 2> srec_cat.err";
    ASSERT_EQ(std::system(command.c_str()), 0) << command << "\n" << dir.read("srec_cat.err");
  }
  // srec_cat input arguments that put every segment of the image at its address.
  std::string srecInputs(const Image& image) {
    std::string args = "'(' ";
    for (std::size_t i = 0; i < image.segments.size(); ++i) {
      std::string name = "seg" + std::to_string(i) + ".bin";
      dir.write(name, image.segments[i].bytes);
      args += name + " -binary -offset " + std::to_string(image.segments[i].address) + " ";
    }
    return args + "')' ";
  }
  static std::string bufferRange() {
    std::string out;
    for (int32_t a = MEMSTARTADR; a <= MEMSTOPADR; ++a) out.push_back(static_cast<char>(READBYTE(a)));
    return out;
  }
  static void putImage(const Image& image) {
    for (const Segment& s : image.segments) {
      int32_t a = s.address;
      for (char c : s.bytes) WRITEBYTE(a++, static_cast<unsigned char>(c));
    }
  }

  // srec_cat writes the format, our reader loads it.
  void checkOurReader(const Image& image) {
    const Format& f = GetParam();
    SCOPED_TRACE(image.name);
    srecCat(srecInputs(image) + "-o from_srec " + f.srecOut);
    ASSERT_EQ(f.load(dir.file("from_srec")), "");
    EXPECT_EQ(MEMSTARTADR, image.start());
    EXPECT_EQ(MEMSTOPADR, image.stop());
    EXPECT_TRUE(bufferRange() == image.expected());
  }

  // Our writer writes the format, srec_cat reads it back into a binary file that starts at the
  // image's first address.
  void checkOurWriter(const Image& image) {
    const Format& f = GetParam();
    SCOPED_TRACE(image.name);
    MemRout::CLEARMEM();
    putImage(image);
    ASSERT_EQ(f.save(dir.file("ours")), "");
    srecCat(std::string("ours ") + f.srecIn + " -offset -" + std::to_string(image.start()) +
            " -o back.bin -binary");
    EXPECT_TRUE(dir.read("back.bin") == image.expected());
  }

  test::TempDir dir;
};

// Gaps, images above 64 KiB and above 1 MiB, images that do not start at 0. Our S1 and Tektronix
// writers refuse images above 0xFFFF; srec_cat still writes such files (as S2/S3 records, or with
// long extended Tektronix addresses) and our readers must place them right.
TEST_P(SrecCatCrossTest, BothWays) {
  for (const Image& image : {smallImage(), above64k(), above1m()}) {
    bool fits = image.stop() <= GetParam().maxStop;
    if (fits || GetParam().largeInput) checkOurReader(image);
    if (fits) checkOurWriter(image);
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, SrecCatCrossTest, ::testing::ValuesIn(kFormats),
                         [](const ::testing::TestParamInfo<Format>& p) { return std::string(p.param.name); });

// Binary files through the dispatch: our binary writer against srec_cat's, and srec_cat's view of
// our binary file.
class SrecCatBinaryTest : public SrecCatCrossTest {};

TEST_F(SrecCatBinaryTest, BinaryAgreesWithSrecCat) {
  Image image = above64k();
  putImage(image);
  ASSERT_EQ(SAVEFILE(dir.file("ours.bin"), BINFILE), "");
  srecCat(srecInputs(image) + "-offset -" + std::to_string(image.start()) + " -fill 0xFF 0 " +
          std::to_string(image.stop() - image.start() + 1) + " -o srec.bin -binary");
  EXPECT_TRUE(dir.read("ours.bin") == dir.read("srec.bin"));
  EXPECT_TRUE(dir.read("ours.bin") == image.expected());
  // srec_cat turns our binary file into Intel HEX; both load as the same image at address 0.
  srecCat("ours.bin -binary -o ours.hex -intel");
  ASSERT_EQ(LOADFILE(dir.file("ours.hex"), INTSTHEX), "");
  EXPECT_EQ(MEMSTARTADR, 0);
  EXPECT_TRUE(bufferRange() == image.expected());
  ASSERT_EQ(LOADFILE(dir.file("ours.bin"), BINFILE), "");
  EXPECT_TRUE(bufferRange() == image.expected());
}

}  // namespace
}  // namespace vardo::RWFiles
