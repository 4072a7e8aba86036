// For tests of the figures: a figure of a tool on the linear test pane with
// its points placed by clicks, as the chart places them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qv_orbisk/chart/drawing/drawing_registry.h"
#include "qv_orbisk/chart/drawing/linear_translator_fixture.h"

namespace qv::testing {

// The tool's figure as a T on LinearTranslator's default pane (10 px per
// bar, 10 px per unit below 100), point i placed at clicks[i]; empty (and a
// failure) when the tool makes no T.
template <typename T>
std::shared_ptr<T> PlaceFigure(const std::string& key, const std::vector<PointF>& clicks) {
  auto figure = std::dynamic_pointer_cast<T>(create_drawing_object(key));
  EXPECT_TRUE(figure) << key;
  if (!figure) return figure;
  figure->SetScreenTranslator(std::make_shared<LinearTranslator>());
  for (std::size_t i = 0; i < clicks.size(); ++i) {
    EXPECT_TRUE(figure->MovePoint(static_cast<int>(i), clicks[i].X, clicks[i].Y, true, nullptr));
  }
  return figure;
}

}  // namespace qv::testing
