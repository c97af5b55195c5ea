// SPDX-License-Identifier: GPL-3.0-or-later
#include "PortArg.h"

#include "Options.h"
#include "Report.h"

#include "link/ComRt.h"
#include "link/PortMap.h"
#include "settings/CoTypVar.h"
#include "settings/CoVarStd.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <utility>

namespace vardo::cli {

namespace {
// Turns a --port value into a link that is ready to open, and takes it down again. PortLink::use()
// sorts the value into a COM number or a device path, for a path also sets that path and the
// NoBridge driver, then sets port number and speed and creates the link object. These settings
// live outside PortLink, so release() has to undo them before the next link is set up.
// resolvedPortDevice() stands apart: it only compares names and opens nothing.
constexpr int32_t kBaud = 115200;
}  // namespace

std::optional<int32_t> comPortNumber(const std::string& name) {
  // Four or five characters leave room for one or two digits and make the indexing below valid.
  if (name.size() < 4 || name.size() > 5) return std::nullopt;
  for (size_t i = 0; i < 3; ++i) {
    if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i]) return std::nullopt;
  }
  // parseNumber() accepts leading zeros, so "COM01" would otherwise pass as port 1.
  if (name[3] == '0') return std::nullopt;
  return parseNumber(name.substr(3), 10, 1, 10);
}

bool takePortArg(const std::vector<std::string>& args, size_t& i, std::string& port) {
  // A "--port" without a following argument matches neither branch and returns false, so the
  // caller reports it like any argument it does not know.
  if (args[i] == "--port" && i + 1 < args.size()) {
    port = args[++i];
  } else if (args[i].rfind("--port=", 0) == 0) {
    port = args[i].substr(7);
  } else {
    return false;
  }
  return true;
}

int NoBridge::listCount(uint32_t& count) {
  count = 0;
  return 0;
}

int NoBridge::listDescription(uint32_t, char* buffer, size_t size) {
  // Leaves an empty, terminated string for a caller that reads the buffer despite the error code;
  // a buffer of size 0 is not written to.
  if (size > 0) buffer[0] = '\0';
  return 2;
}

int NoBridge::queueStatus(uint32_t& bytes) {
  bytes = 0;
  return 3;
}

int NoBridge::read(uint8_t*, uint32_t, uint32_t& got) {
  got = 0;
  return 3;
}

int NoBridge::write(const uint8_t*, uint32_t, uint32_t& written) {
  written = 0;
  return 3;
}

bool isDevicePath(const std::string& port) { return port.find('/') != std::string::npos; }

bool PortLink::use(const std::string& port, std::string& error) {
  const auto com = comPortNumber(port);
  if (!com) {
    if (!isDevicePath(port)) {
      error = kPortChoicesError;
      return false;
    }
    // The backend is a member of this object, so it must be deregistered before the object dies;
    // release() in the destructor does that.
    setBridgeBackend(&noBridge_);
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(port, ec);
    // "./pty" in /work becomes /work/pty, so a later change of the working folder does not matter.
    // If the path cannot be made absolute, the text is used as given.
    ComRt::setPortPath(ec ? port : absolute.lexically_normal().string());
  }
  name_ = port;
  setPortMapWarning([](const std::string& english) {
    // "ComPortsW.TXT line N not used (expected COMn=/dev/...): LINE"
    std::string text = english;
    for (const auto& [en, de] : {std::pair<std::string, std::string>{" line ", " Zeile "},
                                 {" not used (expected ", " nicht verwendet (erwartet "}}) {
      // Only these fixed fragments are translated, each at its first occurrence; one that is not
      // found leaves its part in English.
      const size_t at = text.find(en);
      if (cliLanguage() == CoVarStd::DEUTSCH && at != std::string::npos) text.replace(at, en.size(), de);
    }
    std::fprintf(stderr, "vardo-cli: %s%s\n", say("warning: ", "Warnung: ").c_str(), text.c_str());
    addMessage("warning", text);
  });
  // A device path has no COM number, so 1 fills the place while the path set above names the
  // device.
  CoTypVar::AKTPORT = com.value_or(1);
  CoTypVar::BAUD = kBaud;
  ComRt::CREATECOM();
  return true;
}

bool PortLink::useRequired(const std::optional<std::string>& port, std::string& error) {
  if (!port) {
    error = "--port is required";
    return false;
  }
  return use(*port, error);
}

void PortLink::release() {
  setPortMapWarning(nullptr);
  // The link is destroyed before its path and backend are cleared, so it does not outlive what it
  // was created with. After an explicit release() the destructor runs these calls a second time.
  ComRt::DESTROYCOM();
  ComRt::setPortPath("");
  setBridgeBackend(nullptr);
}

std::string resolvedPortDevice(const std::string& port) {
  const bool com = comPortNumber(port).has_value();
  const std::string path = com ? resolvePortName(port) : port;
  std::error_code error;
  // canonical() fails for a path that does not exist, which is how a missing device is noticed.
  const std::filesystem::path device = std::filesystem::canonical(path, error);
  if (!error) return device.string();
  return com ? port : std::string();
}

std::string noSuchPortText(const std::string& port) {
  return say("no such device: ", "Geraet nicht vorhanden: ") + port;
}

}  // namespace vardo::cli
