// SPDX-License-Identifier: GPL-3.0-or-later
#include "BoardRecord.h"

#include "CancelSignal.h"
#include "Plan.h"
#include "PortArg.h"
#include "Report.h"

#include "avr/TProgAvr.h"
#include "buffer/MemRout.h"
#include "common/Sha256.h"
#include "link/PortMap.h"
#include "protocol/progrout.h"
#include "settings/CoTypVar.h"

#include <algorithm>
#include <filesystem>

namespace vardo::cli {
namespace {

// The image bytes a read-back of the programmed range gives: address 0 to the last address
// programmed (the image's end or the chip's), after the serial-number patch.
std::string programmedBytes() {
  const int64_t last = std::min<int64_t>(MemRout::MEMSTOPADR, int64_t(CoTypVar::GETPROZSIZEINBYTE(CoTypVar::PROZTYP)) - 1);
  std::string bytes;
  bytes.reserve(size_t(std::max<int64_t>(last + 1, 0)));
  for (int32_t a = 0; a <= last; ++a) bytes.push_back(char(MemRout::READBYTE(a)));
  return bytes;
}

// The line of the production record for the board just programmed (or refused).
Json recordEntry(const std::string& portName, const std::string& image, const TProgAvr& dlg, const BoardResult& b,
                 const BoardOptions& o, const std::optional<std::string>& imageSha) {
  const int32_t code = CoTypVar::PROZTYP;
  const Json port = portJson(portName);
  Json e{{"time", production::utcTimeText()}, {"station", CoTypVar::BLPGNR}};
  if (!b.board.empty()) e["board"] = b.board;
  if (o.operatorName) e["operator"] = *o.operatorName;
  e["port"] = portName;
  e["device"] = port.value("device", "");
  // A programmer lost in the run has forgotten what it was: the one the plan found is named.
  const Json planned = report().fields.value("programmer", Json::object());
  const bool lost = progrout::PROGRTYP != progrout::VARDO && planned.value("type", -1) == progrout::VARDO;
  e["programmer"] = lost ? Json{{"type", planned["type"]},
                                {"name", planned.value("name", "")},
                                {"firmware_version", planned.value("firmware_version", 0)},
                                {"bootloader_version", planned.value("bootloader_version", 0)}}
                         : Json{{"type", progrout::PROGRTYP},
                                {"name", programmerJson().value("name", "")},
                                {"firmware_version", progrout::PGVERS},
                                {"bootloader_version", progrout::PGBLVERS}};
  e["image"] = image;
  e["image_sha256"] = imageSha ? Json(*imageSha) : Json(nullptr);
  // Only what reached the chip: a passed board's programmed range; of a failed one the part up
  // to the last page (or byte) its programming wrote, none when it wrote nothing (refused, no
  // programmer, lost before the first page was written).
  std::string written;
  if (dlg.CHIPCHANGED && (b.ok || dlg.REACHEDADR >= 0)) {
    written = programmedBytes();
    if (!b.ok) written.resize(std::min(written.size(), size_t(dlg.REACHEDADR) + 1));
  }
  e["reached"] = written.empty() ? Json(nullptr) : Json(written.size() - 1);
  e["programmed_bytes"] = written.size();
  e["programmed_sha256"] = written.empty() ? Json(nullptr) : Json(sha256Hex(written));
  e["processor"] = Json{{"code", code}, {"name", CoTypVar::GETPROZNAME(code)}};
  const bool fusesWritten = dlg.CHIPCHANGED && code >= CoTypVar::ATMEGABEGIN && code <= CoTypVar::ATINYEND;
  e["fuses"] = Json{{"ext", CoTypVar::FUSEEXT}, {"high", CoTypVar::FUSEHIGH}, {"low", CoTypVar::FUSELOW},
                    {"written", fusesWritten}};
  e["lock"] = b.ok && dlg.ChSetLock.checked ? Json(252) : Json(nullptr);
  e["serial"] = b.serial.empty() ? Json(nullptr) : Json(b.serial);
  e["verify"] = dlg.ChVerify.checked;
  e["result"] = b.ok ? "pass" : cancelledBySignal() || dlg.PROGESC ? "cancelled" : "fail";
  e["reason"] = b.ok ? std::string() : b.info;
  e["seconds"] = double(b.ms) / 1000.0;
  return e;
}

// The board's start as the record and the store keep it.
production::BoardStart boardStart(const std::string& portName, const std::string& image, const BoardOptions& o,
                                  const std::optional<std::string>& imageSha) {
  production::BoardStart start;
  start.board = production::newBoardId();
  start.pool = o.store.pool;
  start.station = CoTypVar::BLPGNR;
  start.port = portName;
  // Before the port was opened the device is the one its name stands for.
  std::string device = portJson(portName).value("device", "");
  if (device.empty()) device = isDevicePath(portName) ? portName : resolvePortName(portName);
  start.device = absoluteDevicePath(device);
  start.host = production::hostName();
  start.operatorName = o.operatorName.value_or("");
  start.image = image;
  start.imageSha256 = imageSha.value_or("");
  start.time = production::utcTimeText();
  start.serialArea = TProgAvr::TSTBLSERPATCHPOS() > 0;
  return start;
}

}  // namespace

// A device path as the board state keeps it: absolute, links not followed (a link that names
// one programmer, as /dev/serial/by-id/... does, stays that programmer's).
std::string absoluteDevicePath(const std::string& device) {
  if (device.empty() || device.front() == '/') return device;
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(device, error);
  return error ? device : absolute.lexically_normal().string();
}

// Starts a board before any device command: its serial number and its started entry. Empty on
// success, else why the board must not be touched.
std::string startBoard(const std::string& portName, const std::string& image, BoardOptions& o,
                       const std::optional<std::string>& imageSha) {
  if (o.started) return {};
  production::BoardStart start = boardStart(portName, image, o, imageSha);
  std::optional<int32_t> number;
  const std::string refusal = beginBoard(*o.store.store, start, number, o.storeWaitMs);
  if (!refusal.empty()) return refusal;
  o.started = std::move(start);
  o.startedNumber = number;
  return {};
}

// The started board's result entry; empty when it is kept, else why not.
std::string finishBoard(const std::string& portName, const std::string& image, const TProgAvr& dlg, BoardOptions& o,
                        const BoardResult& b, const std::optional<std::string>& imageSha) {
  // A board refused before it could be started has a result line of its own.
  if (!o.started && b.board.empty()) return {};
  production::BoardEnd end;
  end.board = o.started ? o.started->board : b.board;
  end.entry = recordEntry(portName, image, dlg, b, o, imageSha);
  end.result = end.entry.value("result", "fail");
  end.reason = b.ok ? std::string() : b.info;
  end.number = o.startedNumber;
  o.started.reset();
  o.startedNumber.reset();
  return o.store.store->finish(end);
}

}  // namespace vardo::cli
