// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/TFMemMap.h"

#include "buffer/MemRout.h"
#include "settings/CoTypVar.h"
#include "settings/CoVarStd.h"
#include "viewer/TShowRom.h"

namespace vardo {
namespace {

using MapLayout::Cell;

// Holds the state of the memory-map window without any toolkit: captions, legend, composed texts
// and the grid of cells. FOLLOWBUFFER is the hub: it compares the buffer state, processor,
// language and area size with those of the last layout and composes everything again only when one
// differs. Resizing, opening and a later language change run through it. Pointer moves and clicks
// work on the grid it left behind, turning a pixel into a cell and the cell into an address range.
struct LegendText {
  Cell cell;
  const char* german;
  const char* english;
};
// The constructor copies this table into `legend` in order, and SETLANGUAGE pairs the two by
// index, so `legend` must keep this order and length.
constexpr LegendText kLegend[] = {
    {Cell::Data, "Daten", "Data"},
    {Cell::Erased, "Leer (FF)", "Erased (FF)"},
    {Cell::InfoBlock, "Informationsblock", "Information block"},
    {Cell::SerialArea, "Seriennummer-Bereich", "Serial-number area"},
    {Cell::Beyond, "Ausserhalb des Prozessors", "Beyond the chip"},
    {Cell::Free, "Frei", "Free"},
    {Cell::NoMemory, "Kein Prozessor-Speicher", "Not chip memory"},
};

constexpr Colour kFitsColour = Colour::rgb(0, 128, 0);

}  // namespace

TFMemMap::TFMemMap() {
  for (const LegendText& t : kLegend) legend.push_back({t.cell, t.german});
}

bool TFMemMap::english() const { return language_ == CoVarStd::ENGLISH; }

void TFMemMap::SETLANGUAGE(int32_t L) {
  if (L != CoVarStd::DEUTSCH && L != CoVarStd::ENGLISH) return;
  language_ = L;
  const bool en = L == CoVarStd::ENGLISH;
  caption = en ? "Memory map" : "Speicherbelegung";
  BtnClose = en ? "Close" : "Schliessen";
  for (std::size_t i = 0; i < legend.size(); ++i) legend[i].text = en ? kLegend[i].english : kLegend[i].german;
  // The composed texts too, so that captions and texts never show two languages.
  if (key_) FOLLOWBUFFER();
}

bool TFMemMap::FOLLOWBUFFER() {
  const MapLayout::LayoutKey now{MemMap::bufferState(), CoTypVar::PROZTYP, language_, mapWidth_, mapHeight_};
  if (key_ && *key_ == now) return false;
  key_ = now;
  const MemMap::Snapshot& map = MemMap::current();
  span = MapLayout::spanFor(map, CoTypVar::PROZTYP);
  grid = MapLayout::layoutGrid(map, span, mapWidth_, mapHeight_);
  LTitle = MapLayout::titleText(CoTypVar::PROZTYP, span, english());
  LSummary = MapLayout::summaryText(map, english());
  const MapLayout::Verdict verdict = MapLayout::fitVerdict(map, span, english());
  LFit = verdict.text;
  // An unset `fits` means there is no verdict and must be tested before it is dereferenced.
  LFitColour = !verdict.fits ? colours::Default : *verdict.fits ? kFitsColour : colours::Red;
  LAreas = MapLayout::areasText(map, english());
  // The pointer may rest on the same pixel while the cell beneath it changed, so its text is
  // composed again from the new grid.
  if (pointer_) {
    pointAt(grid.cellAt(pointer_->first, pointer_->second));
  } else {
    LPoint.clear();
  }
  return true;
}

void TFMemMap::PBMAPRESIZE(int w, int h) {
  mapWidth_ = w;
  mapHeight_ = h;
  FOLLOWBUFFER();
}

void TFMemMap::pointAt(std::optional<int> cell) {
  if (!cell) {
    LPoint.clear();
    return;
  }
  LPoint = MapLayout::pointText(MemMap::current(), span, cellFirst(*cell), cellLast(*cell), english());
}

void TFMemMap::PBMAPMOUSEMOVE(int x, int y) {
  pointer_ = {x, y};
  pointAt(grid.cellAt(x, y));
}

void TFMemMap::PBMAPMOUSELEAVE() {
  pointer_.reset();
  LPoint.clear();
}

void TFMemMap::PBMAPCLICK(int x, int y) {
  const auto cell = grid.cellAt(x, y);
  if (!cell || !showRom) return;
  const int64_t adr = MapLayout::firstUsedIn(MemMap::current(), cellFirst(*cell), cellLast(*cell));
  if (adr < 0 || adr > MemRout::MAXRAMMEM) return;  // no buffer cell there: nothing to dump
  showRom->showBufferAt(static_cast<int32_t>(adr));
}

void TFMemMap::BTNCLOSECLICK() { ui().hideWindow(*this); }

void MI_MEMMAPCLICK(TFMemMap& map) {
  // The language goes first: on a reopened window this already lays the map out again, and the
  // next call then finds an equal key.
  map.SETLANGUAGE(CoVarStd::LANGUAGE);
  map.FOLLOWBUFFER();
  ui().showWindow(map, false);
}

}  // namespace vardo
