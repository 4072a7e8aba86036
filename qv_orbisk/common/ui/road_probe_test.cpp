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

TEST_F(RoadProbeTest, OutsideARoadRunNothingIsKept) {
  ArmRoadProbes(false);
  const std::uint64_t sent = NextRoadProbeSerial();
  RoadProbeRegistration ignored = AddRoadProbe({"news", {}, {}, nullptr});
  EXPECT_FALSE(ignored);
  EXPECT_EQ(FindRoadProbe(sent), nullptr);
}

}  // namespace
}  // namespace qv2
