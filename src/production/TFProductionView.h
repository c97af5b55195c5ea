// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The production window's Qt view: the choices (image, released hash, ports with their
// stations, store, pool, operator) above, hidden while the bays run; a tile per bay in large
// type, coloured and with a symbol and a text that read without the colour; the station's line
// and the buttons below. The window is pumped (TICK) as soon as a bay's pipe can be read, and by
// a timer five times a second while it is shown; the tiles are drawn again at most that often
// (tiles of this size are a large area to paint, and a person reads no faster).
#include "production/TFProduction.h"
#include "ui/qt/QtUi.h"

#include <QDialog>
#include <QFrame>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QSocketNotifier;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTimer;

namespace vardo {

// One bay's tile.
class ProductionTileWidget : public QFrame {
 public:
  explicit ProductionTileWidget(QWidget* parent);
  void show(const TFProduction::Tile& tile);
  QLabel* state() const { return state_; }

 private:
  QLabel* title_;
  QLabel* state_;
  QLabel* detail_;
  QLabel* counts_;
  QProgressBar* progress_;
  std::optional<TFProduction::Tile> shown_;
};

class TFProductionView : public QDialog, public WindowView {
 public:
  static constexpr int kTickMs = 200;
  explicit TFProductionView(TFProduction& window, QWidget* parent = nullptr);
  QWidget* widget() override { return this; }
  void syncFromState() override;
  // One pump of the window, as the timer does it: the tiles drawn again when they changed.
  void tick();
  const std::vector<ProductionTileWidget*>& tiles() const { return tiles_; }
  QTableWidget* portTable() const { return ports_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void syncPorts();
  void syncTiles();
  // A bay's pipe can be read: the window takes it in at once (the tiles follow at the next tick).
  void pipeReady();
  void watchPipes();

  TFProduction& window_;
  QGroupBox* choices_;
  QLabel* imageLabel_;
  QLineEdit* image_;
  QPushButton* chooseImage_;
  QLabel* shaLabel_;
  QLabel* sha_;
  QLabel* expectLabel_;
  QLineEdit* expect_;
  QLabel* portsLabel_;
  QTableWidget* ports_;
  QLabel* addPortLabel_;
  QLineEdit* addPort_;
  QPushButton* addPortButton_;
  QPushButton* rescan_;
  QLabel* storeLabel_;
  QLineEdit* store_;
  QLabel* recordLabel_;
  QLineEdit* record_;
  QLabel* poolLabel_;
  QLineEdit* pool_;
  QLabel* operatorLabel_;
  QLineEdit* operator_;
  QLabel* boardsLabel_;
  QSpinBox* boards_;
  QWidget* tileArea_;
  QGridLayout* tileGrid_;
  std::vector<ProductionTileWidget*> tiles_;
  QLabel* station_;
  QLabel* status_;
  QPushButton* start_;
  QPushButton* stop_;
  QPushButton* cancel_;
  QPushButton* close_;
  QTimer* timer_;
  std::map<int, QSocketNotifier*> notifiers_;
  bool changed_ = false;
  bool syncing_ = false;
  std::vector<std::string> shownPorts_;
  QStringList shownHeads_;
};

}  // namespace vardo
