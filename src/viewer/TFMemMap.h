// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// TFMemMap: the memory map of the image buffer, a window beside the main window (not modal). The
// selected processor's flash is drawn as rows of cells scaled to the window (for a generic CPU the
// used range of the buffer): used bytes filled, erased bytes, the information block and the
// serial-number area in their own colours, data beyond the chip in red and named, with a legend.
// Pointing at a cell shows its addresses and the range they belong to; a click opens the hex-dump
// viewer there. It follows the buffer: a load, merge, read-back or serial-number patch draws it
// again. German and English captions; the composed texts follow the language it was opened in.
#include "ui/Colour.h"
#include "ui/Ui.h"
#include "viewer/MapLayout.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vardo {

class TShowRom;

class TFMemMap : public Window {
 public:
  static constexpr int kWidth = 900;
  static constexpr int kHeight = 620;

  const char* windowName() const override { return "TFMemMap"; }

  // ---- Fixed captions (German until SETLANGUAGE) -----------------------------------------------
  std::string caption = "Speicherbelegung";
  std::string BtnClose = "Schliessen";
  struct LegendEntry {
    MapLayout::Cell cell;
    std::string text;
  };
  std::vector<LegendEntry> legend;

  // ---- Composed from the buffer ----------------------------------------------------------------
  std::string LTitle;    // processor and what is drawn
  std::string LSummary;  // the used ranges
  std::string LFit;      // whether the data fit the chip
  Colour LFitColour = colours::Default;
  std::string LAreas;    // information block and serial-number area
  std::string LPoint;    // what the pointer is on

  // The map `PBMap`: its rows of cells, laid out for the size the view gives.
  MapLayout::Span span;
  MapLayout::Grid grid;
  int width = kWidth;
  int height = kHeight;

  // The viewer a click opens (set by whoever creates the windows).
  TShowRom* showRom = nullptr;

  TFMemMap();
  // German captions for 1, English for 2; any other value changes nothing.
  void SETLANGUAGE(int32_t L);
  // Takes the buffer and the processor (PROZTYP) as they are now: true when the map changed.
  bool FOLLOWBUFFER();
  // The map's drawing area, in pixels.
  void PBMAPRESIZE(int w, int h);
  // The pointer at pixel (x, y) of the map, or gone from it.
  void PBMAPMOUSEMOVE(int x, int y);
  void PBMAPMOUSELEAVE();
  // A click at pixel (x, y): the hex-dump viewer shows the buffer from there.
  void PBMAPCLICK(int x, int y);
  void BTNCLOSECLICK();

  // The addresses of a cell of the grid.
  int64_t cellFirst(int index) const { return grid.cellFirst(index); }
  int64_t cellLast(int index) const { return grid.cellFirst(index) + grid.bytesPerCell - 1; }

 private:
  void pointAt(std::optional<int> cell);
  bool english() const;

  int32_t language_ = 1;
  int mapWidth_ = 0;
  int mapHeight_ = 0;
  std::optional<MapLayout::LayoutKey> key_;
  std::optional<std::pair<int, int>> pointer_;
};

// The main window's "Speicherbelegung anzeigen": shows the map beside the main window.
void MI_MEMMAPCLICK(TFMemMap& map);

}  // namespace vardo
