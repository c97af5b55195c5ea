// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The memory map's Qt view: the texts above the map, the map with its address labels, the legend,
// the pointer line and "Schliessen". While it is shown it asks the window four times a second
// whether the buffer changed, so that a load, a read-back or a serial-number patch shows up even
// while a long command runs. The strip of the main window draws with the same painter.
#include "ui/qt/QtUi.h"
#include "viewer/TFMemMap.h"

#include <QDialog>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QPainter;
class QPushButton;
class QTimer;

namespace vardo {

// Fills `area` with the rows of `grid`, a rectangle per run of equal cells.
void paintMapGrid(QPainter& painter, const MapLayout::Grid& grid, const QRect& area);
// Fills `area` with one pixel column per cell.
void paintMapStrip(QPainter& painter, const std::vector<MapLayout::Cell>& cells, const QRect& area);

// The map `PBMap`: address labels on the left, the grid beside them.
class MemMapGridWidget : public QWidget {
 public:
  static constexpr int kLabelWidth = 78;
  // `changed(redraw)`: the window's texts changed, and with redraw true its map too.
  MemMapGridWidget(TFMemMap& window, std::function<void(bool redraw)> changed, QWidget* parent);
  // The grid's place in the widget.
  QRect gridArea() const { return QRect(kLabelWidth, 0, width() - kLabelWidth, height()); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  TFMemMap& window_;
  std::function<void(bool)> changed_;
};

class TFMemMapView : public QDialog, public WindowView {
 public:
  static constexpr int kFollowMs = 250;
  explicit TFMemMapView(TFMemMap& window, QWidget* parent = nullptr);
  QWidget* widget() override { return this; }
  void syncFromState() override;
  MemMapGridWidget* map() const { return map_; }
  // One look at the buffer, as the timer takes it.
  void follow();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void reject() override;

 private:
  TFMemMap& window_;
  QLabel* title_;
  QLabel* summary_;
  QLabel* fit_;
  QLabel* areas_;
  MemMapGridWidget* map_;
  std::vector<QLabel*> legendTexts_;
  QLabel* point_;
  QPushButton* close_;
  QTimer* timer_;
};

// The main window's strip: one pixel column per cell of the strip in a frame that is green when
// the data fit the chip and red when they do not, the pointer's place as tool tip, a click runs
// `onClick` (opens the memory-map window).
class MemMapStripWidget : public QWidget {
 public:
  MemMapStripWidget(MapLayout::MapStrip& strip, std::function<void()> onClick, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QRect stripArea() const { return rect().adjusted(1, 1, -1, -1); }
  MapLayout::MapStrip& strip_;
  std::function<void()> onClick_;
};

}  // namespace vardo
