// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/TFMemMapView.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

namespace vardo {
namespace {

// Draws the memory map with Qt and passes mouse and resize events on to the window's state. The
// grid widget hands pixels to TFMemMap and then reports through a callback whether only the
// pointer line or the whole view has to be refreshed. A timer calls follow, which copies the state
// into the labels once FOLLOWBUFFER reports a change. The strip widget works on a MapStrip
// instead, but shares the cell colours and the drawing by runs.
QColor colourOf(MapLayout::Cell cell) { return toQColor(MapLayout::cellColour(cell), Qt::black); }

// A small square of the cell's colour, for the legend.
QLabel* swatch(MapLayout::Cell cell, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setFixedSize(14, 14);
  label->setAutoFillBackground(true);
  QPalette pal = label->palette();
  pal.setColor(QPalette::Window, colourOf(cell));
  label->setPalette(pal);
  label->setFrameShape(QFrame::Box);
  return label;
}

}  // namespace

void paintMapGrid(QPainter& painter, const MapLayout::Grid& grid, const QRect& area) {
  for (int row = 0; row < grid.rows; ++row) {
    const int top = area.top() + grid.rowTop(row);
    // The height is the distance to the next row's top, so rounding leaves no gaps: 3 rows in 100
    // pixels start at 0, 33 and 66 and are 33, 33 and 34 high.
    const int h = grid.rowTop(row + 1) - grid.rowTop(row);
    const MapLayout::Cell* cells = grid.cells.data() + static_cast<std::size_t>(row) * grid.columns;
    // Neighbouring cells of one kind become one rectangle; `end` stops at the row's end, since the
    // next row's cells follow directly in the same vector.
    for (int c = 0; c < grid.columns;) {
      int end = c + 1;
      while (end < grid.columns && cells[end] == cells[c]) ++end;
      const int left = area.left() + grid.cellLeft(c);
      painter.fillRect(left, top, area.left() + grid.cellLeft(end) - left, h, colourOf(cells[c]));
      c = end;
    }
  }
  if (grid.rows > 0) {
    painter.setPen(QColor(90, 90, 90));
    // A one-pixel outline drawn by drawRect covers one pixel more than the given width and height,
    // hence the 1 taken off each.
    painter.drawRect(area.left(), area.top(), grid.width - 1, grid.gridHeight - 1);
  }
}

// A cell's index is its pixel offset from the left edge, so the caller has to pass as many cells
// as `area` is wide.
void paintMapStrip(QPainter& painter, const std::vector<MapLayout::Cell>& cells, const QRect& area) {
  const int n = static_cast<int>(cells.size());
  for (int x = 0; x < n;) {
    int end = x + 1;
    while (end < n && cells[static_cast<std::size_t>(end)] == cells[static_cast<std::size_t>(x)]) ++end;
    painter.fillRect(area.left() + x, area.top(), end - x, area.height(), colourOf(cells[static_cast<std::size_t>(x)]));
    x = end;
  }
}

// ---- The map of the window ----------------------------------------------------------------------

MemMapGridWidget::MemMapGridWidget(TFMemMap& window, std::function<void(bool)> changed, QWidget* parent)
    : QWidget(parent), window_(window), changed_(std::move(changed)) {
  // Without tracking, Qt reports moves only while a button is held, and the pointer line would not
  // follow.
  setMouseTracking(true);
  setMinimumSize(kLabelWidth + 160, 120);
  setCursor(Qt::PointingHandCursor);
}

void MemMapGridWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Window));
  const MapLayout::Grid& grid = window_.grid;
  paintMapGrid(p, grid, gridArea());
  QFont f = font();
  f.setPixelSize(11);
  f.setBold(false);
  f.setStyleHint(QFont::Monospace);
  f.setFamily(QStringLiteral("monospace"));
  p.setFont(f);
  p.setPen(palette().color(QPalette::WindowText));
  for (int row = 0; row < grid.rows; row += grid.labelEvery) {
    const QString text = QString::fromStdString(MapLayout::hexAddress(grid.first + row * grid.bytesPerRow()));
    // The label starts 2 pixels above its row and may be taller than it; labelEvery sets how many
    // rows lie between two labels. The 6 pixels taken off the width keep the text clear of the
    // grid.
    p.drawText(QRect(0, grid.rowTop(row) - 2, kLabelWidth - 6, 16), Qt::AlignRight | Qt::AlignTop, text);
  }
}

void MemMapGridWidget::resizeEvent(QResizeEvent*) {
  const QRect area = gridArea();
  // The new layout must exist before the callback runs, because that copies the texts and asks for
  // a repaint from the grid.
  window_.PBMAPRESIZE(area.width(), area.height());
  changed_(true);
}

void MemMapGridWidget::mouseMoveEvent(QMouseEvent* event) {
  // TFMemMap counts pixels from the grid's corner, so x is negative over the address labels;
  // cellAt yields no cell outside the rows.
  const QPoint at = event->position().toPoint() - gridArea().topLeft();
  window_.PBMAPMOUSEMOVE(at.x(), at.y());
  changed_(false);
}

void MemMapGridWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint at = event->position().toPoint() - gridArea().topLeft();
  window_.PBMAPCLICK(at.x(), at.y());
  changed_(true);
}

void MemMapGridWidget::leaveEvent(QEvent*) {
  window_.PBMAPMOUSELEAVE();
  changed_(false);
}

// ---- The window ---------------------------------------------------------------------------------

TFMemMapView::TFMemMapView(TFMemMap& window, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint),
      window_(window) {
  resize(window_.width, window_.height);
  auto* layout = new QVBoxLayout(this);
  title_ = new QLabel(this);
  summary_ = new QLabel(this);
  fit_ = new QLabel(this);
  areas_ = new QLabel(this);
  for (QLabel* l : {title_, summary_, fit_, areas_}) {
    l->setTextFormat(Qt::PlainText);
    layout->addWidget(l);
  }
  // The callback uses labels and a button that are created further down, so nothing may call it
  // before the constructor has finished.
  map_ = new MemMapGridWidget(window_, [this](bool redraw) {
    if (redraw) {
      syncFromState();
    } else {
      point_->setText(toQString(window_.LPoint));
    }
  }, this);
  layout->addWidget(map_, 1);

  auto* legend = new QGridLayout;
  int i = 0;
  for (const TFMemMap::LegendEntry& entry : window_.legend) {
    // Four entries share a row and each takes two columns, swatch and text: entry 5 lands in row 1
    // with its swatch in column 2 and its text in column 3.
    const int row = i / 4, column = (i % 4) * 2;
    legend->addWidget(swatch(entry.cell, this), row, column);
    auto* text = new QLabel(this);
    legend->addWidget(text, row, column + 1);
    legendTexts_.push_back(text);
    ++i;
  }
  // Column 7 holds the fourth text; it takes the spare width, so the entries stay together on the
  // left.
  legend->setColumnStretch(7, 1);
  layout->addLayout(legend);

  auto* bottom = new QHBoxLayout;
  point_ = new QLabel(this);
  point_->setTextFormat(Qt::PlainText);
  point_->setMinimumWidth(200);
  // The ignored size hint keeps a long pointer text from widening the window as the mouse moves.
  point_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  bottom->addWidget(point_, 1);
  close_ = new QPushButton(this);
  connect(close_, &QPushButton::clicked, this, [this] { window_.BTNCLOSECLICK(); });
  bottom->addWidget(close_);
  layout->addLayout(bottom);

  // The timer is only prepared here; showEvent starts it and hideEvent stops it, so a hidden
  // window does not poll the buffer.
  timer_ = new QTimer(this);
  timer_->setInterval(kFollowMs);
  connect(timer_, &QTimer::timeout, this, [this] { follow(); });
  syncFromState();
}

void TFMemMapView::follow() {
  if (window_.FOLLOWBUFFER()) syncFromState();
}

void TFMemMapView::syncFromState() {
  setWindowTitle(toQString(window_.caption));
  title_->setText(toQString(window_.LTitle));
  QFont bold = title_->font();
  bold.setBold(true);
  title_->setFont(bold);
  summary_->setText(toQString(window_.LSummary));
  fit_->setText(toQString(window_.LFit));
  // Starting from the dialog's palette and not the label's keeps the colour of an earlier verdict
  // from sticking; the dialog's text colour is passed along as the fallback.
  QPalette pal = palette();
  pal.setColor(QPalette::WindowText, toQColor(window_.LFitColour, palette().color(QPalette::WindowText)));
  fit_->setPalette(pal);
  areas_->setText(toQString(window_.LAreas));
  for (std::size_t i = 0; i < legendTexts_.size() && i < window_.legend.size(); ++i) {
    legendTexts_[i]->setText(toQString(window_.legend[i].text));
  }
  point_->setText(toQString(window_.LPoint));
  close_->setText(toQString(window_.BtnClose));
  map_->update();
}

void TFMemMapView::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  timer_->start();
  // Looks at once, so that a change made while the window was hidden does not wait for the first
  // timer tick.
  follow();
}

void TFMemMapView::hideEvent(QHideEvent* event) {
  timer_->stop();
  QDialog::hideEvent(event);
}

// Escape and the title bar's close button both end up here; they take the same way as
// "Schliessen", so the window is hidden through ui() and not by QDialog itself.
void TFMemMapView::reject() { window_.BTNCLOSECLICK(); }

// ---- The strip of the main window ---------------------------------------------------------------

MemMapStripWidget::MemMapStripWidget(MapLayout::MapStrip& strip, std::function<void()> onClick, QWidget* parent)
    : QWidget(parent), strip_(strip), onClick_(std::move(onClick)) {
  setMouseTracking(true);
  setCursor(Qt::PointingHandCursor);
}

void MemMapStripWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The frame tells the verdict: green when the data fit the chip, red when some lie beyond it.
  const QColor frame = !strip_.fits ? QColor(90, 90, 90) : *strip_.fits ? QColor(0, 128, 0) : QColor(220, 0, 0);
  // The whole widget is filled with the frame colour first; the strip drawn over it leaves one
  // pixel of it visible on each side.
  p.fillRect(rect(), frame);
  const QRect area = stripArea();
  paintMapStrip(p, strip_.cells(area.width()), area);
}

void MemMapStripWidget::mouseMoveEvent(QMouseEvent* event) {
  const int x = event->position().toPoint().x() - stripArea().left();
  const QString text = QString::fromStdString(strip_.pointText(x, stripArea().width()));
  setToolTip(text);
  // setToolTip alone would wait for Qt's hover delay; showing the text directly keeps it in step
  // with the pointer.
  QToolTip::showText(event->globalPosition().toPoint(), text, this);
}

void MemMapStripWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && onClick_) onClick_();
}

}  // namespace vardo
