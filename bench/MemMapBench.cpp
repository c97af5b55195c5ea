// SPDX-License-Identifier: GPL-3.0-or-later
// The memory map of a full 16 MiB image: from a change of the buffer to the drawn map. Each
// iteration changes one byte (as a load or a patch does), so the used ranges, the information
// block and serial-number area scans, the layout and the painting all run again.
//   ChangeToWindowPicture  the map window's map (grid and address labels), 800 x 420 pixels
//   ChangeToStrip          the main window's strip, 966 pixels
//   SnapshotOnly           ranges and the two area scans alone
// on a random image (the target: the window's map under 50 ms), and the window's map of an image
// that holds only 0xFF (every cell is scanned to its end to tell erased from data).
#include "buffer/MemMap.h"
#include "buffer/MemRout.h"
#include "settings/CoTypVar.h"
#include "viewer/TFMemMapView.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

namespace {

using namespace vardo;

void fillBuffer(bool random) {
  MemRout::INITMEMROUT();
  std::vector<uint8_t> image(static_cast<size_t>(MemRout::MAXRAMMEM) + 1, 0xFF);
  if (random) {
    std::mt19937 rng(16);
    for (auto& b : image) b = static_cast<uint8_t>(rng());
  }
  MemRout::WRITEBYTES(0, image.data(), static_cast<int32_t>(image.size()));
}

// One byte written again: the buffer counts it as a change.
void touchBuffer() { MemRout::WRITEBYTE(0x1234, MemRout::READBYTE(0x1234)); }

void windowPicture(benchmark::State& state, bool random) {
  fillBuffer(random);
  CoTypVar::PROZTYP = 240;  // Generic CPU 16MB: the whole buffer
  TFMemMap map;
  TFMemMapView view(map);
  view.resize(TFMemMap::kWidth, TFMemMap::kHeight);
  MemMapGridWidget* widget = view.map();
  widget->resize(800 + MemMapGridWidget::kLabelWidth, 420);
  QImage image(widget->size(), QImage::Format_RGB32);
  for (auto _ : state) {
    touchBuffer();
    map.PBMAPRESIZE(800, 420);  // follows the buffer
    widget->render(&image);
    benchmark::DoNotOptimize(image.bits());
  }
  state.counters["cells"] = static_cast<double>(map.grid.cells.size());
}

void ChangeToWindowPicture(benchmark::State& state) { windowPicture(state, true); }
void ErasedImageToWindowPicture(benchmark::State& state) { windowPicture(state, false); }

void ChangeToStrip(benchmark::State& state) {
  fillBuffer(true);
  MapLayout::MapStrip strip;
  QImage image(966, 18, QImage::Format_RGB32);
  int32_t processor = 240;
  for (auto _ : state) {
    touchBuffer();
    strip.follow(processor, false);
    QPainter p(&image);
    paintMapStrip(p, strip.cells(image.width()), image.rect());
  }
}

void SnapshotOnly(benchmark::State& state) {
  fillBuffer(true);
  for (auto _ : state) {
    touchBuffer();
    benchmark::DoNotOptimize(MemMap::current().ranges.data());
  }
}

BENCHMARK(ChangeToWindowPicture)->Unit(benchmark::kMillisecond);
BENCHMARK(ChangeToStrip)->Unit(benchmark::kMillisecond);
BENCHMARK(SnapshotOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(ErasedImageToWindowPicture)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
