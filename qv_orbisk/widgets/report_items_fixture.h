// What the tests of record items share: a flash clock the test moves by
// hand, and a colour table whose entries are all different, so that a
// colour tells which entry it came from.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "qv_orbisk/widgets/report_items.h"

namespace widget::testing {

class ManualFlashClock : public FlashClock {
 public:
  TimePoint SteadyNow() const override { return now_; }
  std::int64_t WallNow() const override { return wall_; }
  void Advance(std::chrono::milliseconds by) {
    now_ += by;
    wall_ += std::chrono::duration_cast<std::chrono::seconds>(by).count();
  }
  void SetWall(std::int64_t wall) { wall_ = wall; }

 private:
  TimePoint now_ = TimePoint{} + std::chrono::hours(1);
  std::int64_t wall_ = 1'600'000'000;
};

// Entry n of the table is kColorBase + n while the fixture lives.
inline constexpr ThemeColor kColorBase = 0x100000;
inline ThemeColor Color(int n) { return kColorBase + static_cast<ThemeColor>(n); }

// What an item shows and holds beyond its value (caption, look key, edited
// text, whether it flashes), for comparing a reused item with a fresh clone.
inline std::string ItemStateOf(const CDyncReportItem& item) {
  std::string key;
  item.AppendLookKey(key);
  const auto* flashing = dynamic_cast<const CHighlightRecordItem*>(&item);
  return item.GetCaption() + "|" + key + "|" + item.GetEditedText() +
         (flashing && flashing->IsHighlighting() ? "|flashing" : "");
}

class ReportItemsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int n = 0; n < kThemeColorCount; ++n) get_theme_color(n) = Color(n);
    previous_ = FlashClock::Install(&clock);
  }
  void TearDown() override {
    FlashClock::Install(previous_);
    reset_theme_colors();
  }
  ManualFlashClock clock;

 private:
  const FlashClock* previous_ = nullptr;
};

}  // namespace widget::testing
