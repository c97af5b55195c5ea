// SPDX-License-Identifier: GPL-3.0-or-later
// The production window through its Qt view (offscreen), its bays real vardo-cli board loops
// on simulated programmers (vardo-sim on pseudo-terminals, paced): the tiles follow each bay,
// stop and cancel end the run, and the record is the one vardo-cli gang writes.
#include "app/QtTestApp.h"
#include "cli/CliProcess.h"

#include "production/ProductionChoices.h"
#include "production/TFProduction.h"
#include "production/TFProductionView.h"
#include "settings/ProgramFolder.h"

#include <QCoreApplication>
#include <QLabel>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <set>

namespace vardo::test {
namespace {

using ::testing::HasSubstr;
using Json = nlohmann::json;

// 300 pattern bytes with an information block naming ATMEGA 8 and the serial-number marker at
// 200, as Intel HEX.
std::string boardImage() {
  std::string s = imageWithBlock(300, 64, 7, 9, 20, "BOARD");
  s.replace(200, 4, "\xA5\x55\xAA\x01");
  return intelHex(s);
}

std::vector<Json> linesOf(const std::string& text) {
  std::vector<Json> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) out.push_back(Json::parse(line));
  }
  return out;
}

class ProductionViewTest : public ::testing::Test {
 protected:
  ProductionViewTest() {
    setUi(&ui);
    setProgramFolder(dir.file("folder"));
    fs::create_directories(dir.file("folder"));
    dir.write("board.hex", boardImage());
    window.cliProgram = VARDO_CLI;
    window.SETLANGUAGE(2);
    window.FORMSHOW();
    window.EImage = dir.file("board.hex");
    window.EIMAGECHANGE();
  }
  ~ProductionViewTest() override {
    view.hide();
    setProgramFolder("");
    setUi(nullptr);
  }

  void choosePorts(const std::vector<std::pair<std::string, std::string>>& ports) {
    for (const auto& [port, station] : ports) {
      window.EAddPort = port + (station.empty() ? "" : ":" + station);
      window.BTNADDPORTCLICK();
    }
    view.syncFromState();
  }

  void start() {
    view.show();
    window.BTNSTARTCLICK();
    view.syncFromState();
  }

  // Lets the view's timer pump the window until `done` holds (up to 60 s); `seen` gathers every
  // text each tile showed on the way.
  bool runUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 3000; ++i) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      for (size_t b = 0; b < view.tiles().size(); ++b) {
        seen[b].insert(view.tiles()[b]->state()->text().toStdString());
      }
      if (done()) return true;
    }
    return false;
  }
  bool allEnded() { return !window.running(); }
  const TFProduction::Tile& tile(size_t b) const { return window.tiles.at(b); }
  bool anySeen(size_t b, const std::string& text) const {
    const auto it = seen.find(b);
    if (it == seen.end()) return false;
    for (const std::string& s : it->second) {
      if (s.find(text) != std::string::npos) return true;
    }
    return false;
  }

  QApplication& app = qtTestApp();  // before any widget
  TempDir dir;
  ScriptedUi ui;
  TFProduction window;
  TFProductionView view{window};
  std::map<size_t, std::set<std::string>> seen;
};

// Four bays: a good board, a faulty board, a programmer that stops answering in the middle of
// its board, and a port whose programmer never answers. A failing bay does not stop the others;
// "stop after the boards in hand" ends the bay that waits for its programmer.
TEST_F(ProductionViewTest, TilesFollowGoodFailedLostAndAbsentProgrammers) {
  SimProcess good(dir.file("a"), {"--processor", "20", "--pace"});
  SimProcess faulty(dir.file("b"), {"--processor", "20", "--faulty-board", "1"});
  SimProcess lost(dir.file("c"), {"--processor", "20", "--pace"});
  SimProcess absent(dir.file("d"), {"--processor", "20"});
  absent.send(SIGSTOP);
  choosePorts({{good.link, "7"}, {faulty.link, "7"}, {lost.link, "8"}, {absent.link, ""}});
  start();
  ASSERT_EQ(view.tiles().size(), 4U);
  EXPECT_EQ(tile(0).title, good.link + "  #7");
  // The programmer of bay 3 hangs once its board is being programmed.
  ASSERT_TRUE(runUntil([&] { return window.tiles[2].percent >= 0; })) << tile(2).state;
  lost.send(SIGSTOP);
  const auto& bays = window.supervisor()->bays();
  ASSERT_TRUE(runUntil([&] {
    return bays[0].last && bays[1].last && !bays[0].inHand && !bays[1].inHand && bays[3].reaped &&
           tile(2).state == "programmer lost";
  })) << tile(0).state << " | " << tile(1).state << " | " << tile(2).state << " | " << tile(3).state;

  EXPECT_TRUE(anySeen(0, "▶ programming"));
  EXPECT_EQ(tile(0).look, TFProduction::Look::Passed);
  EXPECT_THAT(tile(0).symbol + " " + tile(0).state, HasSubstr("✔ PASSED 07000"));
  EXPECT_EQ(tile(0).counts, "passed 1   failed 0");
  EXPECT_EQ(tile(1).look, TFProduction::Look::Failed);
  EXPECT_THAT(tile(1).symbol + " " + tile(1).state, HasSubstr("✖ FAILED 07000"));
  EXPECT_THAT(tile(1).detail, HasSubstr("take the board off"));  // after the cause
  EXPECT_EQ(tile(1).counts, "passed 0   failed 1");
  EXPECT_EQ(tile(2).look, TFProduction::Look::Attention);
  EXPECT_EQ(tile(2).symbol, "⚠");
  EXPECT_EQ(tile(3).look, TFProduction::Look::Failed);
  EXPECT_THAT(tile(3).detail, HasSubstr("No connection to the programmer"));
  view.tick();  // the tiles are drawn at the view's next tick
  EXPECT_EQ(view.tiles()[0]->state()->text().toStdString(), tile(0).symbol + " " + tile(0).state);
  EXPECT_GE(view.tiles()[0]->state()->font().pixelSize(), 40);
  EXPECT_THAT(window.LStation, HasSubstr("store: program folder"));

  window.BTNSTOPCLICK();
  EXPECT_THAT(window.LStatus, HasSubstr("stopping after the boards in hand"));
  ASSERT_TRUE(runUntil([&] { return allEnded(); }));
  lost.send(SIGCONT);
  EXPECT_THAT(window.LStatus, HasSubstr("ended: boards 3, passed 1, failed 2"));
  EXPECT_THAT(window.LStation, HasSubstr("yield 33 % (1 of 3)"));
  EXPECT_TRUE(window.startEnabled);
  EXPECT_EQ(ui.texts(), std::vector<std::string>{});
}

// Cancel and closing ask first; "no" changes nothing, "yes" cancels the boards in hand.
TEST_F(ProductionViewTest, CancelAndCloseAskFirstThenCancelTheBoardsInHand) {
  SimProcess a(dir.file("a"), {"--processor", "20", "--pace"});
  SimProcess b(dir.file("b"), {"--processor", "20", "--pace"});
  choosePorts({{a.link, ""}, {b.link, ""}});
  window.ERecord = "record.jsonl";
  start();
  ASSERT_TRUE(runUntil([&] { return window.tiles[0].percent >= 0 && window.tiles[1].percent >= 0; }));
  ui.answers = {Button::No};
  view.close();  // the close box: asked, refused
  EXPECT_TRUE(window.running());
  EXPECT_TRUE(view.isVisible());
  ui.answers = {Button::No};
  window.BTNCANCELCLICK();
  EXPECT_TRUE(window.running());
  ASSERT_EQ(ui.messages.size(), 2U);
  EXPECT_EQ(ui.messages[1].defaultButton, Button::No);
  EXPECT_THAT(ui.messages[1].text, HasSubstr("Cancel the boards in hand now?"));
  ui.answers = {Button::Yes};
  window.BTNCANCELCLICK();
  ASSERT_TRUE(runUntil([&] { return allEnded(); }));
  size_t cancelled = 0;
  for (const Json& line : linesOf(dir.read("folder/record.jsonl"))) {
    if (line.value("result", "") == "cancelled") ++cancelled;
  }
  EXPECT_EQ(cancelled, 2U);
  EXPECT_EQ(window.tiles[0].counts, "passed 0   failed 1");
}

// The window refuses to start what vardo-cli would refuse, before any bay starts.
TEST_F(ProductionViewTest, RefusesAnImageThatIsNotTheReleasedOneAndBadPorts) {
  SimProcess a(dir.file("a"), {"--processor", "20"});
  const struct {
    std::function<void()> choose;
    std::string text;
  } cases[] = {
      {[&] { window.EExpect = std::string(64, '0'); choosePorts({{a.link, ""}}); }, "The image file is not the released one"},
      {[&] { window.EExpect = "12ab"; choosePorts({{a.link, ""}}); }, "64 hexadecimal digits"},
      {[&] { choosePorts({}); }, "Choose the programmers' ports."},
      {[&] { choosePorts({{a.link, ""}, {dir.file("a/../a/link"), ""}}); }, "name the same device"},
      {[&] { choosePorts({{dir.file("nowhere"), ""}}); }, "No such device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    window.ports.clear();
    window.EExpect.clear();
    c.choose();
    ui.messages.clear();
    window.BTNSTARTCLICK();
    EXPECT_FALSE(window.running());
    ASSERT_EQ(ui.messages.size(), 1U);
    EXPECT_THAT(ui.messages[0].text, HasSubstr(c.text));
  }
}

// One board on each of two bays from the window, then the same from vardo-cli gang with the
// same choices on a program folder of its own: the same record lines, field by field, but for
// the time, the board's id and the seconds. The choices come back at the next start.
TEST_F(ProductionViewTest, TheRecordIsTheOneTheCommandLineWrites) {
  const std::string image = dir.file("board.hex");
  auto run = [&](bool fromWindow) {
    SimProcess a(dir.file("a"), {"--processor", "20"});
    SimProcess b(dir.file("b"), {"--processor", "20"});
    if (fromWindow) {
      choosePorts({{a.link, "7"}, {b.link, "12"}});
      window.ERecord = "record.jsonl";
      window.EOperator = "ann";
      window.EExpect = window.LShaValue;
      window.boardsPerBay = 1;
      start();
      EXPECT_TRUE(runUntil([&] { return allEnded(); }));
      return dir.read("folder/record.jsonl");
    }
    Station station(dir.file("station"));
    const CliResult r = station.run({"gang", image, "--port", a.link + ":7", "--port", b.link + ":12", "--record",
                                     station.file("record.jsonl"), "--operator", "ann", "--expect-sha256",
                                     window.LShaValue, "--repeat", "1", "--lang", "en"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return station.read("record.jsonl");
  };
  auto comparable = [](const std::string& record) {
    std::vector<Json> lines = linesOf(record);
    // Which of the two bays reserves the first number is a race: the numbers go to the set.
    std::set<std::string> numbers;
    for (Json& line : lines) {
      if (line.contains("entry")) numbers.insert(line["serial"].get<std::string>().substr(2));
      for (const char* varies : {"time", "board", "seconds", "serial", "programmed_sha256"}) line.erase(varies);
    }
    // The bays write side by side: in the order of their ports.
    std::stable_sort(lines.begin(), lines.end(), [](const Json& x, const Json& y) {
      return x.value("port", "") + x.value("entry", "") < y.value("port", "") + y.value("entry", "");
    });
    return std::make_pair(lines, numbers);
  };
  const auto fromWindow = comparable(run(true));
  EXPECT_THAT(window.tiles[0].state, HasSubstr("PASSED 07000"));
  const auto fromCli = comparable(run(false));
  ASSERT_EQ(fromWindow.first.size(), 4U);  // a started and a result line per board
  EXPECT_EQ(fromWindow.first, fromCli.first);
  EXPECT_EQ(fromWindow.second, fromCli.second);
  EXPECT_EQ(fromWindow.second.size(), 2U);

  TFProduction next;
  next.FORMSHOW();
  EXPECT_EQ(next.EImage, image);
  EXPECT_EQ(next.EOperator, "ann");
  EXPECT_EQ(next.ERecord, "record.jsonl");
  ASSERT_GE(next.ports.size(), 2U);
  EXPECT_TRUE(next.ports[0].checked);
  EXPECT_EQ(next.ports[1].station, "12");
}

}  // namespace
}  // namespace vardo::test
