#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "settings/SettingsFixture.h"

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
  BLSERNR = 100;
  APPENDHISTORYFILE();
  BLSERNR = -1;
  APPENDHISTORYFILE();
  EXPECT_EQ(dir.read(HISTORYFILENAME),
            "Prog-Datum/Zeit : 05.03.2024/09:05:07  Datei : C:\\Images\\a.hex  SerNr : 100\r\n"
            "Prog-Datum/Zeit : 05.03.2024/09:05:07  Datei : C:\\Images\\a.hex  SerNr : -1\r\n");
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
  APPENDHISTORYFILE();
  APPENDLOGFILE("x", 1);
  APPENDHISTORYFILE();
  EXPECT_TRUE(std::filesystem::is_directory(dir.file(HISTORYFILENAME)));
  ASSERT_EQ(scriptedUi.messages.size(), 1u);  // told once per run
  EXPECT_NE(scriptedUi.messages[0].text.find(folder()), std::string::npos);
}

TEST_F(JournalsTest, AReadOnlyJournalIsLeftAsItIs) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write read-only files";
  dir.write(LOGFILENAME, "keep\r\n");
  std::filesystem::permissions(dir.file(LOGFILENAME), std::filesystem::perms::owner_read);
  APPENDLOGFILE("x", 1);
  EXPECT_EQ(dir.read(LOGFILENAME), "keep\r\n");
  EXPECT_EQ(scriptedUi.messages.size(), 1u);
}

}  // namespace
}  // namespace vardo::test

namespace vardo::test {
namespace {

// A FIFO in the place of a file would block a plain open until someone reads it.
TEST_F(JournalsTest, FifosInThePlaceOfTheFilesNeverBlock) {
  for (const char* name : {HISTORYFILENAME, LOGFILENAME, PROZFILEASSNAME, DEFAULTFILENAME})
    ASSERT_EQ(::mkfifo(dir.file(name).c_str(), 0666), 0);
  APPENDHISTORYFILE();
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
