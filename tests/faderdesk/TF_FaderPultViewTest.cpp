// SPDX-License-Identifier: GPL-3.0-or-later
// The fader desk's view under the offscreen platform: sliders show values with 255 at the top,
// a moved slider reaches the desk, the QTimers follow the desk's timers, and closing the dialog
// with its own close control runs the desk's closing steps.
#include "app/QtTestApp.h"

#include "ui/qt/QtUi.h"
#include "faderdesk/FaderMenuCommand.h"
#include "faderdesk/TF_FaderPultView.h"
#include "link/ComRt.h"
#include "link/D2XXUnit.h"
#include "link/MemoryBridge.h"
#include "link/SerialPort.h"
#include "protocol/progrout.h"
#include "settings/CoTypVar.h"
#include "settings/ProgramFolder.h"
#include "SimSerialPort.h"
#include "Simulator.h"
#include "support/ScriptedUi.h"

#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <gtest/gtest.h>

namespace vardo::test {
namespace {

// Runs the real Qt view against a desk whose serial link ends in the simulator. Moves travel from
// slider to desk position, and a send tick carries the values on to the programmer's DMX buffer.
// The model tells the view nothing in the first test, so syncFromState has to follow SETFADERPOS
// before sliders are read.
class FaderViewTest : public ::testing::Test {
 protected:
  FaderViewTest() {
    // Qt needs its application object before a test creates the first widget.
    qtTestApp();
    CoTypVar::resetState();
    ComRt::resetState();
    D2XXUnit::resetState();
    progrout::resetState();
    setProgramFolder(dir.path());
    CoTypVar::AKTPORT = 1;
    CoTypVar::BAUD = 115200;
    sim::installSimSerialPort(programmer, "COM1");
    ComRt::CREATECOM();
  }
  ~FaderViewTest() override {
    // This body runs before the members are destroyed, so the link is reset while the simulator
    // behind it still exists.
    ComRt::resetState();
    setSerialPortFactory(nullptr);
    setProgramFolder("");
    CoTypVar::resetState();
  }

  TempDir dir;
  MemoryBridge bridge;
  sim::Simulator programmer;
  TF_FaderPult desk;
};

TEST_F(FaderViewTest, SlidersShowTheValueWith255AtTheTopAndForwardMoves) {
  TF_FaderPultView view(desk);
  const auto sliders = view.findChildren<QSlider*>();
  ASSERT_EQ(sliders.size(), 24);
  desk.DMXARY[0] = 200;
  desk.DMXARY[23] = 0;
  desk.SETFADERPOS(0);
  view.syncFromState();
  EXPECT_EQ(sliders[0]->value(), 200);
  EXPECT_EQ(sliders[0]->orientation(), Qt::Vertical);
  EXPECT_EQ(sliders[0]->maximum(), 255);
  EXPECT_EQ(sliders[23]->value(), 0);
  // The view turns the scale round again: slider value 77 becomes position 178. The signal arrives
  // during setValue, so no event loop is needed.
  sliders[5]->setValue(77);
  EXPECT_EQ(desk.SbDmx[5], 255 - 77);
}

TEST_F(FaderViewTest, ClosingTheDialogRunsTheClosingStepsAndStopsTheSendTimer) {
  QtUi qtUi;
  TF_FaderPultView view(desk);
  qtUi.registerView(desk, view);
  bool sendTimerRan = false;
  // The menu command returns only after the dialog closes, so these steps are queued beforehand
  // and run inside its event loop.
  QTimer::singleShot(0, &view, [&] {
    QTimer* send = nullptr;
    for (QTimer* t : view.findChildren<QTimer*>()) {
      if (t->interval() == 50) send = t;
    }
    sendTimerRan = send && send->isActive();
    // Position 213 stands for value 42, and the direct tick sends it before the dialog closes.
    desk.setFaderPosition(0, 255 - 42);
    desk.DMXSENDTIMERTIMER();
    view.reject();  // the window's close control or Escape
  });
  FaderMenuFrame frame;
  MI_FADERPULTCLICK(desk, frame);
  qtUi.unregisterView(desk);
  EXPECT_TRUE(sendTimerRan);
  EXPECT_FALSE(desk.isOpen());
  // Closing switches the output off but leaves the sent values in the programmer's buffer.
  EXPECT_FALSE(programmer.dmx().output());
  EXPECT_EQ(programmer.dmx().channels()[0], 42);
  for (QTimer* t : view.findChildren<QTimer*>()) {
    if (t->interval() == 50) {
      EXPECT_FALSE(t->isActive());
    }
  }
  // 566 entries of 4 bytes each make 2264.
  EXPECT_EQ(dir.read(TF_FaderPult::kStdImage).size(), 2264u);
}

}  // namespace
}  // namespace vardo::test
