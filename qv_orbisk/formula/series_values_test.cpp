#include "qv_orbisk/formula/series_values.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Values = std::vector<double>;

TEST(SeriesValuesTest, AViewReadsInPlaceAndCopiesOnItsFirstChange) {
  const Values provider{1, 2, 3};
  SeriesValues view;
  view.View(provider);
  const SeriesValues& reader = view;
  EXPECT_TRUE(view.IsView());
  EXPECT_EQ(reader.data(), provider.data());
  EXPECT_EQ(&static_cast<const Values&>(reader), &provider);
  EXPECT_EQ(view, provider);

  SeriesValues copy = view;  // a copy of a view views the same values
  EXPECT_TRUE(copy.IsView());

  // Each kind of change leaves the viewed values alone.
  view[0] = 9;
  copy.push_back(4);
  EXPECT_EQ(provider, (Values{1, 2, 3}));
  EXPECT_EQ(view, (Values{9, 2, 3}));
  EXPECT_EQ(copy, (Values{1, 2, 3, 4}));
  EXPECT_FALSE(view.IsView());

  SeriesValues owned;
  owned.View(provider);
  EXPECT_EQ(owned.Own(), provider);
  EXPECT_NE(static_cast<const SeriesValues&>(owned).data(), provider.data());

  // A view lends no buffer to reuse.
  SeriesValues lent;
  lent.View(provider);
  EXPECT_TRUE(lent.TakeBuffer().empty());
  EXPECT_TRUE(lent.empty());
}

}  // namespace
