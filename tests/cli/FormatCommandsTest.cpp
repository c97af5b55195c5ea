// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the built vardo-cli (path in VARDO_CLI) for info and convert.
#include "support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct CliResult {
  int exitCode;
  std::string out;
  std::string err;
};

std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

class FormatCommandsTest : public ::testing::Test {
 protected:
  CliResult cli(const std::vector<std::string>& args) {
    std::string cmd = quoted(VARDO_CLI);
    for (const auto& a : args) cmd += " " + quoted(a);
    cmd += " </dev/null >" + quoted(dir.file("stdout")) + " 2>" + quoted(dir.file("stderr"));
    const int status = std::system(cmd.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, dir.read("stdout"), dir.read("stderr")};
  }
  vardo::test::TempDir dir;
};

// A binary image holding a version 7 information block at 0x18.
std::string imageWithBlock() {
  std::string image(0x40, '\xFF');
  const std::string block("\0\0\x1E\x0C\x02\x04\x05\x41\xA5\x55\x07\x03\x19\xE2\xD9\xFD" "Lamp\0", 21);
  image.replace(0x10, block.size(), block);
  image[0] = 0x0C;
  return image;
}

TEST_F(FormatCommandsTest, InfoPrintsRangeAndInformationBlock) {
  dir.write("fw.bin", imageWithBlock());
  const CliResult r = cli({"info", "--format", "bin", dir.file("fw.bin")});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out,
            "start=0x000000\nstop=0x00003F\nfirstdata=0x000000\nsigtyp=7\nproznummer=25\nprozfusel=226\n"
            "prozfuseh=217\nprozfusee=253\ngtypnr=65\nmainversnr=3\nappversnr=3\nappcpunr=25\nappversmin=5\n"
            "appbaudrate=4\napppagelen=2\napppgprgti=12\napperaseti=30\nadrsignatur=24\n"
            "datainfo=Lamp  <Vers.: 3.5 >\nfileinfo=Lamp                \n");
  EXPECT_EQ(r.err, "");
}

TEST_F(FormatCommandsTest, InfoWithoutBlockAndWithoutDataBytes) {
  dir.write("erased.txt", "000100 FF FF FF\r\n");
  const CliResult r = cli({"info", "--format=1", dir.file("erased.txt")});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find("sigtyp")), "start=0x000100\nstop=0x000102\nfirstdata=none\n");
  EXPECT_NE(r.out.find("\nproznummer=-1\n"), std::string::npos);
  EXPECT_NE(r.out.find("\ndatainfo=\nfileinfo=\n"), std::string::npos);
}

TEST_F(FormatCommandsTest, ConvertWritesTheOtherFormat) {
  dir.write("in.bin", std::string("\x01\x02\x03\x04", 4));
  CliResult r = cli({"convert", "--from", "bin", "--to", "hexdump", dir.file("in.bin"), dir.file("out.txt")});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(dir.read("out.txt"), "000000    01 02 03 04 \r\n");
  r = cli({"convert", "--lang", "de", "--from", "1", "--to", "0", dir.file("out.txt"), dir.file("back.bin")});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(dir.read("back.bin"), std::string("\x01\x02\x03\x04", 4));
}

TEST_F(FormatCommandsTest, ConvertChainThroughEveryFormatKeepsTheImage) {
  std::string image;
  for (int i = 0; i < 300; ++i) image += static_cast<char>(i * 7);
  dir.write("f.bin", image);
  // Each step reads what the previous one wrote, so every reader and writer takes part.
  const char* chain[] = {"bin", "hexdump", "intel", "intel-ext", "tek", "tek-ext", "s1", "s2", "s3", "bin"};
  for (std::size_t i = 1; i < std::size(chain); ++i) {
    SCOPED_TRACE(chain[i]);
    const std::string from = dir.file(std::string("f.") + chain[i - 1]);
    const std::string to = dir.file(std::string(i + 1 == std::size(chain) ? "back." : "f.") + chain[i]);
    const CliResult r = cli({"convert", "--from", chain[i - 1], "--to", chain[i], from, to});
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  EXPECT_EQ(dir.read("back.bin"), image);
}

TEST_F(FormatCommandsTest, FailuresExitWithTheMessage) {
  dir.write("empty.bin", "");
  dir.write("bad.txt", "0000 01\r\n0010\r\n");
  dir.write("in.bin", "abc");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"info", "--format", "bin", dir.file("missing")}, "Error :  File not found  : " + dir.file("missing")},
      {{"info", "--format", "bin", dir.path()}, "Error :  File not found  : " + dir.path()},
      {{"info", "--format", "bin", dir.file("empty.bin")}, "In File no data found !  -->  Format OK ?"},
      {{"info", "--lang", "de", "--format", "bin", dir.file("empty.bin")},
       "Keine Daten in der Datei gefunden !  -->  Format OK ?"},
      {{"info", "--format", "hexdump", dir.file("bad.txt")}, "Hex-dump data not correct"},
      {{"convert", "--from", "bin", "--to", "bin", dir.file("in.bin"), "/dev/full"}, "Disk write error or disk full"},
      {{"convert", "--from", "bin", "--to", "hexdump", dir.file("in.bin"), dir.file("no/dir/x")}, "Disk not ready"},
      {{"convert", "--from", "bin", "--to", "bin", dir.file("in.bin"), " x"}, "Error in filename !!!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const CliResult r = cli(c.args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, c.err + "\n");
    EXPECT_EQ(r.out, "");
  }
}

// "ulimit -f" stands for a full disk; with SIGXFSZ ignored the writes fail instead of killing.
TEST_F(FormatCommandsTest, AFullDiskLeavesTheOldOutputWhole) {
  std::string image;
  for (int i = 0; i < 20000; ++i) image += static_cast<char>(i * 13);
  dir.write("in.bin", image);
  const std::string old(57000, 'o');
  dir.write("out.hex", old);
  const std::string cmd = "trap '' XFSZ; ulimit -f 8; exec " + quoted(VARDO_CLI) + " convert --from bin --to intel " +
                          quoted(dir.file("in.bin")) + " " + quoted(dir.file("out.hex")) + " 2>" +
                          quoted(dir.file("stderr"));
  const int status = std::system(cmd.c_str());
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
  EXPECT_EQ(dir.read("stderr"), "Disk write error or disk full\n");
  EXPECT_EQ(dir.read("out.hex"), old);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 3)
      << "a temporary file was left behind";
}

// A pipe can be read only once: the check that the input is Intel HEX reads it up.
TEST_F(FormatCommandsTest, ScramblingAnEmptyFileOrAPipeGivesTheNoDataError) {
  dir.write("empty.hex", "");
  dir.write("in.hex", ":0400000001020304F2\r\n:00000001FF\r\n");
  const std::string noData = "vardo-cli scramble: In File no data found !  -->  Format OK ?\n";
  CliResult r = cli({"scramble", dir.file("empty.hex"), dir.file("s.hex")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, noData);
  const std::string piped = "cat " + quoted(dir.file("in.hex")) + " | " + quoted(VARDO_CLI) + " scramble /dev/stdin " +
                            quoted(dir.file("s.hex")) + " 2>" + quoted(dir.file("stderr"));
  const int status = std::system(piped.c_str());
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
  EXPECT_EQ(dir.read("stderr"), noData);
  EXPECT_FALSE(std::filesystem::exists(dir.file("s.hex")));
}

TEST_F(FormatCommandsTest, UsageErrorsExitWithTwo) {
  dir.write("in.bin", "abc");
  const std::string in = dir.file("in.bin");
  const std::vector<std::vector<std::string>> cases = {
      {"info"},
      {"info", in},
      {"info", "--format", "elf", in},
      {"info", "--format", "9", in},
      {"info", "--format", "bin", "--lang", "fr", in},
      {"info", "--format", "bin", "--verbose", "1", in},
      {"info", in, "--format"},
      {"convert", "--from", "bin", in, dir.file("out")},
      {"convert", "--from", "bin", "--to", "s1", in},
  };
  for (const auto& args : cases) {
    const CliResult r = cli(args);
    EXPECT_EQ(r.exitCode, 2) << args.size();
    EXPECT_NE(r.err.find("usage: vardo-cli " + args[0]), std::string::npos) << r.err;
  }
}

}  // namespace
