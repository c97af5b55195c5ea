// SPDX-License-Identifier: GPL-3.0-or-later
// The status panel and the menu states that REFRESHINFO computes from the shared state.
#include "MainWindowFixture.h"

#include <gmock/gmock.h>

namespace vardo::test {
namespace {

using ::testing::ElementsAre;

// Gives the refresh tests a known processor and port. Each test then changes the shared variables,
// calls REFRESHINFO and reads the labels and menu entries.
class RefreshTest : public MainWindowTest {
 protected:
  RefreshTest() {
    // The size limit and the expected numbers in BufferSizes rest on this processor; another type
    // would need new cases.
    CoTypVar::PROZTYP = CoTypVar::AT90S8515;  // 8192 bytes
    CoTypVar::AKTPORT = 1;
    MemRout::INITMEMROUT();
  }
};

// When both strings are equal the name is shown unshortened, and the test then expects an empty
// tooltip.
struct NameCase {
  std::string name;
  std::string shown;
};

class FileNameShortening : public RefreshTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(FileNameShortening, ShowsHeadAndTail) {
  CoTypVar::AKTFILENAME = GetParam().name;
  main.REFRESHINFO();
  EXPECT_EQ(main.FileName.text, GetParam().shown);
  // A shortened name carries the whole path as its tooltip.
  EXPECT_EQ(main.FileName.tooltip, GetParam().shown == GetParam().name ? "" : GetParam().name);
}

// Up to 30 bytes the name is shown as it is. From 31 on, the label holds the first 10 bytes, three
// dots and the last 31 bytes. The 40-byte name in the last case therefore has a tail starting at
// byte offset 9, the "r" of "user", which is also the last byte of the head.
INSTANTIATE_TEST_SUITE_P(
    Names, FileNameShortening,
    ::testing::Values(
        NameCase{"", ""},
        NameCase{"/home/user/firmware/abcde.hex", "/home/user/firmware/abcde.hex"},  // 29
        NameCase{"/home/user/firmware/abcdef.hex", "/home/user/firmware/abcdef.hex"},  // 30
        // 31: the tail is the whole name again.
        NameCase{"/home/user/firmware/abcdefg.hex",
                 "/home/user..." "/home/user/firmware/abcdefg.hex"},
        NameCase{"/home/user/projects/firmware/v2/main.hex",
                 "/home/user...r/projects/firmware/v2/main.hex"}));

TEST_F(RefreshTest, ShortenedNamesNeverSplitACharacter) {
  // Byte 10 and the first byte of the tail fall inside a two-byte character.
  CoTypVar::AKTFILENAME = "/home/abc\u00fc" + std::string(40, 'x') + "\u00e4" + std::string(30, 'y');
  // A plain cut would end the head after the first byte of the u umlaut and start the tail with
  // the second byte of the a umlaut. Both halves are dropped, which leaves 9 bytes of head and 30
  // of tail instead of 10 and 31.
  main.REFRESHINFO();
  EXPECT_EQ(main.FileName.text, "/home/abc..." + std::string(30, 'y'));
}

// The buffer's last address, the size text it gives, and whether the size warning replaces the
// status line.
struct SizeCase {
  int32_t memStop;
  std::string memSize;
  bool warning;
};

class BufferSizes : public RefreshTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(BufferSizes, CountFromAddressZeroAndCapAtTheProcessorSize) {
  // A start other than zero shows that the size is not stop minus start: with stop 9 the panel
  // says 10 bytes, counted from address 0, and not 5.
  MemRout::MEMSTARTADR = 5;
  MemRout::MEMSTOPADR = GetParam().memStop;
  // A marker text: a refresh without a warning has to leave the status line alone, not clear it.
  main.StatusMsg.text = "before";
  main.REFRESHINFO();
  EXPECT_EQ(main.ProzessorSize.text, "8192 Bytes");
  EXPECT_EQ(main.MemSize.text, GetParam().memSize);
  EXPECT_EQ(main.StatusMsg.text, GetParam().warning ? "Prozessor-Speicher zu klein !!!" : "before");
}

// The steps sit around the edges. With start 5, stop 8 still counts as empty and 9 gives 9 + 1 =
// 10. Stop 8189 gives 8190, but 8190 already shows the full 8192. The warning begins at 8193, one
// above the last quiet value 8192. The largest int32_t is there because adding 1 to it in 32 bits
// would overflow.
INSTANTIATE_TEST_SUITE_P(Sizes, BufferSizes,
                         ::testing::Values(SizeCase{0, "0 Bytes", false},
                                           SizeCase{8, "0 Bytes", false},
                                           SizeCase{9, "10 Bytes", false},
                                           SizeCase{100, "101 Bytes", false},
                                           SizeCase{8189, "8190 Bytes", false},
                                           SizeCase{8190, "8192 Bytes", false},
                                           SizeCase{8192, "8192 Bytes", false},
                                           SizeCase{8193, "8192 Bytes", true},
                                           SizeCase{2147483647, "8192 Bytes", true}));

TEST_F(RefreshTest, TheSizeWarningIsEnglishInEnglish) {
  CoVarStd::LANGUAGE = 2;
  // Above the 8192 bytes of the fixture's processor, so the warning is due.
  MemRout::MEMSTOPADR = 9000;
  main.REFRESHINFO();
  EXPECT_EQ(main.StatusMsg.text, "Memory of processor to small !!!");
}

struct FuseCase {
  int32_t proz;
  std::string shown;
};

class FuseSetting : public RefreshTest, public ::testing::WithParamInterface<FuseCase> {};

TEST_P(FuseSetting, ShowsTheThreeBytesForMegaAndTinyOnly) {
  // The fuse bytes are the same in each case, so the processor type alone decides between the
  // dashes and the values: 239 is EF, 217 is D9 and 255 is FF in hex.
  CoTypVar::PROZTYP = GetParam().proz;
  CoTypVar::FUSELOW = 239;
  CoTypVar::FUSEHIGH = 217;
  CoTypVar::FUSEEXT = 255;
  main.REFRESHINFO();
  EXPECT_EQ(main.FuseSetting.text, GetParam().shown);
}

// Types 20 and 60 are the ends of the range that shows fuses; 19 and 61 lie just outside it.
INSTANTIATE_TEST_SUITE_P(Types, FuseSetting,
                         ::testing::Values(FuseCase{19, "---"}, FuseCase{5, "---"},
                                           FuseCase{20, "Ext.: FF  / High: D9  / Low: EF"},
                                           FuseCase{60, "Ext.: FF  / High: D9  / Low: EF"},
                                           FuseCase{61, "---"}, FuseCase{240, "---"}));

// Values below 16 need a leading zero: 10 becomes 0A, 1 becomes 01 and 0 becomes 00.
TEST_F(RefreshTest, SmallFuseValuesKeepTwoDigits) {
  CoTypVar::PROZTYP = 20;
  CoTypVar::FUSELOW = 1;
  CoTypVar::FUSEHIGH = 0;
  CoTypVar::FUSEEXT = 10;
  main.REFRESHINFO();
  EXPECT_EQ(main.FuseSetting.text, "Ext.: 0A  / High: 00  / Low: 01");
}

// REFRESHINFO writes shared state here, not just labels: the processor number and fuses of the
// image replace the type chosen in the fixture. Code that reads PROZTYP after a refresh may
// therefore find another value than the one set before it.
TEST_F(RefreshTest, AnImageNamingItsProcessorOverrulesTheChoice) {
  MemRout::PROZNUMMER = 20;
  MemRout::PROZFUSEL = 0xE1;
  MemRout::PROZFUSEH = 0xD2;
  MemRout::PROZFUSEE = 0xF3;
  main.REFRESHINFO();
  EXPECT_EQ(CoTypVar::PROZTYP, 20);
  EXPECT_EQ(CoTypVar::FUSELOW, 0xE1);
  EXPECT_EQ(CoTypVar::FUSEHIGH, 0xD2);
  EXPECT_EQ(CoTypVar::FUSEEXT, 0xF3);
  EXPECT_EQ(main.ProzessorTyp.text, "ATMEGA 8  (File Info)");
  EXPECT_EQ(main.FuseSetting.text, "Ext.: F3  / High: D2  / Low: E1");
}

TEST_F(RefreshTest, AnImageWithoutProcessorLeavesTheChoice) {
  // Both 0 and -1 stand for an image that names no processor. The type is set anew in each pass,
  // so the second does not depend on the first.
  for (int32_t none : {0, -1}) {
    MemRout::PROZNUMMER = none;
    CoTypVar::PROZTYP = 5;
    main.REFRESHINFO();
    EXPECT_EQ(CoTypVar::PROZTYP, 5);
    EXPECT_EQ(main.ProzessorTyp.text, "AT 90S 8515");
  }
}

TEST_F(RefreshTest, DataInfoAndFileType) {
  MemRout::DATAINFO = "Dimmer 12  V 3";
  CoTypVar::FILEFORMAT = 7;
  main.REFRESHINFO();
  EXPECT_EQ(main.LSDataInfo.text, "Dimmer 12  V 3");
  EXPECT_EQ(main.FileTyp.text, "Motorola S2 Datei");
  // Setting the variable without SETLANGUAGE is enough here, because the refresh builds the file
  // type text anew from the current language.
  CoVarStd::LANGUAGE = 2;
  main.REFRESHINFO();
  EXPECT_EQ(main.FileTyp.text, "Motorola S2 file");
}

TEST_F(RefreshTest, PortLineAndPortMenu) {
  CoTypVar::AKTPORT = 3;
  main.REFRESHINFO();
  EXPECT_EQ(main.LPortInfo.text, "COM3");
  EXPECT_TRUE(main.menu.at("MSelPort").enabled);
  // With this flag set the port number no longer matters: AKTPORT is still 3, yet the line names
  // the USB link and the port menu is disabled.
  ComRt::D2XXAKT = true;
  main.REFRESHINFO();
  EXPECT_EQ(main.LPortInfo.text, "USB <--> VARDO");
  EXPECT_FALSE(main.menu.at("MSelPort").enabled);
}

// The four values the programmer line is built from, the expected text, and whether it is the red
// request for an update.
struct ProgrammerCase {
  int32_t type, version, flashCode, slots;
  std::string text;
  bool red;
};

class ProgrammerLine : public RefreshTest, public ::testing::WithParamInterface<ProgrammerCase> {};

TEST_P(ProgrammerLine, ShowsTypeStorageAndVersion) {
  const ProgrammerCase& c = GetParam();
  progrout::PROGRTYP = c.type;
  progrout::PGVERS = c.version;
  progrout::FLASHCODE = c.flashCode;
  progrout::PGFILEANZ = c.slots;
  main.REFRESHINFO();
  EXPECT_EQ(main.LSProgTyp.text, c.text);
  // Text, colours and menu states are checked together, since the red line also has to block the
  // entries that work with the programmer.
  EXPECT_EQ(main.LSProgTyp.background, c.red ? colours::Red : colours::Default);
  EXPECT_EQ(main.LSProgTyp.font, c.red ? colours::White : colours::Black);
  for (const char* menu : {"MI_QuickProg", "MI_ProgRead", "MI_DataInFlash"}) {
    EXPECT_EQ(main.menu.at(menu).enabled, !c.red) << menu;
  }
  EXPECT_TRUE(main.menu.at("MenuItem2").enabled);  // the update stays reachable
}

// The limit is version 25 for type 164: 24 turns the line red and 25 does not. Flash code 40 gives
// 8 MByte and 38 gives 2 MByte, while code 0 drops both the storage and the slot count from the
// text. Other types give question marks without red, even with version 10, so the type is decided
// before the version.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgrammerLine,
    ::testing::Values(
        ProgrammerCase{164, 24, 40, 16, " Update Vardo. on Vers.>=25 / Akt.Vers.: 24 ", true},
        ProgrammerCase{164, 0, 0, 16, " Update Vardo. on Vers.>=25 / Akt.Vers.: 0 ", true},
        ProgrammerCase{164, 25, 40, 4, "Vardo. / 8 MByte / 4 / Vers.: 25", false},
        ProgrammerCase{164, 50, 40, 16, "Vardo. / 8 MByte / 16 / Vers.: 50", false},
        ProgrammerCase{164, 31, 38, 16, "Vardo. / 2 MByte / 16 / Vers.: 31", false},
        ProgrammerCase{164, 31, 38, 4, "Vardo. / 2 MByte / 4 / Vers.: 31", false},
        ProgrammerCase{164, 31, 0, 16, "Vardo. / Vers.: 31", false},
        ProgrammerCase{165, 10, 40, 16, "???", false},
        ProgrammerCase{162, 50, 40, 16, "???", false},
        ProgrammerCase{0, 0, 0, 16, "???", false}));

// The parameter cases each make one refresh. This one makes two on the same window, so it fails if
// the good case does not put back the colours and menu states set by the red one.
TEST_F(RefreshTest, TheRedLineGoesWhenTheFirmwareIsNewEnough) {
  progrout::PROGRTYP = 164;
  progrout::PGVERS = 24;
  main.REFRESHINFO();
  progrout::PGVERS = 25;
  progrout::FLASHCODE = 40;
  main.REFRESHINFO();
  EXPECT_EQ(main.LSProgTyp.background, colours::Default);
  EXPECT_TRUE(main.menu.at("MI_ProgRead").enabled);
}

TEST_F(RefreshTest, SlotEntriesFollowTheSlotCount) {
  // Collects the slot numbers in rising order, so one comparison covers both the shown and the
  // hidden entries.
  auto visibleSlots = [&] {
    std::vector<int> v;
    for (int n = 1; n <= 16; ++n) {
      if (main.menu.at("AVRDatenfrTaste" + std::to_string(n) + "bertragen").visible) v.push_back(n);
    }
    return v;
  };
  progrout::PGFILEANZ = 4;
  main.REFRESHINFO();
  EXPECT_THAT(visibleSlots(), ElementsAre(1, 2, 3, 4));
  // Going up from 4 to 16 proves that hidden entries are shown again.
  progrout::PGFILEANZ = 16;
  main.REFRESHINFO();
  EXPECT_EQ(visibleSlots().size(), 16u);
}

// Index n of the array belongs to the entry FileName n, counted from 1. A slot without a path
// hides its own entry and does not move later ones up, so 2 is hidden between 1 and 3. The
// ampersand has to reach the caption unchanged.
TEST_F(RefreshTest, QuickProgEntriesShowTheStoredPaths) {
  CoTypVar::FILENAMEARY[1] = "/data/a&b.hex";
  CoTypVar::FILENAMEARY[3] = "/data/c.hex";
  main.REFRESHINFO();
  EXPECT_EQ(main.menu.at("FileName1").caption, "/data/a&b.hex");
  EXPECT_TRUE(main.menu.at("FileName1").visible);
  EXPECT_FALSE(main.menu.at("FileName2").visible);
  EXPECT_TRUE(main.menu.at("FileName3").visible);
  for (int n = 4; n <= 20; ++n) EXPECT_FALSE(main.menu.at("FileName" + std::to_string(n)).visible);
  EXPECT_TRUE(main.menu.at("QPListeLoeschen_").visible);
}

// Entries that stay hidden until the marker file exists. A new menu entry that depends on the
// marker belongs in this list too.
constexpr const char* kExtended[] = {
    "MI_CopyRightTrenner", "MI_Copyright",         "MI_SonderFkt",           "MI_FaderPult",
    "MI_PrgDmxTr",         "MI_ProgOverDMX",       "MI_QuickProg",           "MI_Hexfile",
    "MI_Intelextendedfile", "MI_Tektronixhexfile", "MI_Tektronixexthexfile", "MI_MotorolaS1file",
    "MI_MotorolaS2file",   "MI_MotorolaS3file",    "MHlpSig",                "MI_FileSaveTrenner",
    "MI_SaveData"};

TEST_F(RefreshTest, TheMarkerFileShowsTheExtendedMenuAtTheNextRefresh) {
  main.REFRESHINFO();
  for (const char* name : kExtended) EXPECT_FALSE(main.menu.at(name).visible) << name;
  // A sample of ordinary entries, to show that a missing marker does not hide the whole menu.
  for (const char* name : {"MI_Binaer", "MI_IntelHexstandard", "MI_Datei_Oeffnen", "Kabelbelegung1",
                           "DeutschEnglish1", "Beenden1"}) {
    EXPECT_TRUE(main.menu.at(name).visible) << name;
  }
  createMarkerFile();
  // Creating the file changes nothing by itself; the visibility is worked out in REFRESHINFO, in
  // both directions, as the removal below shows.
  for (const char* name : kExtended) EXPECT_FALSE(main.menu.at(name).visible);
  main.REFRESHINFO();
  for (const char* name : kExtended) EXPECT_TRUE(main.menu.at(name).visible) << name;
  std::filesystem::remove(dir.file("qm.txt"));
  main.REFRESHINFO();
  EXPECT_FALSE(main.menu.at("MI_SaveData").visible);
}

// A check for mere existence would accept the folder, so the refresh has to ask for a file.
TEST_F(RefreshTest, AFolderNamedLikeTheMarkerIsNoMarker) {
  std::filesystem::create_directory(dir.file("qm.txt"));
  main.REFRESHINFO();
  EXPECT_FALSE(main.menu.at("MI_SaveData").visible);
}

// The count is exact: a second round of events within one refresh would fail the test.
TEST_F(RefreshTest, EndsByLettingPendingEventsThrough) {
  main.REFRESHINFO();
  EXPECT_EQ(ui.processEventsCalls, 1);
}

}  // namespace
}  // namespace vardo::test
