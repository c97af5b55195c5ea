// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <set>

#include "settings/CoTypVar.h"

namespace vardo::CoTypVar {
namespace {

// Checks the processor catalogue from two sides: lookups by code, and the table itself. The
// parameterized test compares four column lookups with sample rows, among them codes that have no
// entry. Two further tests sweep a range of codes for the extended fuse and walk the rows for
// order, range and count.
struct ProzCase {
  int32_t code;
  const char* name;
  int32_t size;
  int32_t page;
  bool exFuse;
};

class ProzLookup : public ::testing::TestWithParam<ProzCase> {};

TEST_P(ProzLookup, GivesTheCatalogueColumns) {
  const ProzCase& c = GetParam();
  EXPECT_EQ(GETPROZNAME(c.code), c.name);
  EXPECT_EQ(GETPROZSIZEINBYTE(c.code), c.size);
  EXPECT_EQ(GETPROZPAGEBYTE(c.code), c.page);
  EXPECT_EQ(GETPROZEXFUSE(c.code), c.exFuse);
}

// A code without an entry still has a page size of 64, with an empty name and size 0. The code 256
// + 5 would find the row of code 5 if it were cut to one byte.
INSTANTIATE_TEST_SUITE_P(
    Catalogue, ProzLookup,
    ::testing::Values(ProzCase{0, "AT 89S 8252", 8192, 64, false},
                      ProzCase{5, "AT 90S 8515", 8192, 64, false},
                      ProzCase{20, "ATMEGA 8", 8192, 64, false},
                      ProzCase{24, "ATMEGA 64", 65536, 256, true},
                      ProzCase{26, "ATMEGA 103", 16384, 64, false},
                      ProzCase{33, "AT90CAN128", 131072, 256, true},
                      ProzCase{34, "ATMEGA 328", 32768, 64, true},
                      ProzCase{36, "ATMEGA 88", 8192, 64, true},
                      ProzCase{40, "Tiny2313", 2048, 32, false},
                      ProzCase{54, "ATtiny24", 2048, 32, false},
                      ProzCase{238, "Generic CPU 64MB", 67108864, 64, false},
                      ProzCase{250, "Generic CPU 16KB", 16384, 64, false},
                      // Codes without an entry, inside and outside the families.
                      ProzCase{-1, "", 0, 64, false}, ProzCase{8, "", 0, 64, false},
                      ProzCase{37, "", 0, 64, false}, ProzCase{60, "", 0, 64, false},
                      ProzCase{230, "", 0, 64, false}, ProzCase{237, "", 0, 64, false},
                      ProzCase{251, "", 0, 64, false}, ProzCase{256 + 5, "", 0, 64, false}));

TEST(ProzCatalogue, ExtendedFuseExactlyForTheTenCodes) {
  std::set<int32_t> withExFuse;
  // The sweep runs from -5 to 299, so it also covers codes below and above both families.
  // Comparing whole sets reports a missing code as well as a surplus one.
  for (int32_t pt = -5; pt < 300; ++pt)
    if (GETPROZEXFUSE(pt)) withExFuse.insert(pt);
  EXPECT_EQ(withExFuse, (std::set<int32_t>{24, 25, 29, 30, 31, 32, 33, 34, 35, 36}));
}

TEST(ProzCatalogue, RowsAreUniqueAscendingAndInsideTheirFamilies) {
  // Starting at -1 lets code 0 pass as the first row; the strict comparison then rejects
  // duplicates as well as wrong order.
  int32_t last = -1;
  for (const ProzRow& r : prozCatalogue()) {
    EXPECT_GT(r.code, last);
    last = r.code;
    const bool inFamily = (r.code >= AT90BEGIN && r.code <= ATINYEND) ||
                          (r.code >= CPU_GEN_START && r.code <= CPU_GEN_END);
    EXPECT_TRUE(inFamily) << r.code;
    // Addresses are compared, so the loop variable must stay a reference: a copy would never match
    // the row findProz returns.
    EXPECT_EQ(findProz(r.code), &r);
  }
  // Adding or removing a row means changing this count too.
  EXPECT_EQ(prozCatalogue().size(), 44u);
}

}  // namespace
}  // namespace vardo::CoTypVar
