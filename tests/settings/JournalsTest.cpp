// SPDX-License-Identifier: GPL-3.0-or-later
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "settings/SettingsFixture.h"
#include "support/SmallTmpfs.h"

namespace vardo::test {
namespace {

using namespace vardo::CoTypVar;

class JournalsTest : public SettingsTest {
 protected:
  void fixClock() {
    std::tm tm{};
    tm.tm_year = 2024 - 1900;
    tm.tm_mon = 2;
    tm.tm_mday = 5;
    tm.tm_hour = 9;
    tm.tm_min = 5;
    tm.tm_sec = 7;
    setDateTimeFormats(germanDateTimeFormats());
    setDateTimeNow(tm);
  }
};

TEST_F(JournalsTest, HistoryLinesAreAppended) {
  fixClock();
  AKTFILENAME = "C:\\Images\\a.hex";
  APPENDHISTORYFILE(100);
  APPENDHISTORYFILE(-1);
  APPENDHISTORYFILE(std::nullopt);  // a chip without a serial-number area
  EXPECT_EQ(dir.read(HISTORYFILENAME),
            "Prog-Datum/Zeit : 05.03.2024/09:05:07  Datei : C:\\Images\\a.hex  SerNr : 100\r\n"
            "Prog-Datum/Zeit : 05.03.2024/09:05:07  Datei : C:\\Images\\a.hex  SerNr : -1\r\n"
            "Prog-Datum/Zeit : 05.03.2024/09:05:07  Datei : C:\\Images\\a.hex\r\n");
}

TEST_F(JournalsTest, LogLinesCarryTheNumberUnlessItIsTheLargest) {
  dir.write(LOGFILENAME, "old\r\n");
  APPENDLOGFILE("SendVardo Ende", 0);
  APPENDLOGFILE("Prüfsumme Ist  : ", -5);
  APPENDLOGFILE("SendVardo :  ", 2147483646);
  APPENDLOGFILE("TestFlashError", LOGNODATA);
  EXPECT_EQ(dir.read(LOGFILENAME),
            "old\r\nSendVardo Ende  0\r\nPrüfsumme Ist  :   -5\r\nSendVardo :    2147483646\r\n"
            "TestFlashError\r\n");
  EXPECT_TRUE(scriptedUi.messages.empty());
}

TEST_F(JournalsTest, AJournalThatIsAFolderNeverFailsTheCaller) {
  std::filesystem::create_directory(dir.file(HISTORYFILENAME));
  std::filesystem::create_directory(dir.file(LOGFILENAME));
  APPENDHISTORYFILE(1);
  APPENDLOGFILE("x", 1);
  APPENDHISTORYFILE(1);
  EXPECT_TRUE(std::filesystem::is_directory(dir.file(HISTORYFILENAME)));
  ASSERT_EQ(scriptedUi.messages.size(), 1u);  // told once per run
  EXPECT_NE(scriptedUi.messages[0].text.find(folder()), std::string::npos);
}

TEST_F(JournalsTest, AReadOnlyJournalIsLeftAsItIs) {
  dir.write(LOGFILENAME, "keep\r\n");
  std::filesystem::permissions(dir.file(LOGFILENAME), std::filesystem::perms::owner_read);
  // Root may write read-only files: the check runs as an unprivileged user.
  EXPECT_EQ(runUnprivileged(dir.path(), [&] {
              APPENDLOGFILE("x", 1);
              EXPECT_EQ(scriptedUi.messages.size(), 1u);
            }),
            0);
  EXPECT_EQ(dir.read(LOGFILENAME), "keep\r\n");
}

TEST_F(JournalsTest, EveryLineAFullDiskSwallowsIsShownToTheUser) {
  dir.write(LOGFILENAME, std::string(1000, 'x'));
  EXPECT_EQ(runInChild([&] {
              limitFileSize(1000);
              APPENDLOGFILE("SendVardo :  ", 3);
              APPENDLOGFILE("SendVardo Ende", 0);
              ASSERT_EQ(scriptedUi.messages.size(), 2u);
              EXPECT_NE(scriptedUi.messages[0].text.find(dir.file(LOGFILENAME) + " angehaengt werden: SendVardo :    3"),
                        std::string::npos);
              EXPECT_NE(scriptedUi.messages[1].text.find("SendVardo Ende  0"), std::string::npos);
            }),
            0);
  EXPECT_EQ(dir.read(LOGFILENAME), std::string(1000, 'x'));
}

// A line that only partly fits (the size limit falls inside it) leaves nothing of itself: the
// next line starts on a line of its own.
TEST_F(JournalsTest, ALineCutShortIsTakenBackWhole) {
  dir.write(LOGFILENAME, std::string(990, 'x'));
  EXPECT_EQ(runInChild([&] {
              limitFileSize(1000);
              APPENDLOGFILE("SendVardo :  ", 3);  // 18 bytes: 10 of them fit
              APPENDLOGFILE("ab", LOGNODATA);     // 4 bytes: all fit
              ASSERT_EQ(scriptedUi.messages.size(), 1u);
              EXPECT_NE(scriptedUi.messages[0].text.find("SendVardo :    3"), std::string::npos);
            }),
            0);
  EXPECT_EQ(dir.read(LOGFILENAME), std::string(990, 'x') + "ab\r\n");
}

// The same on a file system that is full: the history line that found no room is taken back and
// shown, the one after it stands whole on its own line.
TEST_F(JournalsTest, AFullFileSystemTakesBackTheLineThatDidNotFit) {
  SmallTmpfs tmpfs;
  if (!tmpfs.mounted()) GTEST_SKIP() << tmpfs.why();
  setProgramFolder(tmpfs.path());
  fixClock();
  AKTFILENAME = "/w/fw.hex";
  const std::string head(4096 - 60, 'x');  // the file's page keeps 60 bytes of room
  {
    std::FILE* f = std::fopen(tmpfs.file(HISTORYFILENAME).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(head.data(), 1, head.size(), f);
    std::fclose(f);
  }
  tmpfs.fill();
  APPENDHISTORYFILE(100);  // 71 bytes: 60 of them fit
  AKTFILENAME = "/a";
  APPENDHISTORYFILE(std::nullopt);  // 51 bytes: all fit
  ASSERT_EQ(scriptedUi.messages.size(), 1u);
  EXPECT_NE(scriptedUi.messages[0].text.find("/w/fw.hex  SerNr : 100"), std::string::npos);
  std::FILE* f = std::fopen(tmpfs.file(HISTORYFILENAME).c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::string bytes(8192, '\0');
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
  std::fclose(f);
  EXPECT_EQ(bytes, head + "Prog-Datum/Zeit : 05.03.2024/09:05:07  Datei : /a\r\n");
}

}  // namespace
}  // namespace vardo::test

namespace vardo::test {
namespace {

// A FIFO in the place of a file would block a plain open until someone reads it.
TEST_F(JournalsTest, FifosInThePlaceOfTheFilesNeverBlock) {
  for (const char* name : {HISTORYFILENAME, LOGFILENAME, PROZFILEASSNAME, DEFAULTFILENAME})
    ASSERT_EQ(::mkfifo(dir.file(name).c_str(), 0666), 0);
  APPENDHISTORYFILE(1);
  APPENDLOGFILE("x", 1);
  AKTFILENAME = "/a.hex";
  SETPROZFILEASS();
  GETPROZFILEASS();
  LOADDEFAULTDATA();
  SAVEDEFAULTDATA();
  EXPECT_EQ(PROZTYP, 5);
  EXPECT_EQ(scriptedUi.messages.size(), 1u);
}

}  // namespace
}  // namespace vardo::test
