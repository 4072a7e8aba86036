#include "qv_orbisk/options/options_pages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<unsigned> bits_of(unsigned mask) {
  std::vector<unsigned> bits;
  for (const qv2::OptionsPageRow* row : qv2::OptionsPagesOf(mask)) bits.push_back(row->bit);
  return bits;
}

// The sheet's order, whatever order the caller's bits come in; a page this
// program does not have yet is left out rather than shown empty.
TEST(OptionsPageTable, PagesComeInTheSheetsOrderAndMissingOnesAreSkipped) {
  std::vector<unsigned> order;
  unsigned all = 0;
  for (const qv2::OptionsPageRow& row : qv2::OptionsPageTable()) {
    order.push_back(row.bit);
    EXPECT_EQ(all & row.bit, 0u) << row.name;
    all |= row.bit;
  }
  EXPECT_EQ(order, (std::vector<unsigned>{0x1, 0x400, 0x40, 0x10, 0x20, 0x8, 0x80, 0x100, 0x800,
                                          0x1000, 0x2000}));
  // The default mask is every page but the featured-broker one.
  EXPECT_EQ(all & ~0x400u, qv2::options_page::kDefaultMask);

  struct Case {
    unsigned mask;
    std::vector<unsigned> bits;
  };
  const Case cases[] = {
      {0, {0x1, 0x40, 0x10, 0x20, 0x8, 0x80, 0x1000, 0x2000}},
      {qv2::options_page::kDefaultMask, {0x1, 0x40, 0x10, 0x20, 0x8, 0x80, 0x1000, 0x2000}},
      {0x440, {0x400, 0x40}},
      {0x20 | 0x400 | 0x1, {0x1, 0x400, 0x20}},
      // The connect step's login and market pages.
      {0x1001, {0x1, 0x1000}},
      {0x1, {0x1}},
      {0x1000, {0x1000}},
      {0x2080, {0x80, 0x2000}},
      // The chart and portfolio pages are not built: left out.
      {0x900, {}},
      {0x4000, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(bits_of(c.mask), c.bits) << std::hex << c.mask;
}

}  // namespace
