// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TFMainView.h"

#include "settings/CoVarStd.h"
#include "ui/qt/PathLabel.h"
#include "ui/qt/QtLanguage.h"
#include "viewer/TFMemMapView.h"

#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

namespace vardo {
namespace {

// Geometry of the panel inside the 1000 x 472 client area.
constexpr int kPanelLeft = 16;
constexpr int kPanelTop = 40;
constexpr int kPanelWidth = TFMain::kClientWidth - 2 * kPanelLeft;
constexpr int kHeaderHeight = 30;
// 40 + 30 + 14 = 84, the top of the first row.
constexpr int kRowTop = kPanelTop + kHeaderHeight + 14;
constexpr int kRowHeight = 34;
constexpr int kCaptionLeft = kPanelLeft + 16;
constexpr int kCaptionWidth = 200;
constexpr int kColonLeft = kCaptionLeft + kCaptionWidth;
constexpr int kValueLeft = kColonLeft + 24;
// The value column starts at 16 + 16 + 200 + 24 = 256 and ends 16 pixels inside the panel's right
// edge: 16 + 968 - 16 - 256 = 712 pixels wide.
constexpr int kValueWidth = kPanelLeft + kPanelWidth - 16 - kValueLeft;
// The memory-map strip under the panel.
constexpr int kStripTop = 442;
constexpr int kStripHeight = 20;

// Matched to window_.rows() by position alone, in buildPanel and in syncFromState. The order must
// agree with the rows, and there must be no more rows than names here.
constexpr const char* kValueNames[] = {"FileName",      "FileTyp",     "ProzessorTyp", "ProzessorSize",
                                       "FuseSetting",   "MemSize",     "LSDataInfo",   "LPortInfo",
                                       "LSProgTyp",     "StatusMsg"};

// Menu captions show '&' as it is; Qt would take it as a mnemonic mark.
QString menuText(const std::string& caption) {
  QString text = toQString(caption);
  text.replace(QLatin1Char('&'), QStringLiteral("&&"));
  return text;
}

// Skips URLs that are not local and returns an empty string when nothing usable is left. Drag and
// drop both ask this function, so they agree on what is accepted.
QString firstLocalFile(const QMimeData* mime) {
  if (!mime || !mime->hasUrls()) return {};
  for (const QUrl& url : mime->urls()) {
    if (url.isLocalFile()) return url.toLocalFile();
  }
  return {};
}

}  // namespace

TFMainView::TFMainView(TFMain& window, QWidget* parent) : QMainWindow(parent), window_(window) {
  QFont font(QString::fromLatin1(TFMain::kFontFamily));
  font.setPixelSize(TFMain::kFontPixelSize);
  font.setBold(true);
  setFont(font);
  setAcceptDrops(true);
  buildMenu();
  buildPanel();
  // The designed size: the panel's client area under the menu bar, not resizable into empty grey.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  syncFromState();
}

void TFMainView::buildMenu() {
  // deleteLater is needed because a rebuild can start inside the triggered signal of one of these
  // actions: runHandler ends in syncFromState, which may call buildMenu. Deleting the sender at
  // once would pull it away under its own signal.
  for (auto& [name, menu] : menus_) menu->deleteLater();
  for (auto& [name, action] : actions_) action->deleteLater();
  menus_.clear();
  actions_.clear();
  menuBar()->clear();

  // menus_ is filled as the loop goes, so a submenu must be listed before the entries that name it
  // as parent.
  for (const MenuEntry& entry : window_.menu.entries()) {
    QMenu* parentMenu = nullptr;
    if (!entry.parent.empty()) {
      auto it = menus_.find(entry.parent);
      if (it == menus_.end()) continue;  // a parent that is no submenu: nothing to hang it on
      parentMenu = it->second;
    }
    const std::string name = entry.name;
    switch (entry.kind) {
      case MenuKind::Submenu: {
        QMenu* menu = parentMenu ? parentMenu->addMenu(menuText(entry.caption))
                                 : menuBar()->addMenu(menuText(entry.caption));
        menus_[name] = menu;
        break;
      }
      case MenuKind::Separator:
        // A separator without a parent is left out of the menu bar.
        if (parentMenu) actions_[name] = parentMenu->addSeparator();
        break;
      case MenuKind::Item: {
        QAction* action = parentMenu ? parentMenu->addAction(menuText(entry.caption))
                                     : menuBar()->addAction(menuText(entry.caption));
        if (!entry.shortcut.empty()) {
          action->setShortcut(QKeySequence(QString::fromStdString(entry.shortcut)));
          // The default context would tie the key to the main window being active; this one also
          // takes it from the program's other windows, though a modal dialog still blocks it.
          action->setShortcutContext(Qt::ApplicationShortcut);
        }
        // The entry is looked up by name at the moment of the click, so the handler bound at that
        // time runs, even if it was set after the menu was built. An entry without a handler does
        // nothing.
        connect(action, &QAction::triggered, this, [this, name] {
          const MenuEntry* e = window_.menu.find(name);
          if (e && e->handler) runHandler(e->handler);
        });
        actions_[name] = action;
        break;
      }
    }
  }
  // syncMenu rebuilds when the number of entries differs from this; changed captions and states
  // are copied without a rebuild.
  builtEntryCount_ = window_.menu.entries().size();
}

// Only creates and places the widgets; their texts and colours come from syncFromState, which
// finds the labels by the names stored in labels_. The widgets are children of client, so Qt
// deletes them with it.
void TFMainView::buildPanel() {
  auto* client = new QWidget(this);
  client->setFixedSize(TFMain::kClientWidth, TFMain::kClientHeight);
  setCentralWidget(client);

  const int rowCount = static_cast<int>(window_.rows().size());
  auto* frame = new QFrame(client);
  frame->setFrameShape(QFrame::Box);
  frame->setLineWidth(2);
  // With ten rows the height is 84 - 40 + 340 + 10 = 394, so the frame ends at 434, 8 pixels above
  // the strip. An eleventh row would run into the strip.
  frame->setGeometry(kPanelLeft, kPanelTop, kPanelWidth,
                     kRowTop - kPanelTop + rowCount * kRowHeight + 10);

  auto* header = new QLabel(client);
  header->setAlignment(Qt::AlignCenter);
  header->setGeometry(kPanelLeft + 2, kPanelTop + 2, kPanelWidth - 4, kHeaderHeight);
  labels_["LInfoHeader"] = header;

  auto* version = new QLabel(client);
  version->setAlignment(Qt::AlignCenter);
  // The right edge is at 984, in line with the panel, and the bottom at 32, above the panel's top
  // at 40.
  version->setGeometry(TFMain::kClientWidth - kPanelLeft - 130, 6, 130, 26);
  labels_["LSVersion"] = version;

  int index = 0;
  for (const TFMain::PanelRow& row : window_.rows()) {
    const int y = kRowTop + index * kRowHeight;
    auto* caption = new QLabel(client);
    caption->setGeometry(kCaptionLeft, y, kCaptionWidth, kRowHeight - 6);
    labels_[row.captionControl] = caption;
    auto* colon = new QLabel(QStringLiteral(":"), client);
    colon->setGeometry(kColonLeft, y, 16, kRowHeight - 6);
    // Fixed width: a long text is cut at the panel's edge instead of widening the window; the file
    // row shows as much of the path as the row holds.
    QLabel* value = index == 0 ? new PathLabel(client) : new QLabel(client);
    value->setGeometry(kValueLeft, y, kValueWidth, kRowHeight - 6);
    // Without this QLabel guesses the format, and a file name that looks like markup would be
    // rendered instead of shown as it is.
    value->setTextFormat(Qt::PlainText);
    labels_[kValueNames[index]] = value;
    ++index;
  }

  strip_ = new MemMapStripWidget(window_.memMapStrip, [this] {
    const MenuEntry* entry = window_.menu.find("MI_MemMap");
    if (entry && entry->handler) runHandler(entry->handler);
  }, client);
  strip_->setGeometry(kPanelLeft, kStripTop, kPanelWidth, kStripHeight);
}

void TFMainView::syncLabel(QLabel* label, const PanelLabel& state) {
  // syncFromState uses operator[] on labels_, which yields a null pointer for a name that
  // buildPanel did not register.
  if (!label) return;
  if (auto* path = dynamic_cast<PathLabel*>(label)) {
    path->setFullText(toQString(state.tooltip.empty() ? state.text : state.tooltip));
  } else {
    label->setText(toQString(state.text));
    label->setToolTip(toQString(state.tooltip));
  }
  // Starts from the window's palette and not the label's own, so a colour set by an earlier sync
  // disappears once the state is back to default.
  QPalette pal = palette();
  pal.setColor(QPalette::WindowText, toQColor(state.font, palette().color(QPalette::WindowText)));
  if (!state.background.isDefault) pal.setColor(QPalette::Window, toQColor(state.background, {}));
  label->setPalette(pal);
  label->setAutoFillBackground(!state.background.isDefault);
}

void TFMainView::syncMenu() {
  // The rebuild has to come first, since a new entry has no widget yet that the loop could update.
  if (window_.menu.entries().size() != builtEntryCount_) buildMenu();
  const MenuModel& model = window_.menu;
  for (const MenuEntry& entry : model.entries()) {
    const bool offered = model.offered(entry);
    if (auto it = menus_.find(entry.name); it != menus_.end()) {
      // A submenu is shown, hidden and named through the action that stands for it in its parent.
      QAction* a = it->second->menuAction();
      a->setText(menuText(entry.caption));
      a->setVisible(offered);
      a->setEnabled(entry.enabled);
    } else if (auto jt = actions_.find(entry.name); jt != actions_.end()) {
      // Separators are left without text, because some styles draw a separator's text as a section
      // heading.
      if (entry.kind == MenuKind::Item) jt->second->setText(menuText(entry.caption));
      jt->second->setVisible(offered);
      jt->second->setEnabled(entry.enabled);
    }
  }
}

void TFMainView::syncFromState() {
  // Qt's own texts (standard buttons, file dialogs) follow the program's language.
  setQtLanguage(CoVarStd::LANGUAGE != CoVarStd::ENGLISH);
  setWindowTitle(toQString(window_.caption));
  syncLabel(labels_["LInfoHeader"], window_.LInfoHeader);
  syncLabel(labels_["LSVersion"], window_.LSVersion);
  int index = 0;
  for (const TFMain::PanelRow& row : window_.rows()) {
    syncLabel(labels_[row.captionControl], *row.caption);
    syncLabel(labels_[kValueNames[index]], *row.value);
    ++index;
  }
  strip_->setToolTip(toQString(window_.memMapStrip.summary));
  // No data is passed here, only a request to repaint.
  strip_->update();
  syncMenu();
}

// A call that arrives during another handler is dropped, not queued. The sync comes after the
// handler, so widgets show the finished state even if it changed the menu itself.
void TFMainView::runHandler(const std::function<void()>& handler) {
  if (handlerRunning_) return;
  handlerRunning_ = true;
  handler();
  handlerRunning_ = false;
  syncFromState();
}

QAction* TFMainView::actionOf(const std::string& control) const {
  if (auto it = menus_.find(control); it != menus_.end()) return it->second->menuAction();
  auto it = actions_.find(control);
  return it == actions_.end() ? nullptr : it->second;
}

QMenu* TFMainView::menuOf(const std::string& control) const {
  auto it = menus_.find(control);
  return it == menus_.end() ? nullptr : it->second;
}

// Uses find and not operator[], so asking for an unknown name returns null and leaves no empty
// entry in the map.
QLabel* TFMainView::labelOf(const std::string& control) const {
  auto it = labels_.find(control);
  return it == labels_.end() ? nullptr : it->second;
}

// The query may set canClose to false; left alone, it lets the window close. It is called directly
// and not through runHandler, so the request is not dropped while a handler runs.
void TFMainView::closeEvent(QCloseEvent* event) {
  bool canClose = true;
  window_.FORMCLOSEQUERY(canClose);
  if (canClose) {
    event->accept();
  } else {
    window_.visible = true;  // the close was refused: the window stays
    event->ignore();
    syncFromState();
  }
}

void TFMainView::dragEnterEvent(QDragEnterEvent* event) {
  // If the enter event is not accepted, Qt delivers no drop for this drag.
  if (!firstLocalFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TFMainView::dropEvent(QDropEvent* event) {
  if (dropFiles(event->mimeData())) event->acceptProposedAction();
}

// Only the first local file is opened. The path is copied into the timer's closure because the
// mime data belongs to the drop and may be gone when the timer fires; with this as context, the
// call is cancelled if the view is destroyed first. True means that opening was scheduled, not
// that it succeeded.
bool TFMainView::dropFiles(const QMimeData* mime) {
  const QString path = firstLocalFile(mime);
  if (path.isEmpty()) return false;
  const std::string file = toStdString(path);
  // Opened after the drop has finished, so that the source application is not kept waiting on a
  // load or a message box.
  QTimer::singleShot(0, this, [this, file] { runHandler([this, file] { window_.openDroppedFile(file); }); });
  return true;
}

}  // namespace vardo
