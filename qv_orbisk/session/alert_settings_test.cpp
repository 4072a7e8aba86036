/*
 * Checks the parsing and formatting of time ranges and the way alert settings survive storing. The
 * range test runs a table of typed texts against their digits or a refusal. The settings test
 * saves and reloads changed values, then loads a node that holds nothing but a bad range to see
 * the defaults take over.
 */
#include "qv_orbisk/session/alert_settings.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "kit/memory_prop_exchange.h"

namespace {

TEST(TriggerRange, TwoTimesOfTheDayAreEightDigitsAndNothingElseIs) {
  struct Case {
    const char* typed;
    std::optional<std::string> digits;
  };
  // The refusals cover separate rules: hour 25 or 24, minute 60, no digits at all, seven digits in
  // "9:30 - 11:45", a stray letter, and nine digits.
  const Case cases[] = {
      {"09:30 - 11:45", "09301145"},
      {"00:00 - 00:00", "00000000"},
      {"23:59 - 23:59", "23592359"},
      {"09301145", "09301145"},
      {"25:00 - 10:00", std::nullopt},
      {"10:00 - 24:00", std::nullopt},
      {"10:60 - 11:00", std::nullopt},
      {"__:__ - __:__", std::nullopt},
      {"9:30 - 11:45", std::nullopt},
      {"09:30 - 11:45 x", std::nullopt},
      {"093011450", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseTriggerRange(c.typed), c.digits) << c.typed;
  EXPECT_EQ(FormatTriggerRange("09301145"), "09:30 - 11:45");
  EXPECT_EQ(FormatTriggerRange("bad"), "00:00 - 00:00");
}

TEST(AlertSettingsTest, ValuesComeBackAndABadStoredRangeIsTheDefault) {
  auto store = std::make_shared<kit::PropNode>();
  AlertSettings written;
  // Two flags differ from their default of true, so a value that was not stored would show after
  // loading.
  written.enable_alert = false;
  written.play_sound = true;
  written.bring_to_front = false;
  written.sound_file = "/home/me/ding.wav";
  written.trigger_time1 = "09301145";
  {
    kit::MemoryPropExchange px(store, false);
    written.Save(px);
  }
  AlertSettings read;
  {
    kit::MemoryPropExchange px(store, true);
    read.Load(px);
  }
  EXPECT_FALSE(read.enable_alert);
  EXPECT_TRUE(read.play_sound);
  EXPECT_FALSE(read.bring_to_front);
  EXPECT_EQ(read.sound_file, "/home/me/ding.wav");
  EXPECT_EQ(read.trigger_time1, "09301145");
  EXPECT_EQ(read.trigger_time2, "00000000");

  auto bad = std::make_shared<kit::PropNode>();
  {
    kit::MemoryPropExchange px(bad, false);
    // Eight digits, but hour 25: the length is accepted and the hour check has to refuse it.
    std::string range = "25001000";
    px.Exchange("TriggerTime1", range);
  }
  AlertSettings fresh;
  {
    kit::MemoryPropExchange px(bad, true);
    fresh.Load(px);
  }
  EXPECT_EQ(fresh.trigger_time1, "00000000");
  EXPECT_TRUE(fresh.enable_alert);
  EXPECT_EQ(fresh.sound_file, AlertSettings::DefaultSoundFile());
  EXPECT_NE(fresh.sound_file.find("alert.wav"), std::string::npos);
}

}  // namespace
