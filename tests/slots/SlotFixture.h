#pragma once
// Slot commands against the in-process simulator: a clean process state with a fresh program
// folder, the scripted Ui, virtual time, no USB bridge, the main window with the slot commands
// wired into its menu, and a tap on the link that can silence or change chosen answers.
#include "app/TFMain.h"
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
#include "slots/SlotCommands.h"
#include "slots/SlotImage.h"
#include "slots/TFFlashSave.h"
#include "SimSerialPort.h"
#include "Simulator.h"
#include "support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vardo::test {

inline void resetProcessState() {
  CoTypVar::resetState();
  CoVarStd::resetState();
  MemRout::resetState();
  ComRt::resetState();
  D2XXUnit::resetState();
  progrout::resetState();
  FlSave::resetState();
}

// What passes between the program and the simulated programmer, and the faults a test puts in.
struct LinkTap {
  bool open = false;
  int connects = 0;
  // Every write of the program, one entry per transfer.
  std::vector<std::vector<uint8_t>> writes;
  // Called after each write; may set `filter`.
  std::function<void(const std::vector<uint8_t>&)> onWrite;
  // Applied once to the next answer byte: a negative result means the byte never arrives.
  std::function<int(int)> filter;
};

// The simulator's serial port (reached as COM1) with the tap in between.
class TapPort : public SerialPort {
 public:
  TapPort(sim::Simulator& sim, std::shared_ptr<LinkTap> tap) : inner_(sim, "COM1"), tap_(std::move(tap)) {}
  void close() override {
    inner_.close();
    tap_->open = false;
  }
  void connect(const std::string& name) override {
    inner_.connect(name);
    tap_->open = inner_.isOpen();
    if (tap_->open) ++tap_->connects;
  }
  void configure(int baud) override { inner_.configure(baud); }
  void send(const uint8_t* data, size_t n) override {
    inner_.send(data, n);
    if (!tap_->open) return;
    tap_->writes.emplace_back(data, data + n);
    if (tap_->onWrite) tap_->onWrite(tap_->writes.back());
  }
  int receive(int timeoutMs) override {
    const int64_t start = clock().nowMs();
    int b = inner_.receive(timeoutMs);
    if (b >= 0 && tap_->filter) {
      auto f = std::move(tap_->filter);
      tap_->filter = nullptr;
      b = f(b);
      if (b < 0) clock().sleepMs(start + timeoutMs - clock().nowMs());
    }
    return b;
  }
  void purge() override { inner_.purge(); }

 private:
  sim::SimSerialPort inner_;
  std::shared_ptr<LinkTap> tap_;
};

// The slot commands bound to the main window.
inline SlotMenuFrame slotFrameFor(TFMain& m) {
  SlotMenuFrame f;
  f.setStatus = [&m](const std::string& t) { m.StatusMsg.text = t; };
  f.status = [&m] { return m.StatusMsg.text; };
  f.refreshInfo = [&m] { m.REFRESHINFO(); };
  f.lkorr = [&m](const std::string& s) { return m.LKORR(s); };
  f.loadFileList = [&m] { return m.LOADFILELIST(); };
  f.fileNameVisible = [&m] { m.FILENAMEVISIBLE(); };
  f.connectionCheck = [&m] { m.VERBINDUNGPRFEN1CLICK(); };
  return f;
}

// The menu entry of slot n.
inline std::string slotEntry(int n) { return "AVRDatenfrTaste" + std::to_string(n) + "bertragen"; }

// A binary image of `size` bytes (a counting pattern) with a version-7 information block at
// 32 that names processor `proz`, main version `version`, device type 9 and the title `title`.
inline std::string imageWithInfoBlock(size_t size, int proz, int version, const std::string& title) {
  std::string s;
  for (size_t i = 0; i < size; ++i) s.push_back(static_cast<char>((i * 7 + 3) & 0xFF));
  const size_t p = 32;
  // P-8 .. P-1: reserved, erase time 5 s, page time 7 ms, page length 4, baud code 4, minor 3,
  // device type 9.
  const std::string block = std::string("\x00\x00\x05\x07\x04\x04\x03\x09", 8) + "\xA5\x55\x07" +
                            std::string(1, char(version)) + std::string(1, char(proz)) + "\x11\x22\x33" +
                            title + std::string(1, '\0');
  s.replace(p - 8, block.size(), block);
  return s;
}

class SlotTest : public ::testing::Test {
 protected:
  SlotTest() : oldCwd_(std::filesystem::current_path()) {
    resetProcessState();
    setProgramFolder(dir.path());
    std::filesystem::current_path(dir.path());
    CoTypVar::AKTPORT = 1;
    CoTypVar::BAUD = 115200;
    startProgrammer();
    for (auto& [name, handler] : slotMenuHandlers(dialog, frame)) main.menu.at(name).handler = handler;
  }
  ~SlotTest() override {
    ComRt::resetState();
    setSerialPortFactory(nullptr);
    std::filesystem::current_path(oldCwd_);
    setProgramFolder("");
    resetProcessState();
  }

  // A simulated programmer on COM1 (replaces any earlier one).
  sim::Simulator& startProgrammer(sim::Options options = {}) {
    programmer = std::make_unique<sim::Simulator>(options);
    setSerialPortFactory([this] { return std::make_unique<TapPort>(*programmer, tap); });
    ComRt::CREATECOM();
    return *programmer;
  }

  // Makes `bytes` the current binary image file and loads it, as opening it would; then the
  // connection check of the main window's activation (which reports flash code and slot count).
  std::string useImage(const std::string& bytes, const std::string& name = "image.bin") {
    dir.write(name, bytes);
    CoTypVar::AKTFILENAME = dir.file(name);
    CoTypVar::FILEFORMAT = RWFiles::BINFILE;
    EXPECT_EQ(RWFiles::LOADFILE(CoTypVar::AKTFILENAME, CoTypVar::FILEFORMAT), "");
    connectionCheck();
    return CoTypVar::AKTFILENAME;
  }

  void connectionCheck() {
    ComRt::OPENCOM(CoTypVar::AKTPORT, CoTypVar::BAUD);
    progrout::TESTPROGRAMMERREADY();
    ComRt::CLOSECOM();
  }

  // What the slot holds from its first byte on, `n` bytes.
  std::vector<uint8_t> slotBytes(int slot, size_t n) {
    auto& st = programmer->storage();
    std::vector<uint8_t> out;
    for (size_t i = 0; i < n; ++i) out.push_back(st.at(st.slotBase(slot - 1) + int64_t(i)));
    return out;
  }

  // Every 0xE7 block frame the program sent.
  std::vector<std::vector<uint8_t>> blockFrames() const {
    std::vector<std::vector<uint8_t>> out;
    for (const auto& w : tap->writes) {
      if (w.size() == 33 && w[0] == 0xE7) out.push_back(w);
    }
    return out;
  }

  std::string logText() const {
    return std::filesystem::exists(dir.file("LogW.TXT")) ? dir.read("LogW.TXT") : std::string();
  }

  TempDir dir;
  ScriptedUi ui;
  VirtualClock clock;
  MemoryBridge bridge;  // no devices: the link takes the serial port
  std::shared_ptr<LinkTap> tap = std::make_shared<LinkTap>();
  std::unique_ptr<sim::Simulator> programmer;
  TFMain main;
  TFFlashSave dialog;
  SlotMenuFrame frame = slotFrameFor(main);

 private:
  std::filesystem::path oldCwd_;
};

}  // namespace vardo::test
