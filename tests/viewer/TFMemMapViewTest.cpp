// The memory-map window drawn under the offscreen platform: its map is rendered into an image and
// checked at chosen pixels, it takes a change of the buffer over by itself while it is shown, and
// pointing and clicking reach the window.
#include "app/QtTestApp.h"

#include "buffer/MemRout.h"
#include "settings/CoTypVar.h"
#include "settings/CoVarStd.h"
#include "support/ScriptedUi.h"
#include "ui/qt/QtUi.h"
#include "viewer/TFMemMapView.h"
#include "viewer/TShowRom.h"

#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vardo::test {
namespace {

using MapLayout::Cell;

QColor colourOf(Cell cell) { return toQColor(MapLayout::cellColour(cell), Qt::black); }

class MemMapViewTest : public ::testing::Test {
 protected:
  MemMapViewTest() {
    qtTestApp();
    MemRout::resetState();
    CoTypVar::resetState();
    CoVarStd::resetState();
    MemRout::INITMEMROUT();
    CoTypVar::PROZTYP = 1;  // AT 90S 1200: 1 KiB
  }
  ~MemMapViewTest() override {
    MemRout::resetState();
    CoTypVar::resetState();
    CoVarStd::resetState();
  }

  static void run(int32_t adr, int32_t n, uint8_t value) {
    const std::vector<uint8_t> bytes(static_cast<size_t>(n), value);
    MemRout::WRITEBYTES(adr, bytes.data(), n);
  }
  // Data, stored 0xFF, an information block, a serial-number area and bytes beyond the chip.
  static void fixture() {
    run(0x000, 0x100, 0x11);
    run(0x100, 0x40, 0xFF);
    run(0x200, 0x100, 0x22);
    const std::string block = std::string("\0\0\1\1\2\0\5\7\xA5\x55\x07\x02\x01\xE4\xD9\xFF", 16) + "Lamp" + std::string(1, '\0');
    for (size_t i = 0; i < block.size(); ++i) MemRout::WRITEBYTE(0x218 + int32_t(i), static_cast<unsigned char>(block[i]));
    const std::string marker = "\xA5\x55\xAA\x01";
    for (size_t i = 0; i < marker.size(); ++i) MemRout::WRITEBYTE(0x280 + int32_t(i), static_cast<unsigned char>(marker[i]));
    run(0x400, 0x10, 0x33);
  }

  // Where the cell holding `adr` lies in the view's picture (its middle).
  static QPoint pixelOf(const TFMemMapView& view, const TFMemMap& map, int64_t adr) {
    const MapLayout::Grid& g = map.grid;
    const int index = static_cast<int>((adr - g.first) / g.bytesPerCell);
    const int row = index / g.columns, column = index % g.columns;
    const QPoint inMap((g.cellLeft(column) + g.cellLeft(column + 1)) / 2, (g.rowTop(row) + g.rowTop(row + 1)) / 2);
    return view.map()->mapTo(&view, view.map()->gridArea().topLeft() + inMap);
  }
};

TEST_F(MemMapViewTest, TheMapIsDrawnInTheColoursOfItsCells) {
  fixture();
  ScriptedUi ui;
  TFMemMap map;
  TFMemMapView view(map);
  view.resize(900, 620);
  view.show();
  QApplication::processEvents();
  ASSERT_GT(map.grid.rows, 0);
  const QImage picture = view.grab().toImage();
  const std::pair<int64_t, Cell> expected[] = {
      {0x010, Cell::Data},       {0x120, Cell::Erased}, {0x180, Cell::Free},     {0x220, Cell::InfoBlock},
      {0x290, Cell::SerialArea}, {0x2F0, Cell::Data},   {0x408, Cell::Beyond},   {0x3F0, Cell::Free},
  };
  for (const auto& [adr, kind] : expected) {
    const QPoint at = pixelOf(view, map, adr);
    EXPECT_EQ(picture.pixelColor(at), colourOf(kind)) << std::hex << adr;
  }
  // The bytes beyond the chip are named in red.
  const auto labels = view.findChildren<QLabel*>();
  const auto fit = std::find_if(labels.begin(), labels.end(), [](QLabel* l) { return l->text().startsWith("Daten ausserhalb"); });
  ASSERT_NE(fit, labels.end());
  EXPECT_EQ((*fit)->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  view.hide();
}

TEST_F(MemMapViewTest, WhileShownTheMapTakesAChangeOfTheBufferOver) {
  run(0, 0x100, 0x11);
  ScriptedUi ui;
  TFMemMap map;
  TFMemMapView view(map);
  view.resize(900, 620);
  view.show();
  QApplication::processEvents();
  const QPoint at = pixelOf(view, map, 0x300);
  EXPECT_EQ(view.grab().toImage().pixelColor(at), colourOf(Cell::Free));
  run(0x300, 0x10, 0x44);  // as a serial patch in a running command would
  // The view looks four times a second; a generous bound for a loaded machine.
  QElapsedTimer waited;
  waited.start();
  while (map.grid.cells.empty() || map.LSummary.rfind("2 Bereiche", 0) != 0) {
    ASSERT_LT(waited.elapsed(), 20000) << map.LSummary;
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  QApplication::processEvents();
  EXPECT_EQ(view.grab().toImage().pixelColor(pixelOf(view, map, 0x300)), colourOf(Cell::Data));
  view.hide();
}

TEST_F(MemMapViewTest, PointingAndClickingReachTheWindow) {
  run(0, 0x100, 0x11);
  ScriptedUi ui;
  TShowRom viewer;
  TFMemMap map;
  map.showRom = &viewer;
  TFMemMapView view(map);
  view.resize(900, 620);
  view.show();
  QApplication::processEvents();
  const QPoint at = view.map()->mapFrom(&view, pixelOf(view, map, 0x40));
  QMouseEvent move(QEvent::MouseMove, at, view.map()->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(view.map(), &move);
  EXPECT_EQ(map.LPoint.rfind("0x000040", 0), 0u) << map.LPoint;
  const auto labels = view.findChildren<QLabel*>();
  EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [&](QLabel* l) { return l->text() == QString::fromStdString(map.LPoint); }));
  QMouseEvent press(QEvent::MouseButtonPress, at, view.map()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view.map(), &press);
  EXPECT_EQ(ui.shownWindows, std::vector<std::string>{"TShowRom"});
  EXPECT_EQ(viewer.RomWin[3].substr(0, 14), "  000000      ");
  view.hide();
}

}  // namespace
}  // namespace vardo::test
