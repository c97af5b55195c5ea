// SPDX-License-Identifier: GPL-3.0-or-later
// vardo-gui-bench IMAGE PROCESSOR PORT: the desktop program's programming dialog driven as a person
// drives it, on Qt's offscreen platform: the image opened, "Programmieren" chosen from the menu,
// "Daten prüfen" ticked and "Programmieren starten" pressed. Prints the time the run took (wall
// and the process's CPU time), the waits the run itself prescribes, and its result line. For
// bench/gui.sh, which runs it against vardo-sim --pace.
#include "app/AppWindows.h"
#include "app/QtAppViews.h"
#include "formats/RWFiles.h"
#include "settings/CoTypVar.h"
#include "settings/ProgramFolder.h"
#include "ui/Clock.h"
#include "ui/qt/QtUi.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The real clock, counting the waits the program prescribes (every pause goes through it).
class CountingClock : public vardo::SteadyClock {
 public:
  void sleepMs(int64_t ms) override {
    if (ms > 0) slept += ms;
    SteadyClock::sleepMs(ms);
  }
  int64_t slept = 0;
};

double cpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

template <class W>
W* findByText(QWidget* parent, const QString& text) {
  for (W* w : parent->findChildren<W*>()) {
    if (w->text() == text) return w;
  }
  return nullptr;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: vardo-gui-bench IMAGE PROCESSOR PORT\n");
    return 2;
  }
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const std::string image = std::filesystem::absolute(argv[1]).string();
  const int processor = std::atoi(argv[2]);
  const std::string port = argv[3];

  // A program folder of its own, with COM1 on the simulator's port.
  std::string folder = (std::filesystem::temp_directory_path() / "vardo-gui-bench-XXXXXX").string();
  if (!mkdtemp(folder.data())) return 1;
  vardo::setProgramFolder(folder);
  std::ofstream(folder + "/ComPortsW.TXT") << "COM1=" << port << "\n";
  std::filesystem::current_path(folder);

  QApplication app(argc, argv);
  CountingClock clock;
  vardo::setClock(&clock);
  vardo::QtUi qtUi;
  vardo::AppWindows windows;
  vardo::CoTypVar::AKTPORT = 1;
  windows.FMain->openStartFile(image);
  vardo::CoTypVar::FILEFORMAT = vardo::RWFiles::INTSTHEX;
  vardo::AppViews views(windows, qtUi);
  views.FMain->show();
  views.activateMainWindow();
  vardo::CoTypVar::PROZTYP = processor;

  double runMs = -1, runCpuMs = 0;
  int64_t waitsMs = 0;
  std::string result;
  QTimer::singleShot(0, [&] {
    QWidget* dialog = qtUi.viewOf(windows.avr->ProgAvr)->widget();
    auto* verify = findByText<QCheckBox>(dialog, QString::fromUtf8("Daten prüfen"));
    auto* start = findByText<QPushButton>(dialog, QStringLiteral("Programmieren starten"));
    auto* exit = findByText<QPushButton>(dialog, QStringLiteral("Beenden"));
    if (!verify || !start || !exit) {
      std::fprintf(stderr, "vardo-gui-bench: the programming dialog's controls were not found\n");
      QApplication::exit(1);
      return;
    }
    verify->setChecked(true);
    const auto t0 = std::chrono::steady_clock::now();
    const double cpu0 = cpuMs();
    const int64_t slept0 = clock.slept;
    start->click();
    runMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    runCpuMs = cpuMs() - cpu0;
    waitsMs = clock.slept - slept0;
    result = windows.avr->ProgAvr.LInfo.caption;
    exit->click();
  });
  views.FMain->actionOf("Programmieren2")->trigger();

  std::printf("gui: run %.0f ms, cpu %.0f ms, prescribed waits %lld ms, result: %s\n", runMs, runCpuMs,
              static_cast<long long>(waitsMs), result.c_str());
  std::error_code ec;
  std::filesystem::current_path("/", ec);
  std::filesystem::remove_all(folder, ec);
  vardo::setClock(nullptr);
  return windows.avr->ProgAvr.LASTRUNOK ? 0 : 1;
}
