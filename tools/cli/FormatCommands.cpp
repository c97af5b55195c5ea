// SPDX-License-Identifier: GPL-3.0-or-later
// vardo-cli info and convert: load an image file through the format dispatch, print what the image
// buffer and its information block hold, or save it again in another format.
#include "Command.h"
#include "FormatArg.h"
#include "Options.h"
#include "Report.h"

#include "buffer/MemRout.h"
#include "formats/RWFiles.h"

#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

namespace vardo::cli {
namespace {

// The format code of a required flag; false with `error` set when missing or unknown.
bool formatFlag(const OptionArgs& p, const std::string& name, int32_t& code, std::string& error) {
  auto it = p.flags.find(name);
  if (it == p.flags.end()) {
    error = "--" + name + " is required";
    return false;
  }
  auto parsed = parseFormatArg(it->second);
  if (!parsed) {
    error = "unknown format '" + it->second + "' (" + std::string(kFormatChoices) + ")";
    return false;
  }
  code = *parsed;
  return true;
}

std::string address(int32_t adr) {
  char text[16];
  if (adr < 0) {
    std::snprintf(text, sizeof text, "-0x%06" PRIX32, static_cast<uint32_t>(-static_cast<int64_t>(adr)));
  } else {
    std::snprintf(text, sizeof text, "0x%06" PRIX32, static_cast<uint32_t>(adr));
  }
  return text;
}

int failed(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  report().exitReason = message;
  addMessage("error", message);
  return kExitFailed;
}

// The information block's numbers, by the key info prints them with.
std::vector<std::pair<const char*, int32_t>> infoNumbers() {
  using namespace vardo::MemRout;
  return {{"sigtyp", SIGTYP},         {"proznummer", PROZNUMMER},   {"prozfusel", PROZFUSEL},
          {"prozfuseh", PROZFUSEH},   {"prozfusee", PROZFUSEE},     {"gtypnr", GTYPNR},
          {"mainversnr", MAINVERSNR}, {"appversnr", APPVERSNR},     {"appcpunr", APPCPUNR},
          {"appversmin", APPVERSMIN}, {"appbaudrate", APPBAUDRATE}, {"apppagelen", APPPAGELEN},
          {"apppgprgti", APPPGPRGTI}, {"apperaseti", APPERASETI},   {"adrsignatur", ADRSIGNATUR}};
}

void printInfo() {
  using namespace vardo::MemRout;
  if (jsonOutput()) {
    Json image{{"start", MEMSTARTADR}, {"stop", MEMSTOPADR},
               {"firstdata", FIRSTDATADR == NOADR ? Json(nullptr) : Json(FIRSTDATADR)}};
    for (const auto& [key, value] : infoNumbers()) image[key] = value;
    image["datainfo"] = DATAINFO;
    image["fileinfo"] = FILEINFO;
    report().fields["image"] = image;
    return;
  }
  std::printf("start=%s\nstop=%s\n", address(MEMSTARTADR).c_str(), address(MEMSTOPADR).c_str());
  std::printf("firstdata=%s\n", FIRSTDATADR == NOADR ? "none" : address(FIRSTDATADR).c_str());
  for (const auto& [key, value] : infoNumbers()) std::printf("%s=%" PRId32 "\n", key, value);
  std::printf("datainfo=%s\nfileinfo=%s\n", DATAINFO.c_str(), FILEINFO.c_str());
}

extern const Command kInfo;
extern const Command kConvert;

int runInfo(const std::vector<std::string>& args) {
  OptionArgs p;
  std::string error;
  int32_t code = 0;
  if (!parseOptions(args, {"format", "lang"}, p, error) || !formatFlag(p, "format", code, error)) {
    return usageError(kInfo, error);
  }
  if (!applyLanguage(p)) return usageError(kInfo, "--lang must be de or en");
  if (p.positional.size() != 1) return usageError(kInfo, "expected one FILE");
  MemRout::INITMEMROUT();
  const std::string result = RWFiles::LOADFILE(p.positional[0], code);
  if (!result.empty()) return failed(result);
  printInfo();
  return kExitOk;
}

int runConvert(const std::vector<std::string>& args) {
  OptionArgs p;
  std::string error;
  int32_t from = 0;
  int32_t to = 0;
  if (!parseOptions(args, {"from", "to", "lang"}, p, error) || !formatFlag(p, "from", from, error) ||
      !formatFlag(p, "to", to, error)) {
    return usageError(kConvert, error);
  }
  if (!applyLanguage(p)) return usageError(kConvert, "--lang must be de or en");
  if (p.positional.size() != 2) return usageError(kConvert, "expected INPUT and OUTPUT");
  MemRout::INITMEMROUT();
  std::string result = RWFiles::LOADFILE(p.positional[0], from);
  if (!result.empty()) return failed(result);
  result = RWFiles::SAVEFILE(p.positional[1], to);
  if (!result.empty()) return failed(result);
  report().fields["input"] = p.positional[0];
  report().fields["output"] = p.positional[1];
  report().fields["bytes"] = int64_t(MemRout::MEMSTOPADR) - MemRout::MEMSTARTADR + 1;
  return kExitOk;
}

const std::string kFormatUsage = std::string(kFormatChoices);

const Command kInfo{"info", "--format FMT FILE",
                    "load an image file and print its address range and information block (FMT: " + kFormatUsage +
                        ")",
                    runInfo};
const Command kConvert{"convert", "--from FMT --to FMT INPUT OUTPUT",
                       "load an image file in one format and save it in another", runConvert};

const CommandRegistration registerInfo{kInfo};
const CommandRegistration registerConvert{kConvert};

}  // namespace
}  // namespace vardo::cli
