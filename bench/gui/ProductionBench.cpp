// SPDX-License-Identifier: GPL-3.0-or-later
// vardo-production-bench CLI IMAGE BOARDS LINK:SIMPID...: the desktop program's production window
// on Qt's offscreen platform, shown and drawn as at a station, with one bay per LINK; it plays
// the operator of each bay as bench/gang.sh does for vardo-cli gang: after a result the board is
// taken off the simulator SIMPID (SIGUSR2) unless it was the bay's last, and the empty cable gets
// the next one. Prints the boards and their results when every bay has ended. For
// bench/production.sh.
#include "production/TFProduction.h"
#include "production/TFProductionView.h"
#include "settings/CoVarStd.h"
#include "settings/ProgramFolder.h"

#include <QApplication>
#include <QTimer>

#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace {

// Refusals on stderr instead of a message box nobody would press.
class PrintingUi : public vardo::Ui {
 public:
  vardo::Button messageBox(vardo::MsgKind, const std::string& text, vardo::Buttons buttons, const std::string&) override {
    std::fprintf(stderr, "vardo-production-bench: %s\n", text.c_str());
    return vardo::cautiousButton(buttons);
  }
  std::optional<std::string> openFileDialog(const vardo::FileDialogRequest&) override { return std::nullopt; }
  std::optional<std::string> saveFileDialog(const vardo::FileDialogRequest&) override { return std::nullopt; }
  void showWindow(vardo::Window& window, bool modal) override { window.visible = !modal; }
  void hideWindow(vardo::Window& window) override { window.visible = false; }
  void setBusyCursor(bool) override {}
  void processEvents() override { QApplication::processEvents(); }
};

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: vardo-production-bench CLI IMAGE BOARDS LINK:SIMPID...\n");
    return 2;
  }
  QApplication app(argc, argv);
  PrintingUi ui;
  vardo::setUi(&ui);
  vardo::TFProduction window;
  window.SETLANGUAGE(vardo::CoVarStd::ENGLISH);
  window.cliProgram = argv[1];
  window.EImage = argv[2];
  window.EIMAGECHANGE();
  const int boards = std::atoi(argv[3]);
  window.boardsPerBay = boards;
  std::map<std::string, pid_t> sims;
  for (int i = 4; i < argc; ++i) {
    const std::string arg = argv[i];
    const size_t colon = arg.rfind(':');
    sims[arg.substr(0, colon)] = pid_t(std::atoi(arg.c_str() + colon + 1));
    window.EAddPort = arg.substr(0, colon);
    window.BTNADDPORTCLICK();
  }
  std::map<std::string, int> results;
  window.onBayEvent = [&](const vardo::production::Bay& bay, const std::string& event) {
    const pid_t sim = sims[bay.port];
    if (event == "result" && ++results[bay.port] < boards) ::kill(sim, SIGUSR2);  // taken off
    if (event == "waiting" && bay.activity == vardo::production::BayActivity::NextBoard) ::kill(sim, SIGUSR2);
  };
  vardo::TFProductionView view(window);
  view.resize(1920, 1080);
  view.show();
  window.BTNSTARTCLICK();
  if (!window.running()) return 1;
  view.syncFromState();
  QTimer done;
  done.setInterval(20);
  QObject::connect(&done, &QTimer::timeout, [&] {
    if (!window.running()) app.quit();
  });
  done.start();
  QApplication::exec();
  int64_t passed = 0, failed = 0;
  for (const auto& bay : window.supervisor()->bays()) {
    passed += bay.passed;
    failed += bay.failed;
  }
  auto seconds = [](int who) {
    rusage u{};
    ::getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
  };
  std::printf("boards %lld passed %lld failed %lld cpu window %.2f bays %.2f\n", static_cast<long long>(passed + failed),
              static_cast<long long>(passed), static_cast<long long>(failed), seconds(RUSAGE_SELF),
              seconds(RUSAGE_CHILDREN));
  return failed == 0 && passed == boards * int64_t(sims.size()) ? 0 : 1;
}
