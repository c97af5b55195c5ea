// SPDX-License-Identifier: GPL-3.0-or-later
// vardo-cli info and convert: load an image file through the format dispatch, print what the image
// buffer and its information block hold, or save it again in another format.
#include "Command.h"
#include "ConsoleUi.h"
#include "FileArg.h"
#include "FormatArg.h"
#include "Options.h"
#include "ProcessorArg.h"
#include "Report.h"

#include "buffer/MemMap.h"
#include "buffer/MemRout.h"
#include "formats/RWFiles.h"
#include "settings/CoTypVar.h"

#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

namespace vardo::cli {
namespace {

// The format code of a required flag; false with `error` set when missing or unknown.
bool formatFlag(const std::map<std::string, std::string>& flags, const std::string& name, int32_t& code,
                std::string& error) {
  auto it = flags.find(name);
  if (it == flags.end()) {
    error = "--" + name + " is required";
    return false;
  }
  auto parsed = parseFormatArg(it->second);
  if (!parsed) {
    error = "unknown format '" + it->second + "' (" + std::string(kFormatChoices) + ")";
    return false;
  }
  // Written only on success; after an error the caller's value is unchanged.
  code = *parsed;
  return true;
}

// Writes the sign in front of the hex digits: -1 gives "-0x000001", not 0xFFFFFFFF. Six digits are
// the minimum width, so 0x12345678 still prints in full. The longest text, "-0x80000000", takes 12
// bytes with its end mark and fits the 16.
std::string address(int32_t adr) {
  char text[16];
  if (adr < 0) {
    // Widened to 64 bits before the minus, because the lowest int32_t has no positive counterpart
    // in 32 bits.
    std::snprintf(text, sizeof text, "-0x%06" PRIX32, static_cast<uint32_t>(-static_cast<int64_t>(adr)));
  } else {
    std::snprintf(text, sizeof text, "0x%06" PRIX32, static_cast<uint32_t>(adr));
  }
  return text;
}

// Puts one message in three places: stderr, the report's exit reason and its message list. It
// returns the exit code, so that callers can end with "return failed(...)".
int failed(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  report().exitReason = message;
  addMessage("error", message);
  return kExitFailed;
}

// The information block's numbers, by the key info prints them with.
std::vector<std::pair<const char*, int32_t>> infoNumbers() {
  using namespace vardo::MemRout;
  // The values are copied from MemRout's globals at the moment of the call, so call this after the
  // image is loaded. The order here is the order of the printed lines, and the keys are the same
  // in JSON.
  return {{"sigtyp", SIGTYP},         {"proznummer", PROZNUMMER},   {"prozfusel", PROZFUSEL},
          {"prozfuseh", PROZFUSEH},   {"prozfusee", PROZFUSEE},     {"gtypnr", GTYPNR},
          {"mainversnr", MAINVERSNR}, {"appversnr", APPVERSNR},     {"appcpunr", APPCPUNR},
          {"appversmin", APPVERSMIN}, {"appbaudrate", APPBAUDRATE}, {"apppagelen", APPPAGELEN},
          {"apppgprgti", APPPGPRGTI}, {"apperaseti", APPERASETI},   {"adrsignatur", ADRSIGNATUR}};
}

void printInfo() {
  using namespace vardo::MemRout;
  if (jsonOutput()) {
    // JSON gets the addresses as plain numbers, the text output as hex. NOADR marks an image
    // without a first data address; it becomes null here and "none" there, so it cannot be taken
    // for an address.
    Json image{{"start", MEMSTARTADR}, {"stop", MEMSTOPADR},
               {"firstdata", FIRSTDATADR == NOADR ? Json(nullptr) : Json(FIRSTDATADR)}};
    for (const auto& [key, value] : infoNumbers()) image[key] = value;
    // Handed over unescaped, since the JSON writer escapes control characters itself.
    image["datainfo"] = DATAINFO;
    image["fileinfo"] = FILEINFO;
    report().fields["image"] = image;
    return;
  }
  std::printf("start=%s\nstop=%s\n", address(MEMSTARTADR).c_str(), address(MEMSTOPADR).c_str());
  std::printf("firstdata=%s\n", FIRSTDATADR == NOADR ? "none" : address(FIRSTDATADR).c_str());
  for (const auto& [key, value] : infoNumbers()) std::printf("%s=%" PRId32 "\n", key, value);
  // The texts are the image's bytes: escaped, so that no control byte reaches the terminal.
  std::printf("datainfo=%s\nfileinfo=%s\n", printableText(DATAINFO).c_str(), printableText(FILEINFO).c_str());
}

// The processor a map is drawn against: --processor, else the one the image names.
struct MapProcessor {
  // Means something only while source is set: code 0 alone does not say that no processor is
  // known.
  int32_t code = 0;
  const char* source = nullptr;  // "option" or "image"; nullptr: none
};

std::string areaText(int64_t first, int64_t last) { return address(static_cast<int32_t>(first)) + " " + address(static_cast<int32_t>(last)); }

Json areaJson(const MemMap::BufferArea& a) { return Json{{"start", a.first}, {"end", a.last}, {"bytes", MemMap::bytesIn(a)}}; }

// The used ranges with their CRC-32, where the information block and the serial-number area lie,
// and whether the data fit the processor.
void printMap(const MapProcessor& proc) {
  const MemMap::Snapshot& map = MemMap::current();
  const int64_t flash = proc.source ? CoTypVar::GETPROZSIZEINBYTE(proc.code) : 0;
  // The flash size is also the first address behind the flash: with 32768 bytes, 32767 is the last
  // address that fits and the parts from 32768 on are beyond. Without a size above 0 the list
  // stays empty, which alone does not mean that the image fits.
  const auto beyond = flash > 0 ? MemMap::partsFrom(map.ranges, flash) : std::vector<MemMap::BufferArea>{};
  if (jsonOutput()) {
    Json ranges = Json::array();
    for (const auto& r : map.ranges) {
      Json j = areaJson(r);
      j["crc32"] = MemMap::crc32(r);
      ranges.push_back(j);
    }
    Json beyondList = Json::array();
    for (const auto& b : beyond) beyondList.push_back(areaJson(b));
    // Stays null without an information block, so the key "info_block" is there in either case and
    // a reader need not test for it.
    Json info = nullptr;
    if (map.infoBlock) {
      info = areaJson(map.infoBlock->area);
      info["version"] = map.infoBlock->version;
      info["marker"] = map.infoBlock->marker;
    }
    // "fits" is null when no flash size is known; true and false are kept for a real comparison.
    // "beyond" is then an empty list.
    report().fields["map"] = Json{{"ranges", ranges},
                                  {"bytes", map.usedBytes},
                                  {"info_block", info},
                                  {"serial_area", map.serialArea ? areaJson(*map.serialArea) : Json(nullptr)},
                                  {"fits", flash > 0 ? Json(beyond.empty()) : Json(nullptr)},
                                  {"beyond", beyondList}};
    report().fields["processor"] =
        proc.source ? Json{{"code", proc.code}, {"name", CoTypVar::GETPROZNAME(proc.code)}, {"source", proc.source},
                           {"flash_bytes", flash}}
                    : Json(nullptr);
    return;
  }
  // The count comes first, then one "range=" line per range, so a script knows how many to read.
  // Each carries first address, last address, bytes and CRC-32, with blanks between.
  std::printf("ranges=%zu\n", map.ranges.size());
  for (const auto& r : map.ranges) {
    std::printf("range=%s %" PRId64 " 0x%08" PRIX32 "\n", areaText(r.first, r.last).c_str(), MemMap::bytesIn(r),
                MemMap::crc32(r));
  }
  std::printf("usedbytes=%" PRId64 "\n", map.usedBytes);
  if (map.infoBlock) {
    std::printf("infoblock=%s %" PRId32 "\n", areaText(map.infoBlock->area.first, map.infoBlock->area.last).c_str(),
                map.infoBlock->version);
  } else {
    std::printf("infoblock=none\n");
  }
  // The temporary string behind c_str() lives until the whole printf call is done, so the pointer
  // is valid there.
  std::printf("serialarea=%s\n", map.serialArea ? areaText(map.serialArea->first, map.serialArea->last).c_str() : "none");
  if (!proc.source) {
    // Without a processor there is no name, source or flash size to print, so the output ends with
    // these two lines.
    std::printf("processor=none\nfits=unknown\n");
    return;
  }
  std::printf("processor=%" PRId32 "\nprocessorname=%s\nprocessorsource=%s\nflashbytes=%" PRId64 "\n", proc.code,
              CoTypVar::GETPROZNAME(proc.code).c_str(), proc.source, flash);
  std::printf("fits=%s\n", beyond.empty() ? "yes" : "no");
  for (const auto& b : beyond) {
    std::printf("beyond=%s %" PRId64 "\n", areaText(b.first, b.last).c_str(), MemMap::bytesIn(b));
  }
}

// The loaders' warnings (a file larger than the buffer) on stderr and in --json; their other
// messages repeat the error the command prints anyway.
class WarningsUi : public ConsoleUi {
 public:
  Button messageBox(MsgKind kind, const std::string& text, Buttons buttons, const std::string& caption) override {
    // Only warnings reach the console. Other messages are answered by pickButton without being
    // shown, because the loader still expects a button back.
    if (kind == MsgKind::Warning) return ConsoleUi::messageBox(kind, text, buttons, caption);
    return pickButton(buttons, std::nullopt);
  }
};

// Declared ahead because of a circle: runInfo and runConvert name their command in usage errors,
// and the definitions below need the two functions. Without extern this would be a definition, and
// a const object needs its value there.
extern const Command kInfo;
extern const Command kConvert;

int runInfo(const std::vector<std::string>& args) {
  FlagArgs p;
  std::string error;
  int32_t code = 0;
  if (!parseFlags(args, {"--format", "--processor"}, {"--map"}, p, error)) return usageError(kInfo, error);
  if (p.positional.size() != 1) return usageError(kInfo, "expected one FILE");
  // Standard input may leave the format to its content.
  const bool byContent = isStdio(p.positional[0]) && !p.values.count("--format");
  // "info -" may go without --format, "info a.hex" may not. A --format given along with "-" is
  // still checked and then wins over the content.
  if (!byContent && !formatFlag(p.values, "--format", code, error)) return usageError(kInfo, error);
  const bool map = p.switches.count("--map") > 0;
  MapProcessor proc;
  if (const auto given = flagValue(p.values, "--processor")) {
    // Only printMap uses the processor; refusing the option here keeps it from being ignored
    // silently.
    if (!map) return usageError(kInfo, "--processor goes with --map");
    const auto parsed = parseProcessorArg(*given);
    if (!parsed) return usageError(kInfo, unknownProcessorText(*given));
    proc = {*parsed, "option"};
  }
  // The image lives in MemRout's globals, not in an object of this function: initialise first,
  // then load, then print.
  MemRout::INITMEMROUT();
  WarningsUi ui;
  // Declared after ui and so destroyed before it, which keeps ui alive for as long as the scope is
  // in force. The load has to happen within it for WarningsUi to get the messages.
  const ConsoleUiScope scope(ui);
  const std::string result = loadImageFile(p.positional[0], byContent ? std::nullopt : std::optional<int32_t>(code));
  if (!result.empty()) return failed(result);
  printInfo();
  if (map) {
    // Possible only after the load, as the number comes from the image. --processor goes first; an
    // image number of 0 or below leaves source at nullptr, and the map then names no processor.
    if (!proc.source && MemRout::PROZNUMMER > 0) proc = {MemRout::PROZNUMMER, "image"};
    printMap(proc);
  }
  return kExitOk;
}

int runConvert(const std::vector<std::string>& args) {
  OptionArgs p;
  std::string error;
  int32_t from = 0;
  int32_t to = 0;
  if (!parseOptions(args, {"from", "to", "lang"}, p, error)) return usageError(kConvert, error);
  // Done before any file is touched, so that the messages about files already come in the chosen
  // language.
  if (!applyLanguage(p)) return usageError(kConvert, "--lang must be de or en");
  if (p.positional.size() != 2) return usageError(kConvert, "expected INPUT and OUTPUT");
  // Standard input may leave the format to its content.
  const bool byContent = isStdio(p.positional[0]) && !p.flags.count("from");
  // --from may be missing for standard input only; --to is needed even for "-", as there is
  // nothing to derive it from. When both are wrong, the error about --from is the one shown.
  if ((!byContent && !formatFlag(p.flags, "from", from, error)) || !formatFlag(p.flags, "to", to, error)) {
    return usageError(kConvert, error);
  }
  if (isStdio(p.positional[1]) && jsonOutput()) {
    return usageError(kConvert, "--json and OUTPUT - both want standard output");
  }
  // Before reading: standard input can be read only once.
  if (const auto problem = outputFileProblem(p.positional[1])) return failed(*problem);
  MemRout::INITMEMROUT();
  WarningsUi ui;
  const ConsoleUiScope scope(ui);
  std::string result = loadImageFile(p.positional[0], byContent ? std::nullopt : std::optional<int32_t>(from));
  if (!result.empty()) return failed(result);
  result = saveImageFile(p.positional[1], to);
  if (!result.empty()) return failed(result);
  // The fields are filled only after both load and save have succeeded, so a failed run names no
  // output.
  report().fields["input"] = p.positional[0];
  report().fields["output"] = p.positional[1];
  // Both ends belong to the image, hence the + 1: 0x100 to 0x1FF gives 511 - 256 + 1 = 256. This
  // is the whole address span, gaps included, and it is reckoned in 64 bits so that the difference
  // cannot overflow.
  report().fields["bytes"] = int64_t(MemRout::MEMSTOPADR) - MemRout::MEMSTARTADR + 1;
  return kExitOk;
}

// A std::string, so that the literals below can be joined to it with +. It must stand above kInfo
// and kConvert, since objects in one file are initialised in the order they are written.
const std::string kFormatUsage = std::string(kFormatChoices);

const Command kInfo{"info", "--format FMT FILE|- [--map [--processor NAME|CODE]]",
                    "load an image file and print its address range and information block (FMT: " + kFormatUsage +
                        "; bytes of its texts that are not printable show as \\xNN); --map adds the used ranges with their CRC-32, where the information block and the "
                        "serial-number area lie and whether the image fits the processor (--processor, else the "
                        "image's own); FILE - reads standard input (its format by content without --format)",
                    runInfo,
                    "  --format FMT        format of FILE (" + kFormatUsage +
                        ")\n"
                        "  --map               the used ranges with CRC-32, information block, serial-number area, fit\n"
                        "  --processor NAME|CODE  the processor --map checks the fit against\n"};
const Command kConvert{"convert", "--from FMT --to FMT INPUT|- OUTPUT|-",
                       "load an image file in one format and save it in another; - reads standard input (its "
                       "format by content without --from) or writes standard output",
                       runConvert,
                       "  --from FMT          format of INPUT (" + kFormatUsage +
                           ")\n"
                           "  --to FMT            format of OUTPUT\n"};

// Has to follow the two definitions: registered any earlier, the commands would be read before
// their texts are built.
const CommandRegistration registerInfo{kInfo};
const CommandRegistration registerConvert{kConvert};

}  // namespace
}  // namespace vardo::cli
