// SPDX-License-Identifier: GPL-3.0-or-later
#include "Plan.h"

#include "Options.h"

#include "app/MainTexts.h"
#include "link/ComRt.h"
#include "link/PortDiagnostics.h"
#include "protocol/progrout.h"
#include "settings/CoTypVar.h"

#include <cstdio>
#include <filesystem>

namespace vardo::cli {

namespace {

// The device the port reached: the bridge's description, or the device path with the device a
// symbolic link (a simulator's link) leads to.
std::string deviceText() {
  const std::string device = ComRt::portDevice();
  std::error_code ec;
  // Only an absolute path is resolved further; a bridge description or an empty text is returned
  // as it is.
  if (device.empty() || device[0] != '/') return device;
  // With `ec` canonical() reports failure instead of throwing, and the plain device is then shown.
  // A link /tmp/pty to /dev/pts/4 reads "/tmp/pty (/dev/pts/4)".
  const std::string target = std::filesystem::canonical(device, ec).string();
  return ec || target == device ? device : device + " (" + target + ")";
}

std::string programmerName(int type) {
  switch (type) {
    case progrout::VARDO: return "Vardo";
    case progrout::VARDOBL: return say("Vardo bootloader", "Vardo-Bootloader");
    case progrout::VEV8ERORE: return say("other programmer model", "anderer Programmer");
    // Any type code other than the three above reads as no programmer.
    default: return say("none", "keiner");
  }
}

}  // namespace

void planLine(const std::string& text) {
  std::fprintf(stderr, "%s%s\n", say("plan: ", "Plan: ").c_str(), text.c_str());
  // The message is stored without the "plan: " prefix, because its kind already says so.
  addMessage("plan", text);
}

bool checkProgrammer(const std::string& port) {
  // The link is opened from AKTPORT and BAUD, which PortLink::use() sets, so use() has to come
  // first. `port` serves only as the name in the report.
  ComRt::OPENCOM(CoTypVar::AKTPORT, CoTypVar::BAUD);
  const bool ok = progrout::TESTPROGRAMMERREADY();
  // Recorded whether or not the programmer answered, so a failed check leaves its port details in
  // the report too.
  report().fields["port"] = portJson(port);
  ComRt::CLOSECOM();
  return ok;
}

std::string noProgrammerText(const std::string& port) {
  const std::string failure = portFailureText();
  // The port's own failure takes precedence; "nothing answered" is used only when no such failure
  // is known.
  const std::string why = !failure.empty() ? failure
                                           : say("nothing answered on ", "keine Antwort auf ") + deviceText();
  std::string text = TFMainTexts::mainLKORR("Keine Verbindung zum Programmer --> COM-Port pruefen") + " (" + why + ")";
  // "./b1:3" as gang writes PORT:STATION: program takes the station as an option of its own.
  const size_t colon = port.rfind(':');
  // The hint needs at least one character after the last colon and nothing but digits there.
  // "./b1:3" yields --port ./b1 --station 3, while "./b1:" and "./b1:x" add nothing. The size test
  // is needed because an empty rest would pass the digit search as well.
  if (colon != std::string::npos && colon + 1 < port.size() &&
      port.find_first_not_of("0123456789", colon + 1) == std::string::npos) {
    text += say("; a station after ':' is for gang: program takes --port " + port.substr(0, colon) + " --station " +
                    port.substr(colon + 1),
                "; eine Station nach ':' gilt fuer gang: program nimmt --port " + port.substr(0, colon) +
                    " --station " + port.substr(colon + 1));
  }
  return text;
}

Json portJson(const std::string& port) {
  // Starting from the object already in the report keeps fields set earlier, such as the name when
  // `port` is empty now.
  Json j = report().fields.value("port", Json::object());
  if (!port.empty()) j["name"] = port;
  j["device"] = ComRt::portDevice();
  j["usb_bridge"] = ComRt::D2XXAKT;
  const std::string failure = portFailureText();
  if (!failure.empty()) j["open_error"] = failure;
  return j;
}

Json programmerJson() {
  // These values are progrout's shared state, so they describe the programmer only once
  // TESTPROGRAMMERREADY() has run.
  return Json{{"type", progrout::PROGRTYP},         {"name", programmerName(progrout::PROGRTYP)},
              {"firmware_version", progrout::PGVERS}, {"bootloader_version", progrout::PGBLVERS},
              {"flash_code", progrout::FLASHCODE},   {"slots", progrout::PGFILEANZ}};
}

void planPortAndProgrammer(const std::string& port) {
  report().fields["port"] = portJson(port);
  // The report is filled before the lines are printed and from the same state, so --json and the
  // plan on stderr agree.
  report().fields["programmer"] = programmerJson();
  planLine(say("port ", "Port ") + port + " -> " + deviceText());
  planLine(say("programmer ", "Programmer ") + programmerName(progrout::PROGRTYP) + " (" +
           say("type ", "Typ ") + std::to_string(progrout::PROGRTYP) + "), " + say("firmware ", "Firmware ") +
           std::to_string(progrout::PGVERS) + ", " + say("bootloader ", "Bootloader ") +
           std::to_string(progrout::PGBLVERS) + ", " + std::to_string(progrout::PGFILEANZ) + say(" slots", " Plätze"));
}

}  // namespace vardo::cli
