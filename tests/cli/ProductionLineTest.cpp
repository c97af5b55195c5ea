// SPDX-License-Identifier: GPL-3.0-or-later
// vardo-cli as a production line uses it: one language rule for every command, the plan before
// the device changes, processors by name, the JSON report, why a port could not be used, and
// board after board with --repeat. Against vardo-sim on a pseudo-terminal, in real time.
#include "CliProcess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <regex>
#include <string>
#include <vector>

namespace vardo::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using Json = nlohmann::json;

// 300 pattern bytes with an information block naming processor 20 (ATMEGA 8) and the fuses
// low 11, high 22, ext 33; with `serialArea` the serial-number marker A5 55 AA 01 at 200.
std::string boardImage(bool serialArea) {
  // The tests rely on the length of 300: at 64 bytes a page it spans 5 pages, four full ones and
  // 300 - 256 = 44 bytes in the last.
  std::string s = imageWithBlock(300, 64, 7, 9, 20, "BOARD");
  // Replaces four bytes by four, so the length and the place of everything behind them stay the
  // same. None of the marker bytes is zero, which would end the literal early.
  if (serialArea) s.replace(200, 4, "\xA5\x55\xAA\x01");
  return s;
}

// 300 pattern bytes and nothing that names a processor.
std::string plainImage() {
  std::string s;
  // Byte i is i * 7 + 3 cut to eight bits: 3, 10, 17 and so on. Byte 10 is 73 = 0x49, the value
  // that ErrorPathsSpeakOneLanguage expects to be read there.
  for (int i = 0; i < 300; ++i) s.push_back(char((i * 7 + 3) & 0xFF));
  return s;
}

// The lines of `text` that start with `prefix`, in order.
std::vector<std::string> linesStartingWith(const std::string& text, const std::string& prefix) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    // A last line without a newline counts too: end becomes the text's size, and pos then passes
    // it and ends the loop.
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(pos, end - pos);
    // Searching backwards from position 0 can match at the start of the line and nowhere else, so
    // this is a plain starts-with test. A '\r' before the newline stays part of the line.
    if (line.rfind(prefix, 0) == 0) out.push_back(line);
    pos = end + 1;
  }
  return out;
}

// Each test gets its own temporary folder with a station in it, filled with the same five input
// files, so what one test programs, remembers or saves does not reach the next. Simulators are
// started by the tests that need one, usually with a link in the same temporary folder.
class ProductionLineTest : public ::testing::Test {
 protected:
  ProductionLineTest() {
    station.write("board.bin", boardImage(false));
    station.write("serial.bin", boardImage(true));
    station.write("plain.bin", plainImage());
    // No bytes at all: the input for the message that a file holds no data.
    station.write("empty.bin", "");
    // Just the Intel HEX end-of-file record. In the language test that is enough for
    // update-firmware to get as far as the missing port, whereas missing.hex is reported before
    // that.
    station.write("VARDO2_V51.hex", ":00000001FF\r\n");
  }
  // The value of line `n` of the station's settings file.
  std::string settingsLine(int n) {
    const CliResult r = station.run({"settings", dir.file("station")});
    const auto lines = linesStartingWith(r.out, std::to_string(n) + "=");
    // A missing line gives "?", which makes the caller's comparison fail instead of reading from
    // an empty list. The cut is at the first '=', so a value may contain others.
    return lines.empty() ? std::string("?") : lines[0].substr(lines[0].find('=') + 1);
  }
  // Must be declared before station, whose initializer calls dir.file(); members are built in the
  // order of declaration, and both exist before the constructor body writes the files.
  TempDir dir;
  Station station{dir.file("station")};
};

// One command line with the text it must print in either language. An empty text stands for the
// message that no programmer was found, which most of the cases share.
struct LanguageCase {
  std::vector<std::string> args;  // "GONE": a device path where nothing is
  const char* english;
  const char* german;
};

// Every command speaks English unless --lang de is given; the settings file (German) does not
// count.
TEST_F(ProductionLineTest, EveryCommandSpeaksTheLanguageOfTheCommandLine) {
  // Nothing creates this path, so a command that gets as far as opening its port fails there, and
  // the same way on any machine.
  const std::string gone = dir.file("gone");
  const std::string noProgrammerEn = "No connection to the programmer --> check the COM port (" + gone + ": no such device)";
  const std::string noProgrammerDe =
      "Keine Verbindung zum Programmer --> COM-Port pruefen (" + gone + ": Gerät nicht vorhanden)";
  // Cases with empty texts must get as far as the port. The others give their own text, either
  // because they need no port or because they refuse first, like program with plain.bin, which
  // names no processor.
  const LanguageCase cases[] = {
      {{"info", "--format", "bin", "empty.bin"}, "In File no data found", "Keine Daten in der Datei gefunden"},
      {{"convert", "--from", "bin", "--to", "s1", "empty.bin", "out.s1"}, "In File no data found",
       "Keine Daten in der Datei gefunden"},
      {{"settings", dir.file("nothing-here")}, "no settings file", "keine Einstellungsdatei"},
      {{"processors"}, " no\n", " nein\n"},
      {{"probe", "--port", "GONE"}, "", ""},
      {{"program", "board.bin", "--format", "bin", "--port", "GONE"}, "", ""},
      {{"program", "plain.bin", "--format", "bin", "--port", "GONE"}, "give --processor", "--processor NAME oder CODE"},
      {{"verify", "board.bin", "--format", "bin", "--port", "GONE"}, "", ""},
      {{"read", "out.bin", "--processor", "20", "--port", "GONE"}, "", ""},
      {{"erase", "--port", "GONE"}, "", ""},
      {{"lock", "--port", "GONE"}, "", ""},
      {{"slot-store", "1", "board.bin", "--format", "bin", "--port", "GONE"}, "", ""},
      {{"slot-list", "--port", "GONE"}, "", ""},
      {{"slot-erase-all", "--port", "GONE"}, "", ""},
      {{"slot-scheme", "4", "--port", "GONE"}, "", ""},
      {{"dump", "--source", "flash", "--port", "GONE"}, "", ""},
      {{"dmx-program", "board.bin", "--format", "bin", "--port", "GONE"}, "", ""},
      {{"dmx-set", "1=5", "--port", "GONE"}, "", ""},
      {{"update-firmware", "VARDO2_V51.hex", "--port", "GONE"}, "", ""},
      {{"update-firmware", "missing.hex", "--port", "GONE"}, "no such file", "Datei nicht gefunden"},
  };
  for (const LanguageCase& c : cases) {
    std::vector<std::string> args = c.args;
    for (auto& a : args) {
      if (a == "GONE") a = gone;
    }
    SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : std::string()));
    // Looks at the first character: an empty text is replaced by the shared message.
    const std::string english = *c.english ? c.english : noProgrammerEn;
    const std::string german = *c.german ? c.german : noProgrammerDe;
    CliResult r = station.run(args);
    // Both streams are joined because the text may be a result (the list of processors) or an
    // error.
    EXPECT_THAT(r.out + r.err, HasSubstr(english));
    // The option goes right behind the command name: info --lang de --format bin empty.bin.
    // ErrorPathsSpeakOneLanguage puts it before the command, so both places are covered.
    args.insert(args.begin() + 1, {"--lang", "de"});
    r = station.run(args);
    EXPECT_THAT(r.out + r.err, HasSubstr(german));
    // Guards against output in both languages at once, which the check for the German text alone
    // would let through.
    EXPECT_THAT(r.out + r.err, Not(HasSubstr(english)));
  }
  // Exit code 2 marks a wrong command line; the missing device would have given another message,
  // so the language is refused before the port matters.
  const CliResult bad = station.run({"probe", "--lang", "fr", "--port", gone});
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_THAT(bad.err, HasSubstr("--lang takes de or en"));
  // Read after all the runs above, so it also shows that none of them saved its --lang into the
  // station's settings.
  EXPECT_EQ(settingsLine(8), "1") << "the settings file stays German";
}

// Words that only the one language has, as they occur in vardo-cli's texts (the usage lines'
// placeholders and option names are the same in both). An English run holds none of the German
// ones in any letter case, nor any letter beyond ASCII.
const char* const kGermanWords[] = {"läuft", "Fehler", "Datei", "gestartet", "koennen", "Adresse", "Daten",
                                    "Warnung", "Aufruf", "Zeile", "nicht", "keine", "Ordner", "erwartet",
                                    "Platz", "Verbindung", "Unterschied", "Einstellungen", "nötig", "Protokoll",
                                    "Befehl", "unbekannt", "unerwartet", "nimmt", "braucht", "angegeben",
                                    "höchstens", "gelesen", "verschieden", "Prozessor", "Platine"};
// These are compared with their letter case, hence both "Error" and "error". The blanks in " line
// " keep it from matching inside a longer word such as "online".
const char* const kEnglishWords[] = {"Error", "error", "not found", "Disk", "usage", "warning", "Reading",
                                     "Address", "data", "expected", "cannot", "folder", "no such", "restarted",
                                     " line ", "connection", "difference", "Settings", "slot "};

std::string lowerCase(std::string text) {
  // The cast matters: std::tolower is undefined for negative values, and the bytes of a UTF-8
  // umlaut are negative where char is signed.
  std::transform(text.begin(), text.end(), text.begin(), [](char c) { return char(std::tolower(uint8_t(c))); });
  return text;
}

// What an English run printed holds none of the German words (in any letter case) and no byte
// beyond ASCII; what a German run printed holds none of the English words.
void expectEnglishOnly(const std::string& printed) {
  // Word and output go through the same conversion, so "FEHLER" is found by "Fehler", and the
  // umlaut bytes of "läuft" still agree on both sides.
  for (const char* word : kGermanWords) EXPECT_THAT(lowerCase(printed), Not(HasSubstr(lowerCase(word))));
  // Without the cast a signed char hides what is looked for: 0xC3, the first byte of "ä", would be
  // -61 and count as below 0x80.
  EXPECT_TRUE(std::all_of(printed.begin(), printed.end(), [](char c) { return uint8_t(c) < 0x80; })) << printed;
}
// There is no byte check here as in expectEnglishOnly, since German texts may contain umlauts.
// Each word in the list must therefore be one that no correct German message contains.
void expectGermanOnly(const std::string& printed) {
  for (const char* word : kEnglishWords) EXPECT_THAT(printed, Not(HasSubstr(word)));
}

// There is no German text in a case: the German run is judged by the absence of the English line,
// by the word list and by having the same exit code.
struct ErrorPathCase {
  std::vector<std::string> args;  // "LINK": the simulator's link
  const char* english;            // the line the English run prints; the German run prints it translated
};

// The error paths of every kind of command, in English and in German: each English run prints
// its English line, and nothing of the other language is in either run.
TEST_F(ProductionLineTest, ErrorPathsSpeakOneLanguage) {
  SimProcess sim(dir.path(), {"--processor", "20"});
  // 'x' is 0x78 and takes the place of 0x49 at offset 10, which gives the expected "first
  // difference at 0x00000A: expected 0x78, read 0x49; 1 byte differs".
  station.write("other.bin", plainImage().replace(10, 1, "x"));
  // COM12 is outside COM1 to COM10, so this map has no usable line and COM3 finds no entry in it.
  station.write("ComPortsW.TXT", "COM12=/dev/x\n");
  // The order matters, because all cases share one simulated chip. The read must come while the
  // chip is still blank; then plain.bin is programmed, and the verify against other.bin needs it
  // there. --no-lock keeps the chip readable for that verify and for the dump after it.
  const ErrorPathCase cases[] = {
      {{"info"}, "vardo-cli: expected one FILE\n"},
      {{"info", "--format", "bin", "missing.bin"}, "Error :  File not found  : missing.bin\n"},
      {{"info", "--format", "bin", "."}, ". is a folder, not a file\n"},
      {{"convert", "--from", "bin", "--to", "s1", "board.bin", "nowhere/out.s1"}, "no such folder: nowhere\n"},
      {{"convert", "--from", "bin", "--to", "s1", "board.bin", "/proc/vardo/out.s1"}, "no such folder: /proc/vardo\n"},
      {{"convert", "--from", "bin", "x"}, "vardo-cli: expected INPUT and OUTPUT\n"},
      {{"program", "board.bin"}, "vardo-cli: --port is required\n"},
      {{"program", "board.bin", "--fuses", "1:2", "--port", "LINK"}, "vardo-cli: In File no data found !  -->  Format OK ?\n"},
      {{"slot-store", "x", "board.bin", "--port", "LINK"}, "vardo-cli: slot 'x' is not a number from 1 to 16\n"},
      {{"dump", "--source", "nowhere"}, "vardo-cli: --source takes flash, ram, storage or buffer\n"},
      {{"probe", "--port", "COM3"}, "vardo-cli: No connection to the programmer --> check the COM port ("},
      {{"unknown-command"}, "vardo-cli: unknown command 'unknown-command' (see vardo-cli --help)\n"},
      {{"read", "out.bin", "--processor", "20", "--port", "LINK"},
       "The chip returned only empty bytes: it is blank or read-protected (lock bits)\n"},
      {{"program", "plain.bin", "--format", "bin", "--processor", "20", "--no-lock", "--port", "LINK"},
       "Programming finished with no errors !!!\n"},
      {{"verify", "other.bin", "--format", "bin", "--processor", "20", "--port", "LINK"},
       "vardo-cli: Compare error !!! (Lock-Bits ?!?!) first difference at 0x00000A: expected 0x78, read 0x49; 1 byte "
       "differs\n"},
      {{"dump", "--source", "flash", "--port", "LINK"}, "  Address   AVR data\n"},
      {{"dump", "--source", "ram", "--port", "LINK"}, "  Address   VARDO RAM data\n"},
      {{"dump", "--source", "buffer", "board.bin", "--format", "bin"}, "  Address   Intel HEX data of the file\n"},
      {{"slot-store", "1", "missing.bin", "--port", "LINK"}, "vardo-cli: Error :  File not found  : missing.bin\n"},
      {{"slot-scheme", "5", "--port", "LINK"}, "vardo-cli: expected the slot count 4 or 16\n"},
      {{"slot-erase-all", "x", "--port", "LINK"}, "vardo-cli: unexpected argument 'x'\n"},
      {{"erase", "x"}, "vardo-cli: unexpected argument 'x'\n"},
      {{"lock", "--port"}, "vardo-cli: --port needs a value\n"},
      {{"processors", "x"}, "vardo-cli: unexpected argument 'x'\n"},
      {{"settings", "a", "b"}, "vardo-cli: expected at most one FOLDER\n"},
      {{"record"}, "vardo-cli: one record FILE is required (or --store CONNINFO)\nusage: vardo-cli record FILE | --store "
                   "CONNINFO [--pool NAME] [--since TIME] [--export FILE]\n"},
      {{"scramble", "x"}, "vardo-cli: expected INPUT and OUTPUT\n"},
      {{"dmx-set", "--port", "LINK"}, "vardo-cli: no CH=VALUE given\n"},
      {{"dmx-program", "missing.bin", "--port", "LINK"}, "vardo-cli: Error :  File not found  : missing.bin\n"},
      {{"update-firmware"}, "vardo-cli: one firmware FILE is required\n"},
      {{"probe", "--port", "COM11"}, "vardo-cli: --port takes COM1..COM10 or a device path\n"},
  };
  for (const ErrorPathCase& c : cases) {
    std::vector<std::string> args = c.args;
    for (auto& a : args) {
      // The link is known only once the simulator runs, so the table holds a placeholder for it.
      if (a == "LINK") a = sim.link;
    }
    SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : std::string()));
    const CliResult english = station.run(args);
    EXPECT_THAT(english.out + english.err, HasSubstr(c.english));
    expectEnglishOnly(english.out + english.err);
    // Exit code 2 means a wrong command line, and the usage of that command must follow the
    // message. An unknown command has no usage of its own; its message points to --help instead.
    if (english.exitCode == 2 && args[0] != "unknown-command") {
      EXPECT_THAT(english.err, HasSubstr("\nusage: vardo-cli " + args[0]));
    }
    // In front of the command this time: --lang de info and so on. The German run comes right
    // after the English one, so both find the chip in a comparable state.
    args.insert(args.begin(), {"--lang", "de"});
    const CliResult german = station.run(args);
    EXPECT_THAT(german.out + german.err, Not(HasSubstr(c.english)));
    expectGermanOnly(german.out + german.err);
    // Scripts act on the exit code, so it must not depend on the language.
    EXPECT_EQ(german.exitCode, english.exitCode);
  }
  // Settings and journals that cannot be saved: the folder takes no files (its user made it
  // read-only; root would write it anyway).
  Station readOnly(dir.file("read-only"));
  ::chmod(dir.path().c_str(), 0755);
  ::chmod(fs::canonical(sim.link).c_str(), 0666);
  // Only root may give a folder away, so the change of owner is limited to that case; an ordinary
  // user would fail the assertion here.
  if (geteuid() == 0) {
    ASSERT_EQ(::chown(dir.file("read-only").c_str(), 65534, 65534), 0);
  }
  ::chmod(dir.file("read-only").c_str(), 0555);
  // The unprivileged process needs the rights set above: 0755 to pass through the temporary folder
  // and 0666 to use the simulator's device. Both runs must end before the station folder becomes
  // writable again, or there would be nothing to complain about.
  const CliResult english = readOnly.runAsNobody({"dump", "--source", "ram", "--port", sim.link});
  const CliResult german = readOnly.runAsNobody({"dump", "--lang", "de", "--source", "ram", "--port", sim.link});
  ::chmod(dir.file("read-only").c_str(), 0755);
  // The warning is looked for on the error stream alone, apart from the dump on standard output.
  EXPECT_THAT(english.err, HasSubstr("Settings and journals cannot be saved"));
  EXPECT_THAT(german.err, HasSubstr("Einstellungen und Protokolle koennen nicht gespeichert werden"));
  expectEnglishOnly(english.out + english.err);
  expectGermanOnly(german.out + german.err);
}

TEST_F(ProductionLineTest, ThePlanComesBeforeTheDeviceChanges) {
  SimProcess sim(dir.path(), {"--processor", "20"});
  // The serial number is the station in two digits and the number in six: station 7 and number 41
  // give 07000041.
  CliResult r = station.run({"program", "serial.bin", "--format", "bin", "--port", sim.link, "--serial", "41",
                             "--station", "7"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The link stands for both port name and device because a path was given instead of a COM name;
  // the path in brackets is the device behind the link. The 300 bytes at 64 a page give the 5
  // pages.
  const std::vector<std::string> plan = {
      "plan: port " + sim.link + " -> " + sim.link + " (" + fs::canonical(sim.link).string() + ")",
      "plan: programmer Vardo (type 164), firmware 50, bootloader 3, 16 slots",
      "plan: image " + dir.file("station/serial.bin") + ", 300 Bytes, \"BOARD  <Vers.: 9.3 >\"",
      "plan: processor ATMEGA 8 (code 20) from the image",
      "plan: fuses ext 33 high 22 low 11 from the image",
      "plan: serial number 07000041, variant \"00000000\" from the settings (default)",
      "plan: pages to send: 5 of 5",
      "plan: erase yes, verify yes, lock yes, reset release yes"};
  // Comparing whole lists also catches an extra, missing or misplaced plan line, which a search
  // for single lines would not.
  EXPECT_EQ(linesStartingWith(r.err, "plan: "), plan);
  // Both texts go to the same stream, so their positions show the order: the last plan line is out
  // before the erase is reported.
  EXPECT_LT(r.err.find("plan: erase"), r.err.find("Erase processor !!!"));

  // Fuses the image does not carry come from the settings remembered for the file, and the plan
  // says so.
  r = station.run({"program", "plain.bin", "--format", "bin", "--port", sim.link, "--processor", "atmega8",
                   "--fuses", "ff:d9:e1", "--no-verify", "--no-lock", "--remember"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_THAT(r.err, HasSubstr("plan: processor ATMEGA 8 (code 20) from the option --processor\n"));
  // The option takes the fuses in the order ext, high, low: ff:d9:e1 becomes ext FF, high D9, low
  // E1.
  EXPECT_THAT(r.err, HasSubstr("plan: fuses ext FF high D9 low E1 from the option --fuses\n"));
  EXPECT_THAT(r.err, HasSubstr("plan: erase yes, verify no, lock no, reset release yes\n"));
  // Depends on the run before it: --remember stored the fuses for plain.bin, and this run gives no
  // --fuses, so they can come from nowhere else.
  r = station.run({"program", "plain.bin", "--format", "bin", "--port", sim.link, "--processor", "20", "--lang",
                   "de"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_THAT(r.err, HasSubstr("Plan: Fuses Ext FF high D9 low E1 fuer die Datei gemerkt (das Image hat keine)\n"));
  EXPECT_THAT(r.err, HasSubstr("Plan: Seriennummer: keine (das Image hat keinen Seriennummernbereich)\n"));

  // Commands without an image have a plan too, cut down to the programmer and the one thing that
  // will be done.
  r = station.run({"erase", "--port", sim.link});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_THAT(r.err, HasSubstr("plan: programmer Vardo (type 164)"));
  EXPECT_THAT(r.err, HasSubstr("plan: erase the chip\n"));
  r = station.run({"slot-erase-all", "--port", sim.link});
  EXPECT_THAT(r.err, HasSubstr("plan: erase every slot of the programmer\n"));
  EXPECT_EQ(settingsLine(8), "1") << "English runs leave the settings' German alone";
}

TEST_F(ProductionLineTest, ProcessorsByNameAndAnImageWithoutBlockNeedsOne) {
  SimProcess sim(dir.path(), {"--processor", "20"});
  // Letter case and blanks do not matter in a name, and a code such as 25 is accepted as it is.
  // Several names can share a code: ATmega48 gives 20, which the catalogue lists as ATMEGA 8.
  const std::pair<const char*, int> known[] = {{"ATMEGA328", 34}, {"atmega 328", 34}, {"ATmega48", 20},
                                               {"attiny13", 50},  {"at 90s 8515", 5}, {"AT90S8515", 5},
                                               {"25", 25},        {"Generic CPU 16KB", 250}};
  for (const auto& [name, code] : known) {
    SCOPED_TRACE(name);
    // --force: most of these contradict the processor the image names.
    const CliResult r = station.run({"verify", "board.bin", "--format", "bin", "--port", sim.link, "--processor",
                                     name, "--force", "--json"});
    // The exit code is left out on purpose: nothing has been programmed yet, so the comparison
    // itself may fail. The report must name the chosen processor either way.
    const Json j = Json::parse(r.out);
    EXPECT_EQ(j["processor"]["code"], code);
    EXPECT_EQ(j["processor"]["source"], "option");
  }
  // A part of a name is not enough: neither "8" nor "atmega" selects ATMEGA 8, and an empty name
  // does not fall back to the processor in the image.
  for (const char* name : {"ATMEGA999", "8", "", "atmega"}) {
    const CliResult r = station.run({"verify", "board.bin", "--format", "bin", "--port", sim.link, "--processor", name});
    // A processor that does not exist is a mistake in the command line, hence 2. The refusal
    // further down gives 1, because there the command line is well formed and the image lacks the
    // information.
    EXPECT_EQ(r.exitCode, 2) << name;
    EXPECT_THAT(r.err, HasSubstr("is not a processor of the catalogue (vardo-cli processors lists them)"));
  }

  // The refusal comes before anything is erased: the chip keeps what it holds.
  ASSERT_EQ(station.run({"program", "board.bin", "--format", "bin", "--port", sim.link, "--no-lock"}).exitCode, 0);
  const CliResult refused = station.run({"program", "plain.bin", "--format", "bin", "--port", sim.link});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_THAT(refused.err, HasSubstr("the image has no information block naming its processor: give --processor "
                                     "NAME or CODE (vardo-cli processors lists them)"));
  // Without a processor there is nothing to plan, so not even the first plan lines may appear.
  EXPECT_THAT(refused.err, Not(HasSubstr("plan:")));
  // Passes only if the chip still holds board.bin. This is why that image was programmed with
  // --no-lock: a locked chip could not be read back for the comparison.
  EXPECT_EQ(station.run({"verify", "board.bin", "--format", "bin", "--port", sim.link}).exitCode, 0);

  const CliResult list = station.run({"processors"});
  // The row is compared with its blanks, so the column widths are part of what is checked.
  EXPECT_THAT(list.out, HasSubstr("34    ATMEGA 328                32768     64 yes\n"));
}

TEST_F(ProductionLineTest, JsonReportsParseBackFieldByField) {
  SimProcess sim(dir.path(), {"--processor", "20"});
  CliResult r = station.run({"program", "serial.bin", "--format", "bin", "--port", sim.link, "--serial", "41",
                             "--station", "7", "--json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The parser throws on anything before or after the object, so this also proves that standard
  // output holds the report and nothing else.
  Json j = Json::parse(r.out);
  EXPECT_EQ(j["command"], "program");
  EXPECT_EQ(j["result"], "ok");
  EXPECT_EQ(j["exit_code"], 0);
  EXPECT_EQ(j["exit_reason"], "");
  EXPECT_EQ(j["port"]["name"], sim.link);
  EXPECT_EQ(j["port"]["device"], sim.link);
  EXPECT_EQ(j["port"]["usb_bridge"], false);
  EXPECT_EQ(j["programmer"]["type"], 164);
  EXPECT_EQ(j["programmer"]["firmware_version"], 50);
  EXPECT_EQ(j["programmer"]["slots"], 16);
  // Whole objects are compared here and below: an added or missing field fails the test, while the
  // order of the fields does not matter.
  EXPECT_EQ(j["processor"], (Json{{"code", 20}, {"name", "ATMEGA 8"}, {"source", "image"}}));
  EXPECT_EQ(j["fuses"],
            (Json{{"ext", 0x33}, {"high", 0x22}, {"low", 0x11}, {"source", "image"}, {"written", true}}));
  EXPECT_EQ(j["serial"], (Json{{"text", "07000041"},
                               {"number", 41},
                               {"station", 7},
                               {"variant", "00000000"},
                               {"variant_source", "default"}}));
  EXPECT_EQ(j["serial_programmed"], "07000041");
  // verify_all is false because the option was not given; the other steps are the defaults that
  // the plan lists as yes.
  EXPECT_EQ(j["steps"], (Json{{"erase", true}, {"verify", true}, {"verify_all", false}, {"lock", true},
                              {"reset_release", true}}));
  EXPECT_EQ(j["pages"], (Json{{"send", 5}, {"span", 5}, {"page_bytes", 64}}));
  EXPECT_EQ(j["image"]["bytes"], 300);
  EXPECT_EQ(j["bytes_programmed"], 300);
  EXPECT_GT(j["time_ms"].get<int>(), 0);
  // The serial number follows the message without a blank between them; the text is compared as it
  // is printed.
  EXPECT_EQ(j["result_line"], "Programming finished with no errors !!!SerNr : 07000041");
  int plans = 0;
  for (const Json& m : j["messages"]) plans += m["kind"] == "plan";
  // The same eight lines that ThePlanComesBeforeTheDeviceChanges lists, here as messages of the
  // kind "plan".
  EXPECT_EQ(plans, 8);

  // A failure: the exit reason is the run's last status line.
  station.write("other.bin", boardImage(false).replace(150, 1, "\x5A"));
  // The chip was programmed with serial.bin and locked above, while other.bin has no marker at 200
  // and its own byte at 150, so a failed comparison is expected.
  r = station.run({"verify", "other.bin", "--format", "bin", "--port", sim.link, "--json", "--lang", "de"});
  j = Json::parse(r.out);
  EXPECT_EQ(r.exitCode, 1);
  // Field names and fixed values such as "failed" stay the same with --lang de; only the texts
  // meant for people are translated.
  EXPECT_EQ(j["result"], "failed");
  EXPECT_EQ(j["exit_code"], 1);
  // On success exit_reason is empty, as checked above; on failure it repeats the result line.
  EXPECT_EQ(j["exit_reason"], j["result_line"]);
  EXPECT_EQ(j["bytes_compared"], 300);
  EXPECT_FALSE(j["exit_reason"].get<std::string>().empty());

  j = Json::parse(station.run({"processors", "--json"}).out);
  ASSERT_TRUE(j["processors"].is_array());
  EXPECT_EQ(j["processors"][0]["code"], 0);
  bool found = false;
  for (const Json& p : j["processors"]) {
    // Searched by code and not by index, so that a new processor in the catalogue does not break
    // the test.
    if (p["code"] != 34) continue;
    found = true;
    EXPECT_EQ(p, (Json{{"code", 34}, {"name", "ATMEGA 328"}, {"constant", "ATMEGA328"}, {"flash_bytes", 32768},
                       {"page_bytes", 64}, {"extended_fuse", true}}));
  }
  // Without this a catalogue lacking code 34 would pass, since the loop would compare nothing.
  EXPECT_TRUE(found);

  j = Json::parse(station.run({"slot-list", "--port", sim.link, "--json"}).out);
  ASSERT_EQ(j["slots"].size(), 16u);
  // The array counts from 0 and the slots from 1, so index 2 is slot 3.
  EXPECT_EQ(j["slots"][2], (Json{{"slot", 3}, {"empty", true}, {"version", 255}, {"caption", "P.: 3 --> Empty"}}));
  j = Json::parse(station.run({"info", "--format", "bin", "board.bin", "--json"}).out);
  EXPECT_EQ(j["image"]["proznummer"], 20);
  // The address of the last byte, not the one behind it: 300 bytes from 0 end at 299.
  EXPECT_EQ(j["image"]["stop"], 299);
  // Without FOLDER the folder in use is a field of the object, not a line before it.
  j = Json::parse(station.run({"settings", "--json"}).out);
  EXPECT_THAT(j["folder"].get<std::string>(), ::testing::EndsWith("/station/"));
  j = Json::parse(station.run({"probe", "--port", dir.file("gone"), "--json"}).out);
  EXPECT_EQ(j["result"], "failed");
  EXPECT_EQ(j["port"]["open_error"], dir.file("gone") + ": no such device");
}

TEST_F(ProductionLineTest, APortThatCannotBeUsedSaysWhy) {
  SimProcess sim(dir.path(), {});
  // An ordinary file: it exists and can be opened, but is no serial device.
  const std::string plain = station.file("board.bin");
  struct Case {
    std::string port;
    std::string reason;
  };
  // Without a line in the port map COMn means /dev/ttyS(n-1), so COM4 is /dev/ttyS3. What is wrong
  // with that device differs between machines, so just the path is expected, not the reason behind
  // it.
  const Case cases[] = {{dir.file("gone"), dir.file("gone") + ": no such device"},
                        {plain, plain + ": not a serial device"},
                        {"COM4", "/dev/ttyS3"}};  // the port map has no COM4 line
  for (const Case& c : cases) {
    const CliResult r = station.run({"probe", "--port", c.port});
    EXPECT_EQ(r.exitCode, 1) << c.port;
    // The bracket in front ties the match to the start of the reason.
    EXPECT_THAT(r.err, HasSubstr("(" + c.reason)) << c.port;
  }
  {
    // Another program holds the device.
    const int held = open(sim.link.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(held, 0);
    // A flock belongs to this opening of the device, so the vardo-cli process meets it as a
    // foreign lock. LOCK_NB makes the test fail at once instead of hanging if somebody else has
    // the lock.
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    const CliResult r = station.run({"probe", "--port", sim.link});
    // Closing gives the lock back, but only after the run has ended; the probes that follow need
    // the port free.
    close(held);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, HasSubstr(sim.link + ": in use by another program)"));
  }
  // A relative device path, and the port map with a lower-case key, a comment and an unusable line
  // (reported once).
  CliResult r = station.run({"probe", "--port", "../link"});
  // The path is taken from the station's folder, so ../link is the simulator's link one level up.
  // The output keeps the name as given and shows the full path as the device.
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("port=../link\ndevice=" + sim.link + "\nprogrtyp=164\n"));
  // The map starts with a UTF-8 byte order mark and has CRLF line ends. Neither may become part of
  // a key or a path, nor may the remark behind the device.
  station.write("ComPortsW.TXT", "\xEF\xBB\xBF# line\r\ncom3=" + sim.link + "  # the simulator\r\nCOM12=/dev/x\r\n");
  r = station.run({"probe", "--port", "COM3"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("port=COM3\ndevice=" + sim.link + "\nprogrtyp=164\n"));
  const std::string warning = "vardo-cli: warning: ComPortsW.TXT line 3 not used (expected COMn=/dev/...): COM12=/dev/x\n";
  EXPECT_THAT(r.err, HasSubstr(warning));
  // The first and the last find are at the same place, so the warning appears once. The check
  // before this one rules out that both found nothing.
  EXPECT_EQ(r.err.find(warning), r.err.rfind(warning));
}

TEST_F(ProductionLineTest, RepeatProgramsBoardAfterBoard) {
  // The second board put on the cable fails; the first and the third are good.
  SimProcess sim(dir.path(), {"--processor", "20", "--faulty-board", "2"});
  const pid_t cli = station.start({"program", "serial.bin", "--format", "bin", "--port", sim.link, "--serial", "41",
                                   "--station", "7", "--repeat", "3"});
  // Two rounds for three boards: the first is on the cable from the start, and the third stays
  // there when the run ends by itself after --repeat 3.
  for (size_t board = 1; board <= 2; ++board) {
    ASSERT_TRUE(waitForText(station, "cli.out", "board " + std::to_string(board) + ":")) << station.read("cli.err");
    sim.swapBoard();  // taken off
    // The next board may go on only after the program has seen the empty cable, or it could not
    // tell the new board from the old one. The count makes round 2 wait for the second such
    // message instead of finding the one from round 1.
    ASSERT_TRUE(waitForText(station, "cli.err", "no board on the cable; waiting for the next one ...", board));
    sim.swapBoard();  // the next one put on
  }
  const CliResult r = station.finish(cli);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  // A failed board does not use up its number: board 2 fails with 07000042 and board 3 gets the
  // same one. The times vary, so they are matched by a pattern, while the rest of the output must
  // fit completely.
  const std::regex expected(
      "board 1: serial 07000041: pass: [0-9.]+ s\n"
      "board 2: serial 07000042: FAIL: [0-9.]+ s\n"
      "board 3: serial 07000042: pass: [0-9.]+ s\n"
      "boards 3: passed 2, failed 1\n");
  EXPECT_TRUE(std::regex_match(r.out, expected)) << r.out;
  EXPECT_THAT(r.err, HasSubstr("vardo-cli: not every board passed"));
  const std::string history = station.read("HistoryW.TXT");
  // Three boards but two lines, as many as boards passed.
  EXPECT_EQ(std::count(history.begin(), history.end(), '\n'), 2) << history;
}

}  // namespace
}  // namespace vardo::test
