// SPDX-License-Identifier: GPL-3.0-or-later
// The production record of vardo-cli program (--record, --operator, --expect-sha256) and its
// summary (vardo-cli record), against vardo-sim on a pseudo-terminal; the digests checked with
// sha256sum, the programmed bytes against a read-back of the chip.
#include "CliProcess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace vardo::test {
namespace {

using ::testing::HasSubstr;
using Json = nlohmann::json;

std::string sha256sum(const std::string& shellInput) {
  std::string out;
  if (std::FILE* p = ::popen((shellInput + " | sha256sum").c_str(), "r")) {
    char buffer[128];
    while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
    ::pclose(p);
  }
  return out.substr(0, 64);
}

// The result lines of a record; every board's started line comes before its result line and
// names the same board.
std::vector<Json> recordLines(const std::string& text) {
  std::vector<Json> lines;
  std::optional<Json> started;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    const Json line = Json::parse(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 1;
    if (line.value("entry", "") == "started") {
      EXPECT_FALSE(started) << "two started lines in a row";
      started = line;
      continue;
    }
    EXPECT_TRUE(started && (*started)["board"] == line["board"]) << line.dump();
    started.reset();
    lines.push_back(line);
  }
  return lines;
}

class ProductionRecordTest : public StationTest {
 protected:
  ProductionRecordTest() {
    // 300 bytes naming processor 20 and the fuses low 11, high 22, ext 33, with a serial area.
    std::string image = imageWithBlock(300, 64, 7, 9, 20, "BOARD");
    image.replace(200, 4, "\xA5\x55\xAA\x01");
    station.write("serial.bin", image);
    std::string plain;
    for (int i = 0; i < 300; ++i) plain.push_back(char((i * 7 + 3) & 0xFF));
    station.write("plain.bin", plain);
  }
  std::vector<std::string> program(const std::string& image, const std::string& link, std::vector<std::string> more) {
    std::vector<std::string> args{"program", image, "--format", "bin", "--port", link, "--record", "rec.jsonl"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }
};

TEST_F(ProductionRecordTest, OneLinePerBoardAndASummaryThatFindsARepeatedSerial) {
  SimProcess sim(dir.path(), {"--processor", "20"});
  fs::create_directories(dir.file("faulty"));
  SimProcess faulty(dir.file("faulty"), {"--processor", "20", "--faulty-board", "1"});
  // Not locked, so that the chip can be read back.
  CliResult r = station.run(program("serial.bin", sim.link, {"--operator", "Anna B", "--no-lock"}));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = station.run({"read", "chip.bin", "--processor", "20", "--format", "bin", "--port", sim.link});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = station.run(program("serial.bin", faulty.link, {"--no-lock"}));
  ASSERT_EQ(r.exitCode, 1) << r.err;
  r = station.run(program("plain.bin", sim.link, {"--processor", "20"}));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = station.run(program("serial.bin", sim.link, {}));
  ASSERT_EQ(r.exitCode, 0) << r.err;

  const std::vector<Json> lines = recordLines(station.read("rec.jsonl"));
  ASSERT_EQ(lines.size(), 4u);
  const Json& good = lines[0];
  EXPECT_TRUE(std::regex_match(good["time"].get<std::string>(), std::regex("20[0-9]{2}-[01][0-9]-[0-3][0-9]T[0-2][0-9]:[0-5][0-9]:[0-6][0-9]Z")))
      << good["time"];
  EXPECT_EQ(good["station"], 1);
  EXPECT_EQ(good["operator"], "Anna B");
  EXPECT_EQ(good["port"], sim.link);
  EXPECT_FALSE(good["device"].get<std::string>().empty());
  EXPECT_EQ(good["programmer"]["type"], 164);
  EXPECT_EQ(good["programmer"]["firmware_version"], 50);
  EXPECT_EQ(good["image"], station.file("serial.bin"));
  EXPECT_EQ(good["image_sha256"], sha256sum("cat '" + station.file("serial.bin") + "'"));
  // What a read-back of the programmed range gives: the image with its serial number patched in.
  EXPECT_EQ(good["programmed_bytes"], 300);
  EXPECT_EQ(good["programmed_sha256"], sha256sum("head -c 300 '" + station.file("chip.bin") + "'"));
  EXPECT_NE(good["programmed_sha256"], good["image_sha256"]);
  EXPECT_EQ(good["processor"], Json({{"code", 20}, {"name", "ATMEGA 8"}}));
  EXPECT_EQ(good["fuses"], Json({{"ext", 0x33}, {"high", 0x22}, {"low", 0x11}, {"written", true}}));
  EXPECT_EQ(good["lock"], nullptr);
  EXPECT_EQ(good["serial"], "01000100");
  EXPECT_EQ(station.read("chip.bin").substr(204, 8), "01000100");
  EXPECT_EQ(good["verify"], true);
  EXPECT_EQ(good["result"], "pass");
  EXPECT_EQ(good["reason"], "");
  EXPECT_GT(good["seconds"].get<double>(), 0.0);

  const Json& bad = lines[1];
  EXPECT_FALSE(bad.contains("operator"));
  EXPECT_EQ(bad["result"], "fail");
  // The program's own line, then the cause: the board does not take bit 0 (how many bytes have
  // it clear depends on the patched serial-number area).
  EXPECT_TRUE(std::regex_match(bad["reason"].get<std::string>(),
                               std::regex("Programing error / programming canceled !!! first difference at 0x000001: "
                                          "expected 0x0E, read 0x0F; 1[0-9]{2} bytes differ")))
      << bad["reason"];
  EXPECT_EQ(bad["serial"], "01000101");  // patched in, then given back: the next board got it
  EXPECT_EQ(bad["lock"], nullptr);
  EXPECT_EQ(lines[2]["serial"], nullptr);
  EXPECT_EQ(lines[2]["image"], station.file("plain.bin"));
  EXPECT_EQ(lines[3]["serial"], "01000101");
  EXPECT_EQ(lines[3]["lock"], 252);

  r = station.run({"record", "rec.jsonl"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const std::string serialSha = good["image_sha256"], plainSha = lines[2]["image_sha256"];
  EXPECT_EQ(r.out, "record rec.jsonl: 4 boards, passed 3, failed 1\n"
                   "image " + station.file("serial.bin") + " (sha256 " + serialSha + "): 3 boards, passed 2, failed 1\n"
                   "image " + station.file("plain.bin") + " (sha256 " + plainSha + "): 1 board, passed 1, failed 0\n"
                   "station 1: serial numbers 01000100 .. 01000101 (2 passed boards)\n");

  // A board programmed twice with one number (here: the first line once more).
  station.write("rec.jsonl", station.read("rec.jsonl") + good.dump() + "\n");
  r = station.run({"record", "rec.jsonl", "--json"});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  const Json summary = Json::parse(r.out);
  EXPECT_EQ(summary["repeated_serials"], Json::parse(R"([{"serial": "01000100", "lines": [2, 9]}])"));
  EXPECT_EQ(summary["summary"],
            Json({{"boards", 5}, {"passed", 4}, {"failed", 1}, {"cancelled", 0}, {"outcome_unknown", 0}}));
  EXPECT_THAT(r.err, HasSubstr("a serial number was given to more than one passed board"));
}

// Neither a file that is not the released image nor a record that cannot be written lets a
// command reach the programmer.
TEST_F(ProductionRecordTest, TheWrongImageOrAnUnwritableRecordChangeNothing) {
  const std::string released = sha256sum("cat '" + station.file("serial.bin") + "'");
  const std::string other = sha256sum("cat '" + station.file("plain.bin") + "'");
  SimProcess sim(dir.path(), {"--processor", "20"});
  CliResult r = station.run(program("serial.bin", sim.link, {"--expect-sha256", other}));
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_THAT(r.err, HasSubstr("the image " + station.file("serial.bin") + " is not the released one: its SHA-256 is " +
                               released + ", expected " + other));
  r = station.run(program("serial.bin", sim.link, {"--expect-sha256", "12ab"}));
  EXPECT_EQ(r.exitCode, 2) << r.err;
  fs::create_directories(station.file("folder"));
  r = station.run({"program", "serial.bin", "--format", "bin", "--port", sim.link, "--record", "folder"});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_THAT(r.err, HasSubstr("the record folder cannot be written"));
  sim.stop();
  EXPECT_THAT(readFile(dir.file("sim.err")), HasSubstr("vardo-sim: 0 bytes in"));
  EXPECT_FALSE(fs::exists(station.file("rec.jsonl")));
  EXPECT_EQ(station.read("HistoryW.TXT"), "");

  std::string upper = released;
  for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  fs::create_directories(dir.file("second"));
  SimProcess second(dir.file("second"), {"--processor", "20"});
  r = station.run(program("serial.bin", second.link, {"--expect-sha256", upper}));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // No number was used up by the refused runs.
  EXPECT_EQ(recordLines(station.read("rec.jsonl")).at(0)["serial"], "01000100");
}

// A board's line names only what reached the chip: `reached`, the last address the programming
// wrote, and the bytes up to it with their SHA-256 - a read-back of the chip gives the same, and
// the chip is still erased behind it. The programmer falls silent after a given number of bytes:
// once the chip was erased, before the first page; once in the middle of the pages; never.
TEST_F(ProductionRecordTest, AFailedBoardsLineNamesOnlyWhatReachedTheChip) {
  // 2 KiB for an ATmega8 (64-byte pages), with its serial area at 1000.
  std::string image = imageWithBlock(2048, 64, 7, 9, 20, "BIG");
  image.replace(1000, 4, "\xA5\x55\xAA\x01");
  station.write("big.bin", image);
  struct Case {
    const char* silentAfter;  // bytes from the PC the programmer still takes; "" for all
    const char* result;
    int64_t fewest, most;  // bounds of `reached`; -1 for none
  };
  const std::vector<Case> cases{{"80", "fail", -1, -1}, {"1500", "fail", 64, 2047 - 64}, {"", "pass", 2047, 2047}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.silentAfter);
    const std::string folder = dir.file(std::string("silent") + c.silentAfter);
    std::vector<std::string> options{"--processor", "20", "--state", folder + "/state"};
    if (*c.silentAfter) options.insert(options.end(), {"--silent-after", c.silentAfter});
    SimProcess sim(folder, options);
    const CliResult r = station.run(program("big.bin", sim.link, {}));
    EXPECT_EQ(r.exitCode, std::string(c.result) == "pass" ? 0 : 1) << r.err;
    sim.stop();
    const std::vector<Json> lines = recordLines(station.read("rec.jsonl"));
    ASSERT_FALSE(lines.empty());
    const Json& line = lines.back();
    ASSERT_EQ(line["result"], c.result) << line.dump();
    EXPECT_EQ(line["programmer"]["type"], 164) << line.dump();  // the programmer the board started on, lost or not
    const std::string chip = readFile(folder + "/state/target.bin");
    ASSERT_GE(chip.size(), image.size());
    if (c.fewest < 0) {
      EXPECT_EQ(line["reached"], nullptr);
      EXPECT_EQ(line["programmed_bytes"], 0);
      EXPECT_EQ(line["programmed_sha256"], nullptr);
      EXPECT_EQ(chip.substr(0, image.size()), std::string(image.size(), '\xFF'));  // erased, nothing written
      continue;
    }
    ASSERT_TRUE(line["reached"].is_number()) << line.dump();
    const int64_t reached = line["reached"];
    EXPECT_GE(reached, c.fewest);
    EXPECT_LE(reached, c.most);
    EXPECT_EQ((reached + 1) % 64, 0);  // whole pages
    EXPECT_EQ(line["programmed_bytes"], reached + 1);
    EXPECT_EQ(line["programmed_sha256"],
              sha256sum("head -c " + std::to_string(reached + 1) + " '" + folder + "/state/target.bin'"));
    const size_t beforeSerialArea = std::min<size_t>(size_t(reached) + 1, 1000);
    EXPECT_EQ(chip.substr(0, beforeSerialArea), image.substr(0, beforeSerialArea));
    EXPECT_EQ(chip.substr(size_t(reached) + 1, image.size() - size_t(reached) - 1),
              std::string(image.size() - size_t(reached) - 1, '\xFF'));
  }
}

}  // namespace
}  // namespace vardo::test
