// SPDX-License-Identifier: GPL-3.0-or-later
// The record's summary: a board's started and result entries joined, boards whose result never
// came, serial ranges per station with their gaps, and records of earlier releases.
#include "production/Record.h"

#include "settings/CoVarStd.h"
#include "support/ScriptedUi.h"

#include <gmock/gmock.h>

namespace vardo::test {
namespace {

using production::Json;
using production::RecordReader;
using production::RecordSummary;

Json started(const std::string& board, const std::string& serial, int station = 7) {
  return Json{{"entry", "started"}, {"board", board},   {"time", "2026-12-18T08:00:00Z"},
              {"station", station}, {"port", "/dev/b1"}, {"serial", serial.empty() ? Json(nullptr) : Json(serial)}};
}

Json result(const std::string& board, const std::string& serial, const std::string& outcome, int station = 7) {
  Json e{{"time", "2026-12-18T08:00:09Z"}, {"station", station}, {"image", "/fw.hex"}, {"image_sha256", "ab"}};
  if (!board.empty()) e["board"] = board;
  e["serial"] = serial;
  e["result"] = outcome;
  return e;
}

RecordSummary summaryOf(const std::vector<Json>& entries) {
  RecordReader reader;
  int64_t line = 0;
  for (const Json& e : entries) reader.add(e, ++line);
  return reader.summary();
}

TEST(RecordTest, ABoardWithoutResultIsOfUnknownOutcomeNeverPassed) {
  const RecordSummary s = summaryOf({started("a", "07000041"), result("a", "07000041", "pass"),
                                     started("b", "07000042"),  // kill -9 while programming
                                     started("c", "07000043"), result("c", "07000043", "fail"),
                                     started("d", "07000044"), result("d", "07000044", "cancelled")});
  EXPECT_EQ(s.boards, 4);
  EXPECT_EQ(s.passed, 1);
  EXPECT_EQ(s.failed, 1);
  EXPECT_EQ(s.cancelled, 1);
  ASSERT_EQ(s.unknown.size(), 1u);
  EXPECT_EQ(s.unknown[0].board, "b");
  EXPECT_EQ(s.unknown[0].serial, "07000042");
  EXPECT_EQ(s.unknown[0].line, 3);
  EXPECT_TRUE(s.unreadable.empty());
}

// Stations that share one counter interleave their numbers: a number another station's passed
// board carries is no gap; the numbers no passed board carries are named as gaps.
TEST(RecordTest, RangesPerStationWithTheGapsNoPassedBoardFills) {
  std::vector<Json> entries;
  for (int n = 100; n < 1100; ++n) {
    const int station = n % 2 ? 12 : 7;
    const std::string serial = production::serialText(station, n);
    const bool fails = n == 150 || n == 151 || n == 152 || n == 400;
    entries.push_back(result("", serial, fails ? "fail" : "pass", station));
  }
  const RecordSummary s = summaryOf(entries);
  ASSERT_EQ(s.ranges.size(), 2u);
  EXPECT_EQ(s.ranges[0].station, 7);
  EXPECT_EQ(s.ranges[0].first, "07000100");
  EXPECT_EQ(s.ranges[0].last, "07001098");
  EXPECT_EQ(s.ranges[0].count, 497);
  EXPECT_EQ(s.ranges[0].gaps, (std::vector<std::string>{"07000150 .. 07000152", "07000400"}));
  EXPECT_EQ(s.ranges[1].station, 12);
  EXPECT_EQ(s.ranges[1].first, "12000101");
  EXPECT_EQ(s.ranges[1].gaps, (std::vector<std::string>{"12000150 .. 12000152", "12000400"}));
  EXPECT_TRUE(s.repeated.empty());
}

// Lines written before boards had started entries (no "board") are results as they were; a
// serial on two passed boards is found across both kinds; lines that are no entry are named.
TEST(RecordTest, RecordsOfEarlierReleasesAndRepeatsAcrossBothKinds) {
  RecordReader reader;
  reader.add(result("", "01000100", "pass", 1), 1);
  reader.add(Json{{"something", "else"}}, 2);
  reader.addUnreadable(3);
  reader.add(started("x", "01000100", 1), 4);
  reader.add(result("x", "01000100", "pass", 1), 5);
  const RecordSummary s = reader.summary();
  EXPECT_EQ(s.boards, 2);
  EXPECT_TRUE(s.unknown.empty());
  ASSERT_EQ(s.repeated.size(), 1u);
  EXPECT_EQ(s.repeated[0].serial, "01000100");
  EXPECT_EQ(s.repeated[0].lines, (std::vector<int64_t>{1, 5}));
  EXPECT_EQ(s.unreadable, (std::vector<int64_t>{2, 3}));
}

}  // namespace
}  // namespace vardo::test
