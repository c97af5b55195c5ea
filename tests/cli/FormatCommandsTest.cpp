// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the built vardo-cli (path in VARDO_CLI) for info and convert.
#include "support/ScriptedUi.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs vardo-cli through the shell on small files made in a temporary folder, then compares its
// exit code, stdout and stderr, and the files it writes, with exact expected text. Most tests
// follow one path: write the input into the folder, call the fixture's helper, which redirects
// both streams into that folder and reads them back, then check the result. Two tests build their
// shell line themselves, one to set a file size limit and one to feed a pipe. One test takes its
// expected values from srec_cat and srec_info. Across the tests, exit code 0 means success, 1 a
// failure with its message, and 2 wrong usage.
struct CliResult {
  int exitCode;
  std::string out;
  std::string err;
};

// Wraps an argument in single quotes, in which the shell expands nothing. A single quote can't
// stand inside them, so it closes the quoting, adds an escaped quote and opens it again: a'b
// becomes 'a'\''b'. This keeps arguments such as " x" in one piece.
std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// GoogleTest makes a new fixture object for each test, so files from one test's folder can't reach
// another.
class FormatCommandsTest : public ::testing::Test {
 protected:
  // Blocks until the command has ended. Each call overwrites the files "stdout" and "stderr" in
  // the test folder, so a test must not use these names for its own data. The returned strings
  // keep their text when a later call replaces the files.
  CliResult cli(const std::vector<std::string>& args) {
    std::string cmd = quoted(VARDO_CLI);
    for (const auto& a : args) cmd += " " + quoted(a);
    // With stdin on /dev/null, a command that tried to read input would meet end of file instead
    // of waiting on a terminal.
    cmd += " </dev/null >" + quoted(dir.file("stdout")) + " 2>" + quoted(dir.file("stderr"));
    const int status = std::system(cmd.c_str());
    // The exit code is -1 when the shell did not end normally, which matches none of the expected
    // codes.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, dir.read("stdout"), dir.read("stderr")};
  }
  vardo::test::TempDir dir;
};

// A binary image holding a version 7 information block at 0x18.
std::string imageWithBlock() {
  std::string image(0x40, '\xFF');
  // The length 21 is needed because the block starts with zero bytes: without it the string would
  // end at the first one and be empty. Placed at 0x10, its marker A5 55 comes 8 bytes later, at
  // 0x18, and its last byte, the title's closing zero, lies at 0x24.
  const std::string block("\0\0\x1E\x0C\x02\x04\x05\x41\xA5\x55\x07\x03\x19\xE2\xD9\xFD" "Lamp\0", 21);
  image.replace(0x10, block.size(), block);
  // A byte other than FF at address 0 makes firstdata 0x000000; the rest of the image before the
  // block is FF.
  image[0] = 0x0C;
  return image;
}

TEST_F(FormatCommandsTest, InfoPrintsRangeAndInformationBlock) {
  dir.write("fw.bin", imageWithBlock());
  const CliResult r = cli({"info", "--format", "bin", dir.file("fw.bin")});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The numbers come from both sides of the marker. Behind it, 03 is mainversnr, 19 hex is
  // proznummer 25, and E2 D9 FD are 226, 217 and 253. Before it, 41 hex is gtypnr 65, and 05 04 02
  // 0C 1E read backwards give appversmin 5 to apperaseti 30. The version 3.5 joins the 03 behind
  // the marker with the 05 before it.
  EXPECT_EQ(r.out,
            "start=0x000000\nstop=0x00003F\nfirstdata=0x000000\nsigtyp=7\nproznummer=25\nprozfusel=226\n"
            "prozfuseh=217\nprozfusee=253\ngtypnr=65\nmainversnr=3\nappversnr=3\nappcpunr=25\nappversmin=5\n"
            "appbaudrate=4\napppagelen=2\napppgprgti=12\napperaseti=30\nadrsignatur=24\n"
            "datainfo=Lamp  <Vers.: 3.5 >\nfileinfo=Lamp                \n");
  EXPECT_EQ(r.err, "");
}

TEST_F(FormatCommandsTest, InfoWithoutBlockAndWithoutDataBytes) {
  // Three FF bytes at 0x100 still give a range, 0x100 to 0x102, but no first data address, since
  // FF counts as erased.
  dir.write("erased.txt", "000100 FF FF FF\r\n");
  const CliResult r = cli({"info", "--format=1", dir.file("erased.txt")});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find("sigtyp")), "start=0x000100\nstop=0x000102\nfirstdata=none\n");
  EXPECT_NE(r.out.find("\nproznummer=-1\n"), std::string::npos);
  EXPECT_NE(r.out.find("\ndatainfo=\nfileinfo=\n"), std::string::npos);
}

// A binary image of 0x500 bytes: a version 7 information block at 0x18 naming an ATmega 128, a
// serial-number area at 0x200, the rest a counting pattern.
std::string imageForTheMap() {
  std::string image;
  // The pattern stays at or below 7F, so it can't form a marker starting with A5 by chance; the
  // markers stand just where they are put below. All 1280 bytes follow without a gap, hence one
  // range up to 0x4FF.
  for (int i = 0; i < 0x500; ++i) image += static_cast<char>(i & 0x7F);
  const std::string block("\0\0\x1E\x0C\x02\x04\x05\x41\xA5\x55\x07\x03\x19\xE2\xD9\xFD" "Lamp\0", 21);
  image.replace(0x10, block.size(), block);
  image.replace(0x200, 4, "\xA5\x55\xAA\x01");
  return image;
}

// The lines --map adds behind the information block's.
std::string mapLines(const std::string& out) { return out.substr(out.find("ranges=")); }

TEST_F(FormatCommandsTest, InfoMapNamesRangesAreasAndTheFit) {
  dir.write("fw.bin", imageForTheMap());
  // The processor of the image, an ATmega 128: it fits.
  CliResult r = cli({"info", "--format", "bin", "--map", dir.file("fw.bin")});
  // Asserted before the output is cut: mapLines throws if the text holds no "ranges=".
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The CRC-32 as zlib computes it.
  const std::string expectedCommon =
      "ranges=1\nrange=0x000000 0x0004FF 1280 0x97A35E53\nusedbytes=1280\ninfoblock=0x000010 0x000024 7\n"
      "serialarea=0x000200 0x000239\n";
  EXPECT_EQ(mapLines(r.out), expectedCommon +
                                 "processor=25\nprocessorname=ATMEGA 128\nprocessorsource=image\nflashbytes=131072\n"
                                 "fits=yes\n");
  EXPECT_NE(r.out.find("\ndatainfo=Lamp  <Vers.: 3.5 >\n"), std::string::npos);

  // An AT 90S 1200 holds 1 KiB: the last 256 bytes lie beyond it.
  r = cli({"info", "--format", "bin", "--map", "--processor", "at90s1200", dir.file("fw.bin")});
  // An image too large for the processor is a finding, not a failure, so the exit code stays 0.
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The option takes precedence over the processor 25 in the image. With 1024 bytes of flash the
  // last address is 0x3FF, so 0x400 to 0x4FF, 256 bytes, lie beyond it.
  EXPECT_EQ(mapLines(r.out), expectedCommon +
                                 "processor=1\nprocessorname=AT 90S 1200\nprocessorsource=option\nflashbytes=1024\n"
                                 "fits=no\nbeyond=0x000400 0x0004FF 256\n");

  // Without a processor there is no verdict.
  dir.write("plain.bin", std::string(0x20, '\x11'));
  r = cli({"info", "--format=bin", "--map", dir.file("plain.bin")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(mapLines(r.out), "ranges=1\nrange=0x000000 0x00001F 32 0xBC4920D8\nusedbytes=32\ninfoblock=none\n"
                             "serialarea=none\nprocessor=none\nfits=unknown\n");
  // Without --map the output stays as it was.
  r = cli({"info", "--format", "bin", dir.file("plain.bin")});
  EXPECT_EQ(r.out.find("ranges="), std::string::npos);
}

TEST_F(FormatCommandsTest, InfoMapAsJson) {
  dir.write("fw.bin", imageForTheMap());
  const CliResult r = cli({"info", "--format", "bin", "--map", "--processor", "1", "--json", dir.file("fw.bin")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto j = nlohmann::json::parse(r.out);
  const auto& map = j.at("map");
  ASSERT_EQ(map.at("ranges").size(), 1u);
  EXPECT_EQ(map.at("ranges")[0].at("start"), 0);
  EXPECT_EQ(map.at("ranges")[0].at("end"), 0x4FF);
  EXPECT_EQ(map.at("ranges")[0].at("bytes"), 0x500);
  // The top bit of this checksum is set, so it is read as unsigned; a signed 32-bit value would be
  // negative.
  EXPECT_EQ(map.at("ranges")[0].at("crc32").get<uint32_t>(), 0x97A35E53U);
  EXPECT_EQ(map.at("bytes"), 0x500);
  // End addresses are inclusive: 0x24 - 0x10 + 1 gives 21 bytes, and for the serial area below
  // 0x239 - 0x200 + 1 gives 58.
  EXPECT_EQ(map.at("info_block"), (nlohmann::json{{"start", 0x10}, {"end", 0x24}, {"bytes", 21}, {"version", 7}, {"marker", 0x18}}));
  EXPECT_EQ(map.at("serial_area"), (nlohmann::json{{"start", 0x200}, {"end", 0x239}, {"bytes", 58}}));
  EXPECT_EQ(map.at("fits"), false);
  // json::array keeps the single entry in a list; with plain braces one element may be taken for
  // the object itself.
  EXPECT_EQ(map.at("beyond"), (nlohmann::json::array({{{"start", 0x400}, {"end", 0x4FF}, {"bytes", 256}}})));
  EXPECT_EQ(j.at("processor"),
            (nlohmann::json{{"code", 1}, {"name", "AT 90S 1200"}, {"source", "option"}, {"flash_bytes", 1024}}));
  EXPECT_EQ(j.at("image").at("stop"), 0x4FF);
}

// The ranges against srec_info and the CRC-32 of each against srec_cat's, on an image srec_cat
// wrote from random pieces: two that abut, one behind a gap.
TEST_F(FormatCommandsTest, InfoMapAgreesWithSrecord) {
  if (std::system("srec_cat -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "srec_cat is not installed";
  // The fixed seed gives the same bytes on each run, so a failure can be repeated.
  std::mt19937 rng(27);
  auto randomBytes = [&](size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s.push_back(static_cast<char>(rng()));
    return s;
  };
  dir.write("a.bin", randomBytes(100));
  dir.write("b.bin", randomBytes(37));
  dir.write("c.bin", randomBytes(3000));
  const std::string cd = "cd " + quoted(dir.path()) + " && ";
  // The first piece is 100 bytes, 0x64, so it ends right before 0x164, where the second starts;
  // together they run from 0x100 to 0x188. The third lies above 64 KiB, so the Intel HEX file
  // needs extended address records too.
  ASSERT_EQ(std::system((cd + "srec_cat a.bin -binary -offset 0x100 b.bin -binary -offset 0x164 c.bin -binary -offset "
                              "0x12345 -o img.hex -intel 2>/dev/null").c_str()),
            0);
  ASSERT_EQ(std::system((cd + "srec_info img.hex -intel > info.txt 2>&1").c_str()), 0);
  // srec_info: "Data:   0100 - 0188" and further ranges on their own lines.
  std::vector<std::pair<long, long>> expected;
  const std::string info = dir.read("info.txt");
  const std::regex rangeLine("([0-9A-F]{4,8}) - ([0-9A-F]{4,8})");
  // The iterator refers to the text it searches, so `info` has to be a named string that outlives
  // the loop.
  for (auto it = std::sregex_iterator(info.begin(), info.end(), rangeLine); it != std::sregex_iterator(); ++it) {
    expected.emplace_back(std::stol((*it)[1], nullptr, 16), std::stol((*it)[2], nullptr, 16));
  }
  ASSERT_EQ(expected.size(), 2u) << info;

  const CliResult r = cli({"info", "--format", "intel", "--map", dir.file("img.hex")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::istringstream lines(r.out);
  std::vector<std::pair<long, long>> got;
  for (std::string line; std::getline(lines, line);) {
    // A match at position 0 picks the range lines; "ranges=" does not match, as it has an "s"
    // where the "=" must be.
    if (line.rfind("range=", 0) != 0) continue;
    std::istringstream fields(line.substr(6));
    std::string start, end, bytes, crc;
    fields >> start >> end >> bytes >> crc;
    got.emplace_back(std::stol(start, nullptr, 16), std::stol(end, nullptr, 16));
    // For the first range this is 0x188 - 0x100 + 1 = 137, the 100 and 37 bytes of the two
    // abutting pieces.
    EXPECT_EQ(std::stol(bytes), got.back().second - got.back().first + 1);
    // srec_cat puts the CRC-32 of the cropped range behind the buffer, big-endian.
    char cmd[256];
    // The end of -crop is exclusive, hence the + 1. The checksum is put at 0x1000000, far above
    // the data, cut out alone and moved down to address 0, so that the binary file holds just its
    // four bytes.
    std::snprintf(cmd, sizeof cmd,
                  "srec_cat img.hex -intel -crop 0x%lX 0x%lX -crc32-b-e 0x1000000 -crop 0x1000000 0x1000004 -offset "
                  "-0x1000000 -o crc.bin -binary 2>/dev/null",
                  got.back().first, got.back().second + 1);
    ASSERT_EQ(std::system((cd + cmd).c_str()), 0);
    const std::string raw = dir.read("crc.bin");
    ASSERT_EQ(raw.size(), 4u);
    char hex[16];
    // The casts stop a negative char from being sign-extended: 97 hex would otherwise print as
    // FFFFFF97.
    std::snprintf(hex, sizeof hex, "0x%02X%02X%02X%02X", static_cast<unsigned char>(raw[0]),
                  static_cast<unsigned char>(raw[1]), static_cast<unsigned char>(raw[2]),
                  static_cast<unsigned char>(raw[3]));
    EXPECT_EQ(crc, hex) << line;
  }
  EXPECT_EQ(got, expected);
}

TEST_F(FormatCommandsTest, ConvertWritesTheOtherFormat) {
  dir.write("in.bin", std::string("\x01\x02\x03\x04", 4));
  CliResult r = cli({"convert", "--from", "bin", "--to", "hexdump", dir.file("in.bin"), dir.file("out.txt")});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(dir.read("out.txt"), "000000    01 02 03 04 \r\n");
  // Formats can also be given by number: 1 reads the hex dump just written and 0 writes binary.
  r = cli({"convert", "--lang", "de", "--from", "1", "--to", "0", dir.file("out.txt"), dir.file("back.bin")});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(dir.read("back.bin"), std::string("\x01\x02\x03\x04", 4));
}

TEST_F(FormatCommandsTest, ConvertChainThroughEveryFormatKeepsTheImage) {
  std::string image;
  // As 7 and 256 share no factor, the first 256 bytes take every value once, FF among them (at i =
  // 73), so a format that dropped erased bytes would show.
  for (int i = 0; i < 300; ++i) image += static_cast<char>(i * 7);
  dir.write("f.bin", image);
  // Each step reads what the previous one wrote, so every reader and writer takes part.
  const char* chain[] = {"bin", "hexdump", "intel", "intel-ext", "tek", "tek-ext", "s1", "s2", "s3", "bin"};
  for (std::size_t i = 1; i < std::size(chain); ++i) {
    SCOPED_TRACE(chain[i]);
    const std::string from = dir.file(std::string("f.") + chain[i - 1]);
    // The last step writes back.bin, not f.bin, so the final comparison reads the chain's result
    // and not the input.
    const std::string to = dir.file(std::string(i + 1 == std::size(chain) ? "back." : "f.") + chain[i]);
    const CliResult r = cli({"convert", "--from", chain[i - 1], "--to", chain[i], from, to});
    // Stops at the first failed step, since each later one needs its output.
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
      {{"info", "--format", "bin", dir.path()}, dir.path() + " is a folder, not a file"},
      {{"info", "--format", "bin", dir.file("empty.bin")}, "In File no data found !  -->  Format OK ?"},
      {{"info", "--lang", "de", "--format", "bin", dir.file("empty.bin")},
       "Keine Daten in der Datei gefunden !  -->  Format OK ?"},
      {{"info", "--format", "hexdump", dir.file("bad.txt")}, "Hex-dump data not correct"},
      {{"convert", "--from", "bin", "--to", "bin", dir.file("in.bin"), "/dev/full"}, "Disk write error or disk full"},
      {{"convert", "--from", "bin", "--to", "hexdump", dir.file("in.bin"), dir.file("no/dir/x")},
       "no such folder: " + dir.file("no/dir")},
      {{"convert", "--from", "bin", "--to", "hexdump", dir.file("in.bin"), dir.path()},
       dir.path() + " is a folder, not a file"},
      {{"convert", "--from", "bin", "--to", "bin", dir.file("in.bin"), " x"}, "Error in filename !!!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const CliResult r = cli(c.args);
    EXPECT_EQ(r.exitCode, 1);
    // The whole of stderr is compared, so an extra line or a prefix would fail the test as well.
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
  // The limit and the ignored signal hold in this shell and pass through exec to vardo-cli, whose
  // exit status the test then gets. Whether the shell counts in 512 or 1024 byte blocks, 8 of them
  // are at most 8 KiB, while 20000 bytes as hex digits alone take 40000. The short error message
  // still fits.
  const std::string cmd = "trap '' XFSZ; ulimit -f 8; exec " + quoted(VARDO_CLI) + " convert --from bin --to intel " +
                          quoted(dir.file("in.bin")) + " " + quoted(dir.file("out.hex")) + " 2>" +
                          quoted(dir.file("stderr"));
  const int status = std::system(cmd.c_str());
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
  EXPECT_EQ(dir.read("stderr"), "Disk write error or disk full\n");
  EXPECT_EQ(dir.read("out.hex"), old);
  // The three entries are in.bin, out.hex and stderr; stdout is not redirected here, so it adds no
  // file.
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
  // A pipeline's exit status is that of its last command, here scramble and not cat.
  const std::string piped = "cat " + quoted(dir.file("in.hex")) + " | " + quoted(VARDO_CLI) + " scramble /dev/stdin " +
                            quoted(dir.file("s.hex")) + " 2>" + quoted(dir.file("stderr"));
  const int status = std::system(piped.c_str());
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
  EXPECT_EQ(dir.read("stderr"), noData);
  // Both runs named s.hex as their output, so this shows that neither created it.
  EXPECT_FALSE(std::filesystem::exists(dir.file("s.hex")));
}

TEST_F(FormatCommandsTest, UsageErrorsExitWithTwo) {
  dir.write("in.bin", "abc");
  const std::string in = dir.file("in.bin");
  // The input file exists, so exit code 2 comes from the arguments alone. Among the cases are an
  // option at the end without its value, --processor without the --map it needs, and a value given
  // to --map, which takes none.
  const std::vector<std::vector<std::string>> cases = {
      {"info"},
      {"info", in},
      {"info", "--format", "elf", in},
      {"info", "--format", "9", in},
      {"info", "--format", "bin", "--lang", "fr", in},
      {"info", "--format", "bin", "--verbose", "1", in},
      {"info", in, "--format"},
      {"info", "--format", "bin", "--processor", "25", in},
      {"info", "--format", "bin", "--map", "--processor", "atmega9999", in},
      {"info", "--format", "bin", "--map=1", in},
      {"convert", "--from", "bin", in, dir.file("out")},
      {"convert", "--from", "bin", "--to", "s1", in},
  };
  for (const auto& args : cases) {
    const CliResult r = cli(args);
    EXPECT_EQ(r.exitCode, 2) << args.size();
    // The usage text has to name the command that was called, not just the program.
    EXPECT_NE(r.err.find("usage: vardo-cli " + args[0]), std::string::npos) << r.err;
  }
}

}  // namespace
