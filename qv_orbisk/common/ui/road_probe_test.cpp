#include "qv_orbisk/common/ui/road_probe.h"

#include <gtest/gtest.h>

namespace qv2 {
namespace {

class RoadProbeTest : public ::testing::Test {
 protected:
  void SetUp() override { ArmRoadProbes(true); }
  void TearDown() override { ArmRoadProbes(false); }
};

TEST_F(RoadProbeTest, ARunFindsTheFirstProbeAddedAfterItsCommandUntilTheWindowGoes) {
  RoadProbeRegistration before = AddRoadProbe({"before", {}, {}, nullptr});
  const std::uint64_t sent = NextRoadProbeSerial();
  EXPECT_EQ(FindRoadProbe(sent), nullptr);
  {
    RoadProbeRegistration first = AddRoadProbe({"first", {}, {}, nullptr});
    RoadProbeRegistration second = AddRoadProbe({"second", {}, {}, nullptr});
    ASSERT_NE(FindRoadProbe(sent), nullptr);
    EXPECT_EQ(FindRoadProbe(sent)->name, "first");
    // A registration handed on keeps the probe; the emptied one drops nothing.
    RoadProbeRegistration moved = std::move(first);
    EXPECT_FALSE(first);
    EXPECT_EQ(FindRoadProbe(sent)->name, "first");
    moved = std::move(second);
    EXPECT_EQ(FindRoadProbe(sent)->name, "second");
  }
  EXPECT_EQ(FindRoadProbe(sent), nullptr);
  EXPECT_EQ(FindRoadProbe(0)->name, "before");
}

// A window the restored layout opened is found by its name, whenever it was
// added.
TEST_F(RoadProbeTest, ARestartedRunFindsTheProbeOfItsWindowByName) {
  RoadProbeRegistration news = AddRoadProbe({"news", {}, {}, nullptr});
  RoadProbeRegistration chart = AddRoadProbe({"chart-D05.SI", {}, {}, nullptr});
  RoadProbeRegistration later = AddRoadProbe({"chart-D05.SI", {}, {}, nullptr});
  ASSERT_NE(FindRoadProbe(0, "chart-D05.SI"), nullptr);
  chart = {};
  EXPECT_NE(FindRoadProbe(0, "chart-D05.SI"), nullptr);  // the later one
  later = {};
  EXPECT_EQ(FindRoadProbe(0, "chart-D05.SI"), nullptr);
  EXPECT_EQ(FindRoadProbe(0, "")->name, "news");
}

// A pop-up that the server's push opens while the run waits is never taken
// for the window of the run's command; awaited by name, it is found.
TEST_F(RoadProbeTest, AWindowOpeningByItselfIsFoundByItsNameOnly) {
  const std::uint64_t sent = NextRoadProbeSerial();
  RoadProbe popup{"announcement", {}, {}, nullptr};
  popup.opens_by_itself = true;
  RoadProbeRegistration announcement = AddRoadProbe(popup);
  EXPECT_EQ(FindRoadProbe(sent), nullptr);
  RoadProbeRegistration news = AddRoadProbe({"news", {}, {}, nullptr});
  ASSERT_NE(FindRoadProbe(sent), nullptr);
  EXPECT_EQ(FindRoadProbe(sent)->name, "news");
  ASSERT_NE(FindRoadProbe(sent, "announcement"), nullptr);
  EXPECT_TRUE(FindRoadProbe(sent, "announcement")->opens_by_itself);
}

TEST_F(RoadProbeTest, OutsideARoadRunNothingIsKept) {
  ArmRoadProbes(false);
  const std::uint64_t sent = NextRoadProbeSerial();
  RoadProbeRegistration ignored = AddRoadProbe({"news", {}, {}, nullptr});
  EXPECT_FALSE(ignored);
  EXPECT_EQ(FindRoadProbe(sent), nullptr);
}

}  // namespace
}  // namespace qv2
