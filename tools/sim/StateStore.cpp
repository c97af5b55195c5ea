// SPDX-License-Identifier: GPL-3.0-or-later
#include "StateStore.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace vardo::sim {

namespace fs = std::filesystem;

namespace {

using Values = std::map<std::string, long long>;

// The simulator's state is kept in a folder as text files of numbers beside raw binary images.
// Saving writes the target, storage, fixtures and firmware in that order and stops at the first
// file that cannot be written. Loading goes through them in the same order and checks each part
// against the simulator as configured, so the simulator must be built before its state is loaded.
// What has no file keeps its configured state, so saving also removes the files of erased sectors
// and of a firmware that is no longer there.
bool writeFile(const fs::path& p, const std::string& bytes, std::string& error) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  // Closing flushes the buffer, so a write that fails only at that point is still caught by the
  // test below.
  out.close();
  if (!out) {
    error = "cannot write " + p.string();
    return false;
  }
  return true;
}

bool writeBytes(const fs::path& p, const std::vector<uint8_t>& b, std::string& error) {
  return writeFile(p, std::string(b.begin(), b.end()), error);
}

std::string valuesText(const Values& v) {
  std::ostringstream out;
  for (const auto& [k, n] : v) out << k << ' ' << n << '\n';
  return out.str();
}

// An empty file gives true and no bytes, so callers check the size themselves.
bool readBytes(const fs::path& p, std::vector<uint8_t>& out) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// "key number" lines; false when the file exists but cannot be read.
bool readValues(const fs::path& p, Values& v) {
  std::ifstream in(p);
  // A missing file also gives false, which loadState takes as nothing to load.
  if (!in) return false;
  std::string key;
  long long n = 0;
  while (in >> key >> n) v[key] = n;
  return true;
}

// Gives storage-00.bin to storage-15.bin; saving and loading both take the name from here.
std::string sectorFile(int i) {
  char name[32];
  std::snprintf(name, sizeof name, "storage-%02d.bin", i);
  return name;
}

// A fixture's line in fixtures.txt and the number in its image's name are tied only by their
// order. Images left from a longer list do no harm, because loading stops at the end of the list.
bool saveFixtures(Simulator& sim, const fs::path& d, std::string& error) {
  std::ostringstream list;
  int i = 0;
  for (const auto& f : sim.fixtures()) {
    // 0 application, 1 bootloader, 2 bootloader over an incomplete application.
    const int mode = !f.inBootloader() ? 0 : f.applicationIncomplete() ? 2 : 1;
    list << f.deviceType() << ' ' << f.processor() << ' ' << f.version() << ' ' << mode << '\n';
    if (!writeBytes(d / ("fixture-" + std::to_string(i++) + ".bin"), f.flash, error)) return false;
  }
  return writeFile(d / "fixtures.txt", list.str(), error);
}

void loadFixtures(Simulator& sim, const fs::path& d) {
  std::ifstream in(d / "fixtures.txt");
  if (!in) return;
  // Reached only when the list could be opened: without it the configured fixtures stay, while an
  // empty list leaves none.
  sim.fixtures().clear();
  int type = 0, proc = 0, version = 0, boot = 0;
  for (int i = 0; in >> type >> proc >> version >> boot; ++i) {
    Fixture f(type, proc, version);
    std::vector<uint8_t> flash;
    // An image that is missing or of another size is passed over, and the fixture keeps the flash
    // it was constructed with.
    if (readBytes(d / ("fixture-" + std::to_string(i) + ".bin"), flash) && flash.size() == f.flash.size()) {
      f.flash = flash;
    }
    f.restore(version, boot != 0, boot == 2);
    sim.fixtures().push_back(std::move(f));
  }
}

}  // namespace

bool saveState(Simulator& sim, const std::string& dir, std::string& error) {
  std::error_code ec;
  const fs::path d(dir);
  // A failure here is not reported at once; it shows when target.txt cannot be written.
  fs::create_directories(d, ec);
  const AvrTarget& t = sim.target();
  const Values target{{"processor", t.processor()}, {"fuse-low", t.fuseLow}, {"fuse-high", t.fuseHigh},
                      {"fuse-ext", t.fuseExt},      {"lock", t.lock}};
  if (!writeFile(d / "target.txt", valuesText(target), error)) return false;
  if (!writeBytes(d / "target.bin", t.flash, error)) return false;

  const Storage& s = sim.storage();
  if (!writeFile(d / "storage.txt",
                 valuesText({{"flash-code", s.flashCode()}, {"slots", s.slotCount()}}), error)) {
    return false;
  }
  for (int i = 0; i < Storage::kSectors; ++i) {
    if (s.sectorErased(i)) {
      // An old file must go, or the next load would bring the erased contents back. That there may
      // be no such file is no error.
      fs::remove(d / sectorFile(i), ec);
    } else if (!writeBytes(d / sectorFile(i), s.sector(i), error)) {
      return false;
    }
  }
  if (!saveFixtures(sim, d, error)) return false;

  const ProgBootloader& b = sim.bootloader();
  const Values fw{{"version", b.applicationVersion()},
                  {"bootloader", sim.mode() == Simulator::Mode::Bootloader ? 1 : 0}};
  if (!writeFile(d / "firmware.txt", valuesText(fw), error)) return false;
  if (b.application().empty()) {
    // Without a received firmware an old image must go, or the next load would restore it.
    fs::remove(d / "firmware.bin", ec);
    return true;
  }
  return writeBytes(d / "firmware.bin", b.application(), error);
}

bool loadState(Simulator& sim, const std::string& dir, bool keepFixtures, std::string& error) {
  const fs::path d(dir);
  if (!fs::is_directory(d)) return true;
  Values v;
  if (readValues(d / "target.txt", v) && v["processor"] == sim.target().processor()) {
    // Whether a board is attached comes from the configuration, not from the folder.
    AvrTarget t(sim.target().processor(), sim.target().attached());
    std::vector<uint8_t> flash;
    if (readBytes(d / "target.bin", flash) && flash.size() == t.flash.size()) t.flash = flash;
    t.fuseLow = uint8_t(v["fuse-low"]);
    t.fuseHigh = uint8_t(v["fuse-high"]);
    t.fuseExt = uint8_t(v["fuse-ext"]);
    t.lock = uint8_t(v["lock"]);
    sim.setTarget(t);
  }
  // Without this, a key missing from the next file would read as the value from the last one
  // instead of 0.
  v.clear();
  if (readValues(d / "storage.txt", v) && v["flash-code"] == sim.storage().flashCode()) {
    // A missing count reads as 0, which setSlotCount ignores, so the configured scheme stays.
    sim.storage().setSlotCount(int(v["slots"]));
    for (int i = 0; i < Storage::kSectors; ++i) {
      std::vector<uint8_t> bytes;
      // Saving leaves out erased sectors, so a missing file is normal and the sector stays as it
      // is.
      if (!readBytes(d / sectorFile(i), bytes)) continue;
      // Checked here because setSector would pad or cut the bytes without a word.
      if (int64_t(bytes.size()) != sim.storage().sectorBytes()) {
        error = "wrong size: " + (d / sectorFile(i)).string();
        return false;
      }
      sim.storage().setSector(i, std::move(bytes));
    }
  }
  if (!keepFixtures) loadFixtures(sim, d);
  v.clear();
  if (readValues(d / "firmware.txt", v)) {
    std::vector<uint8_t> app;
    // Only a received firmware brings its version along; the built-in one has the configured one.
    if (readBytes(d / "firmware.bin", app) && !app.empty()) {
      sim.bootloader().restore(std::move(app), int(v["version"]));
    }
    // Only ever switches to the bootloader: a simulator configured to start there stays there even
    // when the file says 0.
    if (v["bootloader"] != 0 || !sim.bootloader().applicationValid()) sim.setMode(Simulator::Mode::Bootloader);
  }
  return true;
}

}  // namespace vardo::sim
