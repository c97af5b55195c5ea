// SPDX-License-Identifier: GPL-3.0-or-later
// The memory-map window drawn under the offscreen platform: its map is rendered into an image and
// checked at chosen pixels, it takes a change of the buffer over by itself while it is shown, and
// pointing and clicking reach the window.
#include "app/QtTestApp.h"

#include "MemMapFixture.h"

#include "support/ScriptedUi.h"
#include "ui/qt/QtUi.h"
#include "viewer/TFMemMapView.h"
#include "viewer/TShowRom.h"

#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>

#include <algorithm>
#include <string>
#include <vector>

namespace vardo::test {
namespace {

using MapLayout::Cell;

QColor colourOf(Cell cell) { return toQColor(MapLayout::cellColour(cell), Qt::black); }

class MemMapViewTest : public MemMapFixture {
 protected:
  MemMapViewTest() {
    qtTestApp();
    CoTypVar::PROZTYP = kAT90S1200;
    map.showRom = &viewer;
  }
  ~MemMapViewTest() override { view.hide(); }

  // The window shown at its designed size.
  void show() {
    view.resize(TFMemMap::kWidth, TFMemMap::kHeight);
    view.show();
    QApplication::processEvents();
    ASSERT_GT(map.grid.rows, 0);
  }
  // The middle of the cell holding `adr`, in the map widget's and in the window's pixels.
  QPoint inMap(int64_t adr) const {
    const auto [x, y] = cellMiddle(map.grid, adr);
    return view.map()->gridArea().topLeft() + QPoint(x, y);
  }
  QPoint inWindow(int64_t adr) const { return view.map()->mapTo(&view, inMap(adr)); }

  ScriptedUi ui;
  TShowRom viewer;
  TFMemMap map;
  TFMemMapView view{map};
};

TEST_F(MemMapViewTest, TheMapIsDrawnInTheColoursOfItsCells) {
  fixture();
  show();
  const QImage picture = view.grab().toImage();
  const std::pair<int64_t, Cell> expected[] = {
      {0x010, Cell::Data},       {0x120, Cell::Erased}, {0x180, Cell::Free},     {0x220, Cell::InfoBlock},
      {0x290, Cell::SerialArea}, {0x2F0, Cell::Data},   {0x408, Cell::Beyond},   {0x3F0, Cell::Free},
  };
  for (const auto& [adr, kind] : expected) {
    EXPECT_EQ(picture.pixelColor(inWindow(adr)), colourOf(kind)) << std::hex << adr;
  }
  // The bytes beyond the chip are named in red.
  const auto labels = view.findChildren<QLabel*>();
  const auto fit = std::find_if(labels.begin(), labels.end(), [](QLabel* l) { return l->text().startsWith("Daten ausserhalb"); });
  ASSERT_NE(fit, labels.end());
  EXPECT_EQ((*fit)->palette().color(QPalette::WindowText), QColor(255, 0, 0));
}

TEST_F(MemMapViewTest, WhileShownTheMapTakesAChangeOfTheBufferOver) {
  run(0, 0x100, 0x11);
  show();
  EXPECT_EQ(view.grab().toImage().pixelColor(inWindow(0x300)), colourOf(Cell::Free));
  run(0x300, 0x10, 0x44);  // as a serial patch in a running command would
  // The view looks four times a second; a generous bound for a loaded machine.
  QElapsedTimer waited;
  waited.start();
  while (map.grid.cells.empty() || map.LSummary.rfind("2 Bereiche", 0) != 0) {
    ASSERT_LT(waited.elapsed(), 20000) << map.LSummary;
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  QApplication::processEvents();
  EXPECT_EQ(view.grab().toImage().pixelColor(inWindow(0x300)), colourOf(Cell::Data));
}

TEST_F(MemMapViewTest, PointingAndClickingReachTheWindow) {
  run(0, 0x100, 0x11);
  show();
  const QPoint at = inMap(0x40);
  QMouseEvent move(QEvent::MouseMove, at, view.map()->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(view.map(), &move);
  EXPECT_EQ(map.LPoint.rfind("0x000040", 0), 0u) << map.LPoint;
  const auto labels = view.findChildren<QLabel*>();
  EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [&](QLabel* l) { return l->text() == QString::fromStdString(map.LPoint); }));
  QMouseEvent press(QEvent::MouseButtonPress, at, view.map()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view.map(), &press);
  EXPECT_EQ(ui.shownWindows, std::vector<std::string>{"TShowRom"});
  EXPECT_EQ(viewer.RomWin[3].substr(0, 14), "  000000      ");
}

}  // namespace
}  // namespace vardo::test
