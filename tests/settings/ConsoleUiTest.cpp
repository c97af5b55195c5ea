// SPDX-License-Identifier: GPL-3.0-or-later
// vardo-cli's console Ui and its settings command. The console Ui is compiled into vardo-cli only,
// so its source is compiled here directly.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "../../tools/cli/ConsoleUi.cpp"
#include "support/ScriptedUi.h"

namespace vardo::cli {
namespace {

// Checks how the console Ui answers questions, which text it prints and how it takes its flags,
// then runs the built vardo-cli on a settings folder. The fixture gives the Ui a temporary stream,
// and printed() reads that stream back for comparison.
class ConsoleUiTest : public ::testing::Test {
 protected:
  // A tmpfile() stream is removed when it is closed, so TearDown leaves nothing behind.
  void SetUp() override { out = std::tmpfile(); }
  void TearDown() override { std::fclose(out); }
  std::string printed() {
    // Reads from the start of the stream, so the result holds everything printed so far in the
    // test.
    std::fflush(out);
    std::rewind(out);
    std::string s;
    for (int c; (c = std::fgetc(out)) != EOF;) s.push_back(static_cast<char>(c));
    return s;
  }
  std::FILE* out = nullptr;
};

TEST_F(ConsoleUiTest, QuestionsTakeTheFlagOrTheCautiousButton) {
  ConsoleUi quiet(out);
  EXPECT_EQ(quiet.messageBox(MsgKind::Confirmation, "Sind Sie sicher ?", Buttons::YesNo), Button::No);
  EXPECT_EQ(quiet.messageBox(MsgKind::Information, "x", Buttons::YesNoCancel), Button::Cancel);
  EXPECT_EQ(quiet.messageBox(MsgKind::Error, "Fehler", Buttons::Ok), Button::Ok);
  // The error raises both counters; the two questions count only as messages.
  EXPECT_EQ(quiet.errorsShown, 1);
  EXPECT_EQ(quiet.messagesShown, 3);
  EXPECT_EQ(printed(),
            "vardo-cli: question: Sind Sie sicher ? -> No\nvardo-cli: info: x -> Cancel\n"
            "vardo-cli: error: Fehler\n");

  ConsoleUi yes(out);
  std::vector<std::string> args{"--yes", "a", "--open=/x.hex", "b"};
  std::string error;
  // Recognised flags are taken out of the list and the other arguments keep their order.
  ASSERT_TRUE(yes.takeFlags(args, error));
  EXPECT_EQ(args, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(yes.messageBox(MsgKind::Confirmation, "q", Buttons::YesNo), Button::Yes);
  EXPECT_EQ(yes.messageBox(MsgKind::Confirmation, "q", Buttons::OkCancel), Button::Ok);
  EXPECT_EQ(yes.openFileDialog({}), "/x.hex");
  // Only --open was given, so the save dialog behaves as if cancelled.
  EXPECT_EQ(yes.saveFileDialog({}), std::nullopt);
}

TEST_F(ConsoleUiTest, BadFlagsAreRefused) {
  ConsoleUi ui(out);
  std::string error;
  std::vector<std::string> both{"--yes", "--no"};
  EXPECT_FALSE(ui.takeFlags(both, error));
  std::vector<std::string> empty{"--save="};
  EXPECT_FALSE(ui.takeFlags(empty, error));
  EXPECT_NE(error.find("--save="), std::string::npos);
}

TEST(SettingsCommand, PrintsTheValuesOfAFolder) {
  const std::string cli = VARDO_BINARY_DIR "/tools/cli/vardo-cli";
  if (!std::filesystem::exists(cli)) GTEST_SKIP() << "vardo-cli not built";
  test::TempDir dir;
  dir.write("DefaultW.dat", "3\r\n/x.hex\n7\r\n");
  const std::string out = dir.file("out.txt");
  ASSERT_EQ(std::system((cli + " settings " + dir.path() + " > " + out).c_str()), 0);
  const std::string text = dir.read("out.txt");
  EXPECT_EQ(text.substr(0, 34), "1=3\n2=/x.hex\n3=7\n4=5\n5=0\n6=0\n7=115");
  EXPECT_NE(text.find("\n41=" + dir.path() + "/\n"), std::string::npos);
  EXPECT_NE(text.find("\n97=00000000\n"), std::string::npos);
  // Nothing is created or changed by looking.
  EXPECT_EQ(dir.read("DefaultW.dat"), "3\r\n/x.hex\n7\r\n");
  test::TempDir empty;
  // A folder without a settings file makes the command fail, and the file is not created.
  EXPECT_NE(std::system((cli + " settings " + empty.path() + " 2>/dev/null").c_str()), 0);
  EXPECT_FALSE(std::filesystem::exists(empty.file("DefaultW.dat")));
}

}  // namespace
}  // namespace vardo::cli
