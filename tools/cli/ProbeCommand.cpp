// vardo-cli probe: checks the connection to the programmer the way every programmer job of the
// program starts (TESTPROGRAMMERREADY) and prints what it reported, with the raw slot directory
// when the programmer's firmware answered.
#include "Command.h"

#include "link/BridgeBackend.h"
#include "link/ComRt.h"
#include "link/SerialPort.h"
#include "link/TermiosPort.h"
#include "protocol/progrout.h"
#include "settings/CoTypVar.h"

#include <cctype>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vardo::cli {
namespace {

constexpr int32_t kProbeBaud = 115200;

// A termios port that always connects to one device path, whatever port name the link asks for.
class PathPort : public TermiosPort {
 public:
  explicit PathPort(std::string path) : path_(std::move(path)) {}
  void connect(const std::string&) override { TermiosPort::connect(path_); }

 private:
  std::string path_;
};

// A bridge driver that sees no devices: an explicit device path is used as it is, even when a
// USB bridge is attached.
class NoBridge : public BridgeBackend {
 public:
  int listCount(uint32_t& count) override {
    count = 0;
    return 0;
  }
  int listDescription(uint32_t, char* buffer, size_t size) override {
    if (size > 0) buffer[0] = '\0';
    return 2;
  }
  int openByDescription(const char*) override { return 2; }
  int close() override { return 0; }
  int queueStatus(uint32_t& bytes) override {
    bytes = 0;
    return 3;
  }
  int read(uint8_t*, uint32_t, uint32_t& got) override {
    got = 0;
    return 3;
  }
  int write(const uint8_t*, uint32_t, uint32_t& written) override {
    written = 0;
    return 3;
  }
};

// 1..10 for "COM1" ... "COM10" (any letter case); nullopt otherwise.
std::optional<int32_t> comPortNumber(const std::string& name) {
  if (name.size() < 4 || name.size() > 5) return std::nullopt;
  for (size_t i = 0; i < 3; ++i) {
    if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i]) return std::nullopt;
  }
  int32_t n = 0;
  for (size_t i = 3; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return std::nullopt;
    n = n * 10 + (name[i] - '0');
  }
  if (n < 1 || n > 10 || name[3] == '0') return std::nullopt;
  return n;
}

// The name bytes as they came, with non-printable bytes as \xNN so that a line stays a line.
std::string printableName(const std::string& name) {
  std::string out;
  for (unsigned char c : name) {
    if (c >= 32 && c != 127 && c != '\\') {
      out.push_back(static_cast<char>(c));
    } else {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\x%02X", c);
      out += esc;
    }
  }
  return out;
}

int runProbe(const Command& self, const std::vector<std::string>& args) {
  std::string port;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--port" && i + 1 < args.size()) {
      port = args[++i];
    } else if (args[i].rfind("--port=", 0) == 0) {
      port = args[i].substr(7);
    } else {
      return usageError(self, "unexpected argument '" + args[i] + "'");
    }
  }
  if (port.empty()) return usageError(self, "--port is required");

  const std::optional<int32_t> comNumber = comPortNumber(port);
  NoBridge noBridge;
  if (!comNumber) {
    if (port.front() != '/') return usageError(self, "--port takes COM1..COM10 or a device path");
    setBridgeBackend(&noBridge);
    setSerialPortFactory([port] { return std::make_unique<PathPort>(port); });
  }
  CoTypVar::AKTPORT = comNumber.value_or(1);
  CoTypVar::BAUD = kProbeBaud;

  ComRt::CREATECOM();
  ComRt::OPENCOM(CoTypVar::AKTPORT, CoTypVar::BAUD);
  const bool answered = progrout::TESTPROGRAMMERREADY();
  std::printf("progrtyp=%d\npgvers=%d\npgblvers=%d\nflashcode=%d\npgfileanz=%d\n", progrout::PROGRTYP,
              progrout::PGVERS, progrout::PGBLVERS, progrout::FLASHCODE, progrout::PGFILEANZ);
  bool directoryRead = false;
  if (answered && progrout::PROGRTYP == progrout::VARDO) {
    directoryRead = progrout::READFILELISTFROMVARDO();
    if (directoryRead) {
      for (size_t i = 0; i < progrout::FLNMRECARY.size(); ++i) {
        const auto& e = progrout::FLNMRECARY[i];
        std::printf("slot=%zu vnr=%d name=%s\n", i + 1, e.VNR, printableName(e.FN).c_str());
      }
    }
  }
  ComRt::DESTROYCOM();
  setSerialPortFactory({});
  setBridgeBackend(nullptr);
  std::fflush(stdout);

  if (!answered) {
    std::fprintf(stderr, "vardo-cli: no programmer answered on %s\n", port.c_str());
    return kExitFailed;
  }
  if (progrout::PROGRTYP == progrout::VARDO && !directoryRead) {
    std::fprintf(stderr, "vardo-cli: the slot directory could not be read\n");
  }
  return kExitOk;
}

const CommandRegistration probeRegistration{Command{
    "probe", "--port COM1..COM10|DEVICE",
    "synchronise with the programmer and print its type, versions, flash code, slot count and slots",
    [](const std::vector<std::string>& args) {
      for (const auto& c : commandTable()) {
        if (c.name == "probe") return runProbe(c, args);
      }
      return kExitUsage;
    }}};

}  // namespace
}  // namespace vardo::cli
