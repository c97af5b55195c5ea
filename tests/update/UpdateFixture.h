#pragma once
// The programmer's firmware update against the in-process simulator: a clean process state with a
// fresh program folder, the scripted Ui, virtual time, no USB bridge, a simulated programmer on
// COM1, a record of every write and a hook that can change or drop answer bytes.
#include "buffer/MemRout.h"
#include "formats/RWFiles.h"
#include "link/ComRt.h"
#include "link/D2XXUnit.h"
#include "link/MemoryBridge.h"
#include "link/SerialPort.h"
#include "protocol/progrout.h"
#include "settings/CoTypVar.h"
#include "settings/CoVarStd.h"
#include "settings/ProgramFolder.h"
#include "update/TFVardo2Update.h"
#include "update/UpdateMenuCommand.h"
#include "SimSerialPort.h"
#include "Simulator.h"
#include "support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vardo::test {

inline void resetUpdateProcessState() {
  CoTypVar::resetState();
  CoVarStd::resetState();
  MemRout::resetState();
  ComRt::resetState();
  D2XXUnit::resetState();
  progrout::resetState();
  UVardo2Update::resetState();
}

struct UpdateLink {
  bool open = false;
  std::vector<std::vector<uint8_t>> writes;  // one entry per transfer while the port was open
  std::function<void(const std::vector<uint8_t>&)> onWrite;
  // Applied to every answer byte; a negative result means the byte never arrives.
  std::function<int(int)> filter;
};

class UpdatePort : public SerialPort {
 public:
  UpdatePort(sim::Simulator& sim, std::shared_ptr<UpdateLink> link) : inner_(sim, "COM1"), link_(std::move(link)) {}
  void close() override {
    inner_.close();
    link_->open = false;
  }
  void connect(const std::string& name) override {
    inner_.connect(name);
    link_->open = inner_.isOpen();
  }
  void configure(int baud) override { inner_.configure(baud); }
  void send(const uint8_t* data, size_t n) override {
    inner_.send(data, n);
    if (!link_->open) return;
    link_->writes.emplace_back(data, data + n);
    if (link_->onWrite) link_->onWrite(link_->writes.back());
  }
  int receive(int timeoutMs) override {
    const int64_t start = clock().nowMs();
    int b = inner_.receive(timeoutMs);
    if (b >= 0 && link_->filter) {
      b = link_->filter(b);
      if (b < 0) clock().sleepMs(std::max<int64_t>(0, start + timeoutMs - clock().nowMs()));
    }
    return b;
  }
  void purge() override { inner_.purge(); }

 private:
  sim::SimSerialPort inner_;
  std::shared_ptr<UpdateLink> link_;
};

// A firmware image of `size` bytes (a counting pattern) whose version-7 information block at 64
// names main version `version`.
inline std::vector<uint8_t> firmwareImage(size_t size, int version) {
  std::vector<uint8_t> s(size);
  for (size_t i = 0; i < size; ++i) s[i] = uint8_t((i * 29 + i / 256 + 5) & 0xFF);
  const std::vector<uint8_t> block = {0, 0, 5, 7, 4, 4, 3, 1, 0xA5, 0x55, 0x07, uint8_t(version), 25, 0x11, 0x22, 0x33,
                                      'V', 'A', 'R', 'D', 'O', 0};
  std::copy(block.begin(), block.end(), s.begin() + 56);
  return s;
}

class UpdateTest : public ::testing::Test {
 protected:
  UpdateTest() : oldCwd_(std::filesystem::current_path()) {
    resetUpdateProcessState();
    setProgramFolder(dir.path());
    std::filesystem::current_path(dir.path());
    CoTypVar::AKTPORT = 1;
    CoTypVar::BAUD = 115200;
    frame.setStatus = [this](const std::string& t) { statusHistory.push_back(t); };
    frame.refreshInfo = [this] { ++refreshes; };
    frame.fileNameVisible = [this] { ++fileNameVisibleCalls; };
    startProgrammer();
  }
  ~UpdateTest() override {
    ComRt::resetState();
    setSerialPortFactory(nullptr);
    std::filesystem::current_path(oldCwd_);
    setProgramFolder("");
    resetUpdateProcessState();
  }

  sim::Simulator& startProgrammer(sim::Options options = {}) {
    programmer = std::make_unique<sim::Simulator>(options);
    setSerialPortFactory([this] { return std::make_unique<UpdatePort>(*programmer, link); });
    ComRt::CREATECOM();
    return *programmer;
  }

  // Writes `image` as a standard Intel HEX file `name` in the program folder; the buffer is left
  // empty.
  std::string writeFirmwareFile(const std::string& name, const std::vector<uint8_t>& image) {
    MemRout::CLEARMEM();
    for (size_t i = 0; i < image.size(); ++i) MemRout::WRITEBYTE(int32_t(i), image[i]);
    const std::string path = dir.file(name);
    EXPECT_EQ(RWFiles::SAVEFILE(path, RWFiles::INTSTHEX), "");
    MemRout::CLEARMEM();
    return path;
  }

  // Single-byte writes of `b` (bootloader commands).
  size_t commandsSent(uint8_t b) const {
    return size_t(std::count(link->writes.begin(), link->writes.end(), std::vector<uint8_t>{b}));
  }
  size_t wordWrites() const {
    return size_t(std::count_if(link->writes.begin(), link->writes.end(), [](const auto& w) {
      return w.size() == 4 && (w[0] == 254 || w[0] == 255);
    }));
  }
  // Drops (or changes to `to`) the answer to the n-th single-byte write of `command`.
  void answerTo(uint8_t command, int n, int to) {
    auto count = std::make_shared<int>(0);
    auto armed = std::make_shared<bool>(false);
    link->onWrite = [=, prev = link->onWrite](const std::vector<uint8_t>& w) {
      if (prev) prev(w);
      if (w == std::vector<uint8_t>{command} && ++*count == n) *armed = true;
    };
    link->filter = [=, prev = link->filter](int b) {
      if (*armed) {
        *armed = false;
        return to;
      }
      return prev ? prev(b) : b;
    };
  }

  std::string lastStatus() const { return statusHistory.empty() ? std::string() : statusHistory.back(); }

  TempDir dir;
  ScriptedUi ui;
  VirtualClock clock;
  MemoryBridge bridge;  // no devices: the link takes the serial port
  std::shared_ptr<UpdateLink> link = std::make_shared<UpdateLink>();
  std::unique_ptr<sim::Simulator> programmer;
  TFVardo2Update window;
  UpdateMenuFrame frame;
  std::vector<std::string> statusHistory;
  int refreshes = 0;
  int fileNameVisibleCalls = 0;

 private:
  std::filesystem::path oldCwd_;
};

}  // namespace vardo::test
