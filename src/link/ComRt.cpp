// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/ComRt.h"

#include "link/D2XXUnit.h"
#include "link/PortMap.h"
#include "link/SerialPort.h"
#include "link/TermiosPort.h"
#include "settings/FileWrite.h"
#include "settings/ProgramFolder.h"
#include "ui/Clock.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

namespace vardo {

namespace {
SerialPortFactory installedFactory;
}

void setSerialPortFactory(SerialPortFactory factory) { installedFactory = std::move(factory); }

}  // namespace vardo

namespace vardo::ComRt {

bool D2XXAKT = false;
bool D2XXRUN = false;
int32_t RDBFCNT = 0;
int32_t RDPOS = 0;

namespace D2 = D2XXUnit;

namespace {
std::unique_ptr<SerialPort> SIORT;
TSA SA{};
std::string portPath;
std::string bridgeDescription;

// Device descriptions in the order of preference; the first pass is also logged.
const char* const kDescriptions[] = {"VARDO2", "USB <-> Serial Converter", "USB <-> Serial Cable",
                                     "NUX Vardo", "FT245R USB FIFO"};

// The link log: one line per call, in the program folder (not the working folder, which for an
// installed program is wherever it was started from). Only a regular file is written, so that a
// pipe or device of that name cannot block the link.
void APPENDSIOLOGFILE(const std::string& TXT, int32_t DATA) {
  std::string line = TXT;
  if (DATA != 2147483647) line += "  " + std::to_string(DATA);
  CoTypVar::appendToFile(programFile("SioLogW.TXT"), line + "\r\n");
}

// Index of the attached device to use, or -1. Its description goes to SDD.
int32_t chooseDevice(std::string& SDD) {
  if (D2::GETFTDEVICECOUNT() != D2::FT_OK || D2::FT_DEVICE_COUNT == 0) return -1;
  const uint32_t count = D2::FT_DEVICE_COUNT;
  for (size_t pass = 0; pass < std::size(kDescriptions); ++pass) {
    for (uint32_t i = 0; i < count; ++i) {
      // A device whose description cannot be read is never chosen.
      if (D2::GETFTDEVICEDESCRIPTION(i) != D2::FT_OK) continue;
      if (pass == 0) APPENDSIOLOGFILE("FT_Device_String : /" + D2::FT_DEVICE_STRING + "/", 2147483647);
      if (D2::FT_DEVICE_STRING == kDescriptions[pass]) {
        SDD = D2::FT_DEVICE_STRING;
        return static_cast<int32_t>(i);
      }
    }
  }
  return -1;
}

void openBridge() {
  // A failed bridge that was not closed since is closed before it is opened afresh.
  if (D2::FT_HANDLE != 0) D2::CLOSE_USB_DEVICE();
  std::string SDD;
  const int32_t DEVNR = chooseDevice(SDD);
  if (DEVNR >= 0 && D2::OPEN_USB_DEVICE_BY_DEVICE_DESCRIPTION(SDD) == D2::FT_OK) {
    D2XXAKT = true;
    D2XXRUN = true;
    bridgeDescription = SDD;
  }
}

void send(const uint8_t* bytes, size_t n) {
  RDBFCNT = 0;
  if (D2XXAKT) {
    if (!D2XXRUN) return;
    std::copy(bytes, bytes + n, D2::FT_OUT_BUFFER.begin());
    D2::WRITE_USB_DEVICE_BUFFER(static_cast<int32_t>(n));
  } else if (SIORT) {
    SIORT->send(bytes, n);
  }
}

void sendFromSA(std::initializer_list<int32_t> values) {
  size_t n = 0;
  for (int32_t v : values) SA[n++] = static_cast<uint8_t>(v);
  send(SA.data(), n);
}

// Waits for bytes until TIO ms have passed on the clock, however long a queue query takes (with
// libftdi1 every query is a USB transfer of up to one latency period).
int32_t READUSBDEV(int32_t TIO) {
  if (!D2XXRUN) return -1;
  if (RDPOS >= RDBFCNT) {
    const int64_t deadline = clock().nowMs() + TIO;
    int quick = 0;  // queries in a row that returned within the millisecond they started in
    for (;;) {
      const int64_t before = clock().nowMs();
      if (D2::GET_USB_DEVICE_QUEUESTATUS() != D2::FT_OK) {
        D2XXRUN = false;
        break;
      }
      if (D2::FT_Q_BYTES > 0) break;
      const int64_t now = clock().nowMs();
      if (now >= deadline) break;
      // A driver that answers at once is asked again a millisecond later. One quick answer
      // alone is no sign of that: a USB transfer that ends within the millisecond it began in
      // is followed by one that waits for the chip.
      quick = now == before ? quick + 1 : 0;
      if (quick == 2) {
        clock().sleepMs(1);
        quick = 0;
      }
    }
    RDBFCNT = D2XXRUN ? D2::READ_USB_DEVICE_BUFFER(static_cast<int32_t>(D2::FT_Q_BYTES)) : 0;
    RDPOS = 0;
  }
  if (!D2XXRUN || RDPOS >= RDBFCNT) return -1;
  return D2::FT_IN_BUFFER[RDPOS++];
}

int32_t receive(int32_t timeoutMs) {
  timeoutMs = std::max(timeoutMs, 0);
  if (D2XXAKT) return READUSBDEV(timeoutMs);
  return SIORT ? SIORT->receive(timeoutMs) : -1;
}
}  // namespace

void CREATECOM() {
  SIORT = installedFactory ? installedFactory() : std::make_unique<TermiosPort>();
  D2XXAKT = false;
  D2XXRUN = false;
  RDBFCNT = 0;
  RDPOS = 0;
}

void DESTROYCOM() {
  CLOSECOM();
  SIORT.reset();
}

void OPENCOM(int32_t PRT, int32_t BR) {
  RDBFCNT = 0;
  if (!D2XXRUN) openBridge();
  if (!D2XXAKT && SIORT) {
    SIORT->close();
    SIORT->connect(portPath.empty() ? GETPORTNAME(PRT) : portPath);
    SIORT->configure(BR);
  }
}

void CLOSECOM() {
  RDBFCNT = 0;
  if (D2XXAKT) {
    RDPOS = 0;
    if (!D2XXRUN && D2::FT_HANDLE != 0) D2::CLOSE_USB_DEVICE();
  } else if (SIORT) {
    SIORT->close();
  }
}

void OUTCOM(int32_t DAT) {
  const uint8_t b = static_cast<uint8_t>(DAT);
  send(&b, 1);
}

void OUTCOM4BT(int32_t DB1, int32_t DB2, int32_t DB3, int32_t DB4) {
  sendFromSA({DB1, DB2, DB3, DB4});
}

void OUTCOM8BT(int32_t DB1, int32_t DB2, int32_t DB3, int32_t DB4, int32_t DB5, int32_t DB6,
               int32_t DB7, int32_t DB8) {
  sendFromSA({DB1, DB2, DB3, DB4, DB5, DB6, DB7, DB8});
}

void OUTCOM32DBT(int32_t CB, const TDATARY& DA) {
  std::array<uint8_t, 33> block{};
  block[0] = static_cast<uint8_t>(CB);
  for (size_t i = 0; i < DA.size(); ++i) block[i + 1] = static_cast<uint8_t>(DA[i]);
  send(block.data(), block.size());
}

int32_t INCOM() { return receive(500); }
int32_t INCOMFST() { return receive(30); }
int32_t INCOMDLY(int32_t DLY) { return receive(DLY); }

void CLEARINCOM() {
  if (D2XXAKT) {
    RDBFCNT = 0;
    RDPOS = 0;
  } else if (SIORT) {
    SIORT->purge();
  }
}

void DELAYMS(uint16_t DLY) {
  if (DLY > 0) clock().sleepMs(DLY);
}

std::string GETPORTNAME(int32_t PNR) {
  if (PNR < 1 || PNR > 10) PNR = 1;
  return "COM" + std::to_string(PNR);
}

void USBFLAGSLOESCHEN() {
  for (int n = 1; n <= 255; ++n) {
    const std::string name = programFile("COM" + std::to_string(n));
    struct stat st {};
    // Only plain files: a folder or a link of that name (a simulator's pty link) is left alone.
    if (lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(name.c_str());
  }
}

void setPortPath(const std::string& path) { portPath = path; }

std::string portDevice() {
  if (D2XXAKT) return "USB " + bridgeDescription;
  return SIORT ? SIORT->device() : std::string();
}

int portOpenError() { return !D2XXAKT && SIORT ? SIORT->openError() : 0; }

void resetState() {
  D2::resetState();
  SIORT.reset();
  SA.fill(0);
  portPath.clear();
  bridgeDescription.clear();
  resetPortMapReports();
  D2XXAKT = false;
  D2XXRUN = false;
  RDBFCNT = 0;
  RDPOS = 0;
}

}  // namespace vardo::ComRt
