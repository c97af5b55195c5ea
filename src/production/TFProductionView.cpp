// SPDX-License-Identifier: GPL-3.0-or-later
#include "production/TFProductionView.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSocketNotifier>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace vardo {
namespace {

// Legible from two metres on a 1920x1080 screen.
constexpr int kStatePixels = 44;
// These sizes rank the texts of a tile by importance: the state is largest, then the title, then
// detail and counts. The buttons that control a run use the detail size too, and both lines below
// the tiles use the station size.
constexpr int kTitlePixels = 26;
constexpr int kDetailPixels = 22;
constexpr int kStationPixels = 24;

// Works on a copy, so the widget's own font is untouched. Pixels instead of points keep the size
// the same whatever resolution the screen reports.
QFont sized(QFont font, int pixels, bool bold = true) {
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

struct LookColours {
  QColor background, text;
};

// Light backgrounds take black text and dark ones white. Idle leaves the switch for the grey at
// the end, which also serves as the fallback for a value without a case.
LookColours coloursOf(TFProduction::Look look) {
  switch (look) {
    case TFProduction::Look::Passed: return {QColor(0, 140, 40), Qt::white};
    case TFProduction::Look::Failed: return {QColor(200, 0, 0), Qt::white};
    case TFProduction::Look::Busy: return {QColor(30, 90, 190), Qt::white};
    case TFProduction::Look::Attention: return {QColor(255, 170, 0), Qt::black};
    case TFProduction::Look::Ended: return {QColor(110, 110, 110), Qt::white};
    case TFProduction::Look::Idle: break;
  }
  return {QColor(225, 225, 225), Qt::black};
}

}  // namespace

// Builds an empty tile; it has no colours or texts of its own until show() is given the first one.
ProductionTileWidget::ProductionTileWidget(QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::Box);
  setLineWidth(2);
  // Without this the frame would not paint the palette's Window colour, and show() could not
  // colour the tile.
  setAutoFillBackground(true);
  setMinimumSize(420, 220);
  auto* layout = new QVBoxLayout(this);
  title_ = new QLabel(this);
  state_ = new QLabel(this);
  detail_ = new QLabel(this);
  counts_ = new QLabel(this);
  progress_ = new QProgressBar(this);
  progress_->setRange(0, 100);
  // The percentage is already part of the state text, so the bar shows only its length.
  progress_->setTextVisible(false);
  progress_->setFixedHeight(14);
  title_->setFont(sized(font(), kTitlePixels));
  state_->setFont(sized(font(), kStatePixels));
  detail_->setFont(sized(font(), kDetailPixels, false));
  counts_->setFont(sized(font(), kDetailPixels));
  for (QLabel* l : {title_, state_, detail_, counts_}) {
    // The texts carry serials, causes and store reasons from outside; as plain text, characters
    // such as "<" appear as they are and are not read as markup.
    l->setTextFormat(Qt::PlainText);
    // The tiles share the width alike, whatever their texts.
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  }
  state_->setWordWrap(true);
  detail_->setWordWrap(true);
  layout->addWidget(title_);
  // The state label alone has a stretch factor, so spare height goes to the large text and the
  // other lines stay compact.
  layout->addWidget(state_, 1);
  layout->addWidget(progress_);
  layout->addWidget(detail_);
  layout->addWidget(counts_);
}

// Takes over one tile's data and also hides QWidget::show() for calls through this class. The
// first call draws in any case, as shown_ is still empty.
void ProductionTileWidget::show(const TFProduction::Tile& tile) {
  // Drawn again only for a change: a tile at 2 m's type size is a large area to paint.
  if (shown_ && shown_->title == tile.title && shown_->symbol == tile.symbol && shown_->state == tile.state &&
      shown_->detail == tile.detail && shown_->counts == tile.counts && shown_->look == tile.look &&
      shown_->percent == tile.percent) {
    return;
  }
  // Must be worked out before shown_ is overwritten in the next step; afterwards the old look is
  // gone and the colours would never change.
  const bool newLook = !shown_ || shown_->look != tile.look;
  shown_ = tile;
  const LookColours c = coloursOf(tile.look);
  if (newLook) {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, c.background);
    pal.setColor(QPalette::WindowText, c.text);
    // The labels are children and inherit this palette, so one call colours background and texts.
    // It is skipped for an unchanged look, since percentages change far more often than colours.
    setPalette(pal);
  }
  title_->setText(toQString(tile.title));
  state_->setText(toQString(tile.symbol + " " + tile.state));
  detail_->setText(toQString(tile.detail));
  counts_->setText(toQString(tile.counts));
  progress_->setVisible(tile.percent >= 0);
  // Keeps the hidden bar within its range when the percentage is -1.
  progress_->setValue(std::max(0, tile.percent));
}

// Builds the widgets without texts, then connects them; the syncFromState at the end fills in
// captions and values. The timer is created here but runs only once the window is shown.
TFProductionView::TFProductionView(TFProduction& window, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint),
      window_(window) {
  resize(1280, 860);
  auto* layout = new QVBoxLayout(this);

  choices_ = new QGroupBox(this);
  auto* grid = new QGridLayout(choices_);
  // Counts the grid rows: the last addWidget of each row carries the row++, so a widget added to a
  // row has to go before that one.
  int row = 0;
  imageLabel_ = new QLabel(choices_);
  image_ = new QLineEdit(choices_);
  chooseImage_ = new QPushButton(choices_);
  grid->addWidget(imageLabel_, row, 0);
  grid->addWidget(image_, row, 1, 1, 2);
  grid->addWidget(chooseImage_, row++, 3);
  shaLabel_ = new QLabel(choices_);
  sha_ = new QLabel(choices_);
  // Lets the operator mark the hash with the mouse and copy it.
  sha_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  grid->addWidget(shaLabel_, row, 0);
  grid->addWidget(sha_, row++, 1, 1, 3);
  expectLabel_ = new QLabel(choices_);
  expect_ = new QLineEdit(choices_);
  grid->addWidget(expectLabel_, row, 0);
  grid->addWidget(expect_, row++, 1, 1, 3);
  portsLabel_ = new QLabel(choices_);
  ports_ = new QTableWidget(0, 3, choices_);
  ports_->verticalHeader()->hide();
  ports_->horizontalHeader()->setStretchLastSection(false);
  ports_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  // The middle column holds the device path, the longest text, and takes the width the other two
  // leave.
  ports_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  ports_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
  ports_->setMinimumHeight(130);
  grid->addWidget(portsLabel_, row, 0, Qt::AlignTop);
  grid->addWidget(ports_, row++, 1, 1, 3);
  addPortLabel_ = new QLabel(choices_);
  addPort_ = new QLineEdit(choices_);
  addPortButton_ = new QPushButton(choices_);
  rescan_ = new QPushButton(choices_);
  grid->addWidget(addPortLabel_, row, 0);
  grid->addWidget(addPort_, row, 1);
  grid->addWidget(addPortButton_, row, 2);
  grid->addWidget(rescan_, row++, 3);
  storeLabel_ = new QLabel(choices_);
  store_ = new QLineEdit(choices_);
  grid->addWidget(storeLabel_, row, 0);
  grid->addWidget(store_, row++, 1, 1, 3);
  recordLabel_ = new QLabel(choices_);
  record_ = new QLineEdit(choices_);
  poolLabel_ = new QLabel(choices_);
  pool_ = new QLineEdit(choices_);
  grid->addWidget(recordLabel_, row, 0);
  grid->addWidget(record_, row, 1);
  grid->addWidget(poolLabel_, row, 2, Qt::AlignRight);
  grid->addWidget(pool_, row++, 3);
  operatorLabel_ = new QLabel(choices_);
  operator_ = new QLineEdit(choices_);
  boardsLabel_ = new QLabel(choices_);
  boards_ = new QSpinBox(choices_);
  // Zero is part of the range because it stands for running until stopped.
  boards_->setRange(0, 100000);
  grid->addWidget(operatorLabel_, row, 0);
  grid->addWidget(operator_, row, 1);
  grid->addWidget(boardsLabel_, row, 2, Qt::AlignRight);
  grid->addWidget(boards_, row++, 3);
  grid->setColumnStretch(1, 1);
  layout->addWidget(choices_);

  tileArea_ = new QWidget(this);
  tileGrid_ = new QGridLayout(tileArea_);
  tileGrid_->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tileArea_, 1);

  station_ = new QLabel(this);
  station_->setFont(sized(font(), kStationPixels));
  station_->setWordWrap(true);
  status_ = new QLabel(this);
  status_->setFont(sized(font(), kStationPixels, false));
  for (QLabel* l : {station_, status_}) l->setTextFormat(Qt::PlainText);
  layout->addWidget(station_);
  layout->addWidget(status_);

  auto* buttons = new QHBoxLayout;
  start_ = new QPushButton(this);
  stop_ = new QPushButton(this);
  cancel_ = new QPushButton(this);
  close_ = new QPushButton(this);
  for (QPushButton* b : {start_, stop_, cancel_}) {
    b->setFont(sized(font(), kDetailPixels));
    b->setMinimumHeight(48);
    buttons->addWidget(b);
  }
  buttons->addStretch(1);
  buttons->addWidget(close_);
  layout->addLayout(buttons);

  // Ties a line edit to one text field of the window. textEdited fires for the user's typing but
  // not for setText, so these connections need no syncing_ guard.
  auto edited = [this](QLineEdit* edit, std::string TFProduction::*field) {
    connect(edit, &QLineEdit::textEdited, this, [this, field](const QString& text) {
      window_.*field = toStdString(text);
      // The file name is the one field with something derived from it, so the hash is refreshed
      // with each keystroke and put straight into its label without a full sync.
      if (field == &TFProduction::EImage) {
        window_.EIMAGECHANGE();
        sha_->setText(toQString(window_.LShaValue));
      }
    });
  };
  edited(image_, &TFProduction::EImage);
  edited(expect_, &TFProduction::EExpect);
  edited(addPort_, &TFProduction::EAddPort);
  edited(store_, &TFProduction::EStore);
  edited(record_, &TFProduction::ERecord);
  edited(pool_, &TFProduction::EPool);
  edited(operator_, &TFProduction::EOperator);
  connect(boards_, &QSpinBox::valueChanged, this, [this](int n) {
    // valueChanged also fires when syncFromState sets the number, so the guard keeps that from
    // being written back as if the user had entered it.
    if (!syncing_) window_.boardsPerBay = n;
  });
  connect(ports_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    // Filling the table raises itemChanged for the cells. Without the guard half-filled rows would
    // be written back into the ports being shown.
    if (syncing_) return;
    const auto at = static_cast<size_t>(item->row());
    // The table can be behind the window's list for a moment, so a row beyond its end is ignored.
    if (at >= window_.ports.size()) return;
    if (item->column() == 0) window_.ports[at].checked = item->checkState() == Qt::Checked;
    if (item->column() == 2) window_.ports[at].station = toStdString(item->text().trimmed());
  });
  // Runs a handler of the window and then shows its state in full, since a handler changes only
  // fields and never widgets.
  auto click = [this](QPushButton* button, void (TFProduction::*handler)()) {
    connect(button, &QPushButton::clicked, this, [this, handler] {
      (window_.*handler)();
      syncFromState();
    });
  };
  click(chooseImage_, &TFProduction::BTNIMAGECLICK);
  click(addPortButton_, &TFProduction::BTNADDPORTCLICK);
  click(rescan_, &TFProduction::BTNRESCANCLICK);
  connect(start_, &QPushButton::clicked, this, [this] {
    window_.BTNSTARTCLICK();
    // The bays' pipes exist only from the start on; watching them at once spares the first reports
    // the wait for the next tick.
    watchPipes();
    syncFromState();
  });
  click(stop_, &TFProduction::BTNSTOPCLICK);
  click(cancel_, &TFProduction::BTNCANCELCLICK);
  click(close_, &TFProduction::BTNCLOSECLICK);

  timer_ = new QTimer(this);
  timer_->setInterval(kTickMs);
  connect(timer_, &QTimer::timeout, this, [this] { tick(); });
  syncFromState();
}

void TFProductionView::tick() {
  // TICK stands first so that it is called each time; the other way round a pending changed_ would
  // skip it and the supervisor would not be pumped.
  const bool changed = window_.TICK() || changed_;
  changed_ = false;
  // The pump may have closed pipes, so the notifiers are brought in line on each tick, whether or
  // not anything visible changed.
  watchPipes();
  if (changed) syncFromState();
}

// Reads the pipe at once but leaves the drawing to the next tick by setting changed_, so a burst
// of events costs one redraw and not one each. The reading cannot wait, as a notifier keeps firing
// while there is unread data.
void TFProductionView::pipeReady() {
  changed_ = window_.TICK() || changed_;
  watchPipes();
}

// Matches the notifiers to the pipes open now: those of closed pipes go first, then new pipes get
// one. Calling it again without a change does nothing.
void TFProductionView::watchPipes() {
  const std::vector<int> open = window_.pipes();
  for (auto it = notifiers_.begin(); it != notifiers_.end();) {
    if (std::find(open.begin(), open.end(), it->first) == open.end()) {
      // Closed under it (perhaps in its own signal): off now, gone later.
      it->second->setEnabled(false);
      // This may run inside the activated signal of the same notifier, where deleting it directly
      // would pull the object from under its own call. It is disabled first because its descriptor
      // is already closed.
      it->second->deleteLater();
      it = notifiers_.erase(it);
    } else {
      ++it;
    }
  }
  for (const int fd : open) {
    // The map holds one notifier per descriptor; a second one would report the same data twice.
    if (notifiers_.count(fd)) continue;
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] { pipeReady(); });
    notifiers_[fd] = notifier;
  }
}

void TFProductionView::syncPorts() {
  std::vector<std::string> now;
  // One text per row sums up what the table shows: COM3 on /dev/ttyUSB0, ticked, station 7, ends
  // in "17". The tick is a single character, so the station can follow it without a separator.
  for (const auto& row : window_.ports) now.push_back(row.port + "\n" + row.device + "\n" + (row.checked ? "1" : "0") + row.station);
  // An unchanged list leaves the cells alone, so a sync during a run of events does not replace a
  // cell while the operator is typing in it.
  if (now == shownPorts_) return;
  shownPorts_ = now;
  ports_->setRowCount(static_cast<int>(window_.ports.size()));
  for (int i = 0; i < ports_->rowCount(); ++i) {
    const TFProduction::PortRow& row = window_.ports[static_cast<size_t>(i)];
    auto* port = new QTableWidgetItem(toQString(row.port));
    // The port can be ticked but not typed over; of the three columns only the station is
    // editable.
    port->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    port->setCheckState(row.checked ? Qt::Checked : Qt::Unchecked);
    auto* device = new QTableWidgetItem(toQString(row.device.empty() ? "-" : row.device));
    device->setFlags(Qt::ItemIsEnabled);
    auto* station = new QTableWidgetItem(toQString(row.station));
    station->setFlags(Qt::ItemIsEnabled | Qt::ItemIsEditable);
    // The table takes ownership of the items and deletes the ones they replace.
    ports_->setItem(i, 0, port);
    ports_->setItem(i, 1, device);
    ports_->setItem(i, 2, station);
  }
}

// Tile i shows bay i. Widgets are kept from one sync to the next and only their number is
// adjusted, so show() can compare with what it drew before.
void TFProductionView::syncTiles() {
  while (tiles_.size() > window_.tiles.size()) {
    // Deleting a widget also takes it out of its layout, so the grid needs no separate call.
    delete tiles_.back();
    tiles_.pop_back();
  }
  // Two tiles a row up to four bays, three a row beyond.
  const int columns = window_.tiles.size() <= 4 ? 2 : 3;
  while (tiles_.size() < window_.tiles.size()) {
    auto* tile = new ProductionTileWidget(tileArea_);
    const int i = static_cast<int>(tiles_.size());
    tileGrid_->addWidget(tile, i / columns, i % columns);
    tileGrid_->setColumnStretch(i % columns, 1);
    tileGrid_->setRowStretch(i / columns, 1);
    tiles_.push_back(tile);
  }
  for (size_t i = 0; i < tiles_.size(); ++i) tiles_[i]->show(window_.tiles[i]);
  tileArea_->setVisible(!tiles_.empty());
}

// Copies the window's whole state to the widgets in one direction. It can be called after any
// change, since the costly parts (table, headings, tiles) compare first and skip what is the same.
void TFProductionView::syncFromState() {
  watchPipes();  // a pipe closed by a pump of the window itself is watched no more
  // Stays set until the end of this method; the spin box and table handlers do nothing meanwhile.
  syncing_ = true;
  setWindowTitle(toQString(window_.caption));
  imageLabel_->setText(toQString(window_.LImage));
  chooseImage_->setText(toQString(window_.BtnImage));
  shaLabel_->setText(toQString(window_.LSha));
  expectLabel_->setText(toQString(window_.LExpect));
  portsLabel_->setText(toQString(window_.LPorts));
  const QStringList heads{toQString(window_.LPortHead), QStringLiteral("→"), toQString(window_.LStationHead)};
  if (heads != shownHeads_) {
    shownHeads_ = heads;
    ports_->setHorizontalHeaderLabels(heads);
  }
  addPortLabel_->setText(toQString(window_.LAddPort));
  addPortButton_->setText(toQString(window_.BtnAddPort));
  rescan_->setText(toQString(window_.BtnRescan));
  storeLabel_->setText(toQString(window_.LStore));
  store_->setPlaceholderText(toQString(window_.LStoreHint));
  recordLabel_->setText(toQString(window_.LRecord));
  poolLabel_->setText(toQString(window_.LPool));
  operatorLabel_->setText(toQString(window_.LOperator));
  boardsLabel_->setText(toQString(window_.LBoards));
  start_->setText(toQString(window_.BtnStart));
  stop_->setText(toQString(window_.BtnStop));
  cancel_->setText(toQString(window_.BtnCancel));
  close_->setText(toQString(window_.BtnClose));
  auto setText = [](QLineEdit* edit, const std::string& text) {
    // Setting the same text again would move the cursor to the end while the user types in the
    // middle.
    if (edit->text() != toQString(text)) edit->setText(toQString(text));
  };
  setText(image_, window_.EImage);
  setText(expect_, window_.EExpect);
  setText(addPort_, window_.EAddPort);
  setText(store_, window_.EStore);
  setText(record_, window_.ERecord);
  setText(pool_, window_.EPool);
  setText(operator_, window_.EOperator);
  boards_->setValue(window_.boardsPerBay);
  sha_->setText(toQString(window_.LShaValue));
  syncPorts();
  // While the bays run the tiles take the room of the choices.
  choices_->setVisible(window_.choicesEnabled);
  syncTiles();
  station_->setText(toQString(window_.LStation));
  // Before the first run there is no station line, and the empty label would only take up room.
  station_->setVisible(!window_.LStation.empty());
  status_->setText(toQString(window_.LStatus));
  start_->setEnabled(window_.startEnabled);
  stop_->setEnabled(window_.stopEnabled);
  cancel_->setEnabled(window_.cancelEnabled);
  // Cleared last; an early return added above would leave the flag set, and later entries in the
  // table and the board count would be lost.
  syncing_ = false;
}

// The timer drives TICK, so from here on the supervisor is pumped regularly.
void TFProductionView::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  timer_->start();
}

// While bays run the timer goes on even for a hidden window, because TICK is what pumps the
// supervisor. Otherwise it rests until showEvent starts it again.
void TFProductionView::hideEvent(QHideEvent* event) {
  // The bays go on while the window is hidden only when the program ends anyway.
  if (!window_.running()) timer_->stop();
  QDialog::hideEvent(event);
}

void TFProductionView::closeEvent(QCloseEvent* event) {
  // With bays running this asks the operator and, after a yes, can take up to a minute while it
  // handles events itself, so other slots of this view may run before it returns.
  if (window_.FORMCLOSEQUERY()) {
    // The window's own flag has to follow here, as closing through the title bar does not pass
    // through hideWindow.
    window_.visible = false;
    event->accept();
  } else {
    event->ignore();
  }
  // Needed for both answers: after a cancel the flags, tiles and status differ from what is shown.
  syncFromState();
}

// QDialog's own reject() hides the dialog without a close event, which would pass by the question
// in closeEvent. Going through close() asks it, and closeEvent does not call the base class, so
// the two do not call each other in a circle.
void TFProductionView::reject() {
  // Escape: as the close box.
  close();
}

}  // namespace vardo
