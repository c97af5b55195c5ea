// SPDX-License-Identifier: GPL-3.0-or-later
// The programming dialog on a production line: the store of the line settings begins every
// board (its serial number, its started entry) before the chip is touched and keeps its result.
#include "avr/TProgAvr.h"

#include "avr/ProgTexts.h"
#include "buffer/MemRout.h"
#include "common/Sha256.h"
#include "link/PortMap.h"
#include "production/Record.h"
#include "settings/CoTypVar.h"
#include "settings/CoVarStd.h"
#include "settings/SerialNumbers.h"

namespace vardo {

using namespace CoTypVar;

namespace {

using CoVarStd::say;

}  // namespace

// Reads the line settings again and reopens the store only when connection, pool or record differ,
// so an unchanged line keeps its store object. Without settings, line_ and store_ both become
// empty and the label is hidden.
void TProgAvr::openLineStore() {
  std::optional<production::LineStore> line = production::readLineStore();
  const bool same = line && line_ && line->conninfo == line_->conninfo && line->pool == line_->pool &&
                    line->record == line_->record;
  if (!same) {
    line_ = std::move(line);
    store_ = line_ ? production::openStore(line_->conninfo, line_->pool, line_->record) : nullptr;
  }
  LStore.visible = store_ != nullptr;
  if (!store_) return;
  std::string text = say("Store: ", "Speicher: ") + store_->name();
  if (!line_->conninfo.empty()) text += say(", pool ", ", Pool ") + line_->pool;
  if (!line_->record.empty()) text += say(", record ", ", Protokoll ") + line_->record;
  // A problem found here only turns the label red and is added to its text; the store stays open,
  // and begin() decides later whether a board may be touched.
  const std::string problem = store_->check();
  LStore.textColour = problem.empty() ? colours::Black : colours::Red;
  if (!problem.empty()) text += " - " + problem;
  LStore.caption = text;
  if (LSerNr.visible) showNextSerialNumber();
}

// Needs line_ and store_ to be set, since both are used unchecked. On a refusal started_ is not
// filled from this attempt; on success it holds what finishLineBoard() needs.
bool TProgAvr::beginLineBoard() {
  production::BoardStart start;
  start.board = production::newBoardId();
  start.pool = line_->pool;
  start.station = BLPGNR;
  start.port = "COM" + std::to_string(AKTPORT);
  start.device = resolvePortName(start.port);
  start.host = production::hostName();
  start.image = AKTFILENAME;
  // A hash that cannot be computed becomes an empty text here and null in the result entry.
  start.imageSha256 = sha256OfFile(AKTFILENAME).value_or("");
  start.time = production::utcTimeText();
  start.serialArea = TSTBLSERPATCHPOS() > 0;
  std::optional<int32_t> number;
  bool unreachable = false;
  const std::string refusal = store_->begin(start, number, unreachable);
  if (!refusal.empty()) {
    ui().setBusyCursor(false);
    showError(refusal);
    ui().messageBox(MsgKind::Error, refusal, Buttons::Ok);
    return false;
  }
  // A number that is already the reserved one is not taken a second time; a store that gives none
  // leaves the reservation alone.
  if (number && CoTypVar::reservedSerialNumber() != number) CoTypVar::takeSerialNumber(*number);
  started_ = std::move(start);
  startedNumber_ = number;
  return true;
}

// Does nothing unless a board was begun. Call it once LASTRUNOK, LASTSERIAL and the info line hold
// the run's final state, because the entry is built from them.
void TProgAvr::finishLineBoard() {
  if (!started_) return;
  const production::BoardStart& start = *started_;
  production::Json entry{{"time", production::utcTimeText()}, {"station", start.station}, {"board", start.board},
                         {"port", start.port},                {"device", start.device},  {"host", start.host},
                         {"image", start.image}};
  entry["image_sha256"] = start.imageSha256.empty() ? production::Json(nullptr) : production::Json(start.imageSha256);
  entry["processor"] = production::Json{{"code", PROZTYP}, {"name", GETPROZNAME(PROZTYP)}};
  entry["serial"] = LASTSERIAL.empty() ? production::Json(nullptr) : production::Json(LASTSERIAL);
  entry["verify"] = ChVerify.checked;
  entry["lock"] = LASTRUNOK && ChSetLock.checked ? production::Json(252) : production::Json(nullptr);
  // Success is tested first, so a good run counts as "pass" even if PROGESC is set.
  entry["result"] = LASTRUNOK ? "pass" : PROGESC ? "cancelled" : "fail";
  entry["reason"] = LASTRUNOK ? std::string() : LInfo.caption;
  entry["source"] = "desktop";
  production::BoardEnd end;
  end.board = start.board;
  end.result = entry["result"];
  end.reason = entry["reason"];
  end.number = startedNumber_;
  end.entry = entry;
  // `start` refers into started_ and is invalid from here on; `end` already holds its own copies.
  started_.reset();
  startedNumber_.reset();
  const std::string error = store_->finish(end);
  if (!error.empty()) ui().messageBox(MsgKind::Warning, error, Buttons::Ok);
}

}  // namespace vardo
