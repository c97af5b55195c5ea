// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/qt/QtUi.h"

#include "ui/qt/QtLanguage.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QSpacerItem>
#include <QMessageBox>
#include <QPointer>
#include <QStringDecoder>
#include <QWidget>

#include <algorithm>

namespace vardo {
namespace {

// Room for the icon and the buttons of a title bar.
constexpr int kTitleBarButtonsWidth = 120;

QMessageBox::Icon iconFor(MsgKind kind) {
  switch (kind) {
    case MsgKind::Error: return QMessageBox::Critical;
    case MsgKind::Information: return QMessageBox::Information;
    case MsgKind::Warning: return QMessageBox::Warning;
    case MsgKind::Confirmation: return QMessageBox::Question;
    case MsgKind::Plain: return QMessageBox::NoIcon;
  }
  return QMessageBox::NoIcon;
}

// The title for boxes whose caller gives none. Plain falls through to the program's display name.
QString defaultCaption(MsgKind kind) {
  const bool german = qtLanguageIsGerman();
  switch (kind) {
    case MsgKind::Error: return german ? QStringLiteral("Fehler") : QStringLiteral("Error");
    case MsgKind::Information: return QStringLiteral("Information");
    case MsgKind::Warning: return german ? QStringLiteral("Warnung") : QStringLiteral("Warning");
    case MsgKind::Confirmation: return german ? QStringLiteral("Frage") : QStringLiteral("Confirm");
    case MsgKind::Plain: break;
  }
  return QApplication::applicationDisplayName();
}

QMessageBox::StandardButton standardButton(Button button) {
  switch (button) {
    case Button::Ok: return QMessageBox::Ok;
    case Button::Cancel: return QMessageBox::Cancel;
    case Button::Yes: return QMessageBox::Yes;
    case Button::No: return QMessageBox::No;
    case Button::Save: return QMessageBox::Save;
    case Button::Discard: return QMessageBox::Discard;
  }
  return QMessageBox::NoButton;
}

QMessageBox::StandardButtons standardButtons(Buttons buttons) {
  switch (buttons) {
    case Buttons::Ok: return QMessageBox::Ok;
    case Buttons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case Buttons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case Buttons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case Buttons::SaveDiscardCancel: return QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel;
  }
  return QMessageBox::Ok;
}

// A message box is as wide as its text needs; a short text under a longer title would have the
// window manager cut the title. A spacer as wide as the title (as the window manager shows it,
// with the program's name, plus room for the title bar's buttons) keeps it whole.
void keepTitleWhole(QMessageBox& box) {
  // The grid is an internal detail of QMessageBox; with any other layout the box is left as it is.
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (!grid) return;
  QString title = box.windowTitle();
  const QString program = QGuiApplication::applicationDisplayName();
  // Estimates the title the window manager shows, "Error" becoming "Error — Program", without
  // adding a name that is already there.
  if (!program.isEmpty() && !title.contains(program)) title += QStringLiteral(" \u2014 ") + program;
  QFont font = QApplication::font("QMdiSubWindowTitleBar");
  font.setBold(true);
  int width = QFontMetrics(font).horizontalAdvance(title) + kTitleBarButtonsWidth;
  // At most four fifths of the screen: 1536 pixels where 1920 are available.
  if (const QScreen* screen = box.screen()) width = std::min(width, screen->availableGeometry().width() * 4 / 5);
  // A new last row across all columns, of height 0, so that it affects only the width.
  grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                grid->columnCount());
}

// Ends a local event loop when the watched widget is hidden (modal views that are no QDialog).
class HideWatcher : public QObject {
 public:
  // The watcher is a child of the widget and dies with it. The loop is held by reference and must
  // outlive the watcher.
  HideWatcher(QWidget* widget, QEventLoop& loop) : QObject(widget), loop_(loop) {
    widget->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The hide event is only observed and still reaches the widget.
    if (event->type() == QEvent::Hide) loop_.quit();
    return QObject::eventFilter(watched, event);
  }

 private:
  QEventLoop& loop_;
};

}  // namespace

// Construction installs this object as the Ui in use. The destructor uninstalls it only if it is
// still the current one, so a Ui installed later stays.
QtUi::QtUi() { setUi(this); }
QtUi::~QtUi() {
  // The override cursor belongs to the application and would outlast this object.
  if (busy_) QApplication::restoreOverrideCursor();
  if (&ui() == this) setUi(nullptr);
}

// Keyed by the window's address, with neither side owned: unregister before the window or its view
// is destroyed. Registering a window again replaces its view.
void QtUi::registerView(Window& window, WindowView& view) { views_[&window] = &view; }
void QtUi::unregisterView(Window& window) { views_.erase(&window); }

WindowView* QtUi::viewOf(const Window& window) const {
  auto it = views_.find(&window);
  return it == views_.end() ? nullptr : it->second;
}

// A box opened from a modal dialog gets that dialog as parent, so that it appears above it and not
// behind it.
QWidget* QtUi::dialogParent() const {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return mainWidget_;
}

Button QtUi::messageBox(MsgKind kind, const std::string& text, Buttons buttons,
                        const std::string& caption) {
  return runMessageBox(kind, text, buttons, caption, std::nullopt);
}

Button QtUi::question(MsgKind kind, const std::string& text, Buttons buttons,
                      Button defaultButton) {
  return runMessageBox(kind, text, buttons, {}, defaultButton);
}

Button QtUi::runMessageBox(MsgKind kind, const std::string& text, Buttons buttons,
                           const std::string& caption, std::optional<Button> defaultButton) {
  // The hourglass never stands over a question.
  const bool wasBusy = busy_;
  if (wasBusy) setBusyCursor(false);
  QMessageBox box(iconFor(kind), caption.empty() ? defaultCaption(kind) : toQString(caption),
                  toQString(text), standardButtons(buttons), dialogParent());
  if (defaultButton) box.setDefaultButton(standardButton(*defaultButton));
  keepTitleWhole(box);
  // exec() runs its own event loop, so other handlers can run before it returns.
  const int pressed = box.exec();
  if (wasBusy) setBusyCursor(true);
  switch (pressed) {
    case QMessageBox::Ok: return Button::Ok;
    case QMessageBox::Cancel: return Button::Cancel;
    case QMessageBox::Yes: return Button::Yes;
    case QMessageBox::No: return Button::No;
    case QMessageBox::Save: return Button::Save;
    case QMessageBox::Discard: return Button::Discard;
    // A result that is no button of ours counts as closing the box without a choice.
    default: return cautiousButton(buttons);
  }
}

// A cancelled dialog and an empty selection both give nullopt, so callers have one case to handle.
std::optional<std::string> QtUi::runFileDialog(const FileDialogRequest& request, bool save) {
  QFileDialog dialog(dialogParent(), toQString(request.title), toQString(request.initialDir),
                     toQString(request.filter));
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // Saving must accept a name that does not exist yet; opening must not.
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  // The commands ask before an existing file is replaced (in the program's language and through the
  // Ui, so that every front end asks the same); the dialog does not ask a second time.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  dialog.setSizeGripEnabled(true);
  if (!request.selectedFilter.empty()) dialog.selectNameFilter(toQString(request.selectedFilter));
  if (!request.fileName.empty()) dialog.selectFile(toQString(request.fileName));
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  return toStdString(files.front());
}

std::optional<std::string> QtUi::openFileDialog(const FileDialogRequest& request) {
  return runFileDialog(request, false);
}

std::optional<std::string> QtUi::saveFileDialog(const FileDialogRequest& request) {
  return runFileDialog(request, true);
}

void QtUi::showWindow(Window& window, bool modal) {
  WindowView* view = viewOf(window);
  window.visible = true;
  if (!view) {
    // Without a view nobody could close a modal window, so it counts as closed at once and the
    // caller does not wait. A window that is not modal stays marked visible.
    if (modal) window.visible = false;
    return;
  }
  // Synced before showing, so that the first paint has no stale texts.
  view->syncFromState();
  QWidget* widget = view->widget();
  if (!modal) {
    widget->show();
    widget->raise();
    widget->activateWindow();
    return;
  }
  // Modal windows can nest, because each runs an event loop from which another may open. With two
  // open, closing the inner one lowers the depth to 1 and reports nothing; closing the outer one
  // reaches 0 and calls onModalWindowsClosed.
  ++modalDepth_;
  if (auto* dialog = qobject_cast<QDialog*>(widget)) {
    dialog->exec();
  } else {
    QEventLoop loop;
    // If the widget is destroyed during the loop, its child watcher goes too. The QPointer then
    // turns null and the delete below does nothing.
    QPointer<HideWatcher> watcher = new HideWatcher(widget, loop);
    widget->setWindowModality(Qt::ApplicationModal);
    widget->show();
    loop.exec();
    delete watcher.data();
  }
  --modalDepth_;
  window.visible = false;
  // Called last, when the window is already marked closed and the depth is back at 0, so the
  // handler may itself open a modal window.
  if (modalDepth_ == 0 && onModalWindowsClosed) onModalWindowsClosed();
}

void QtUi::hideWindow(Window& window) {
  window.visible = false;
  WindowView* view = viewOf(window);
  if (!view) return;
  QWidget* widget = view->widget();
  if (auto* dialog = qobject_cast<QDialog*>(widget)) {
    // done() ends a running exec() and hides a dialog that was only shown. It does not pass
    // through reject(), so TFFlashSaveView closes here although its reject() only requests a
    // cancel.
    dialog->done(QDialog::Accepted);
  } else {
    // close(), not hide(): the main window asks its close question and ends the program.
    widget->close();
  }
}

void QtUi::setBusyCursor(bool busy) {
  // Qt stacks override cursors. Ignoring repeats keeps one push to one restore; a second push
  // would leave the hourglass standing after the first restore.
  if (busy == busy_) return;
  busy_ = busy;
  if (busy) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

// Handlers run inside this call, on the caller's stack. This is how a cancel click reaches a task
// that is still in its loop.
void QtUi::processEvents() { QCoreApplication::processEvents(); }

void QtUi::progress(Window& window) {
  // Calls that come too soon after the last drawn step are dropped, not queued, so a last state
  // that must be seen needs refresh(). The first call passes because the timer is not yet valid.
  if (lastProgress_.isValid() && lastProgress_.elapsed() < kProgressFrameMs) return;
  refresh(window);
  processEvents();
  // Started after the drawing, so that time spent on it does not shorten the pause before the next
  // step.
  lastProgress_.start();
}

void QtUi::refresh(Window& window) {
  if (WindowView* view = viewOf(window)) view->syncFromState();
}

QString toQString(const std::string& text) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // The decoder converts only when its result is assigned to a QString. The named type matters:
  // with auto, hasError() would be asked before anything was decoded.
  QString result = decoder(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
  // Text that is not valid UTF-8 is read again as Latin-1, one character per byte: a lone byte FC
  // becomes "ü" instead of a replacement mark.
  if (decoder.hasError()) return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
  return result;
}

// The way back is UTF-8 in every case, so text that came in as Latin-1 leaves with other bytes: FC
// returns as C3 BC.
std::string toStdString(const QString& text) { return text.toUtf8().toStdString(); }

QColor toQColor(const Colour& colour, const QColor& fallback) {
  // A default colour has r, g and b at 0; without this test it would come out as black instead of
  // the theme's colour.
  if (colour.isDefault) return fallback;
  return QColor(colour.r, colour.g, colour.b);
}

}  // namespace vardo
