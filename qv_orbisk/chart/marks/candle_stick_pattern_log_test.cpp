// Built without the toolkit's precompiled header: the logging library's
// headers come first, so that its text type is its own.
#include "testing/log_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "kit/memory_prop_exchange.h"
#include "qv_orbisk/chart/marks/candle_stick_pattern_manager.h"
#include "qv_orbisk/formula/formula_library.h"
#include "qv_orbisk/formula/script_formula.h"
#include "testing/build_paths.h"
#include "testing/file_text.h"

namespace {

// Two managers load one stored list holding two known patterns, an unknown one and an empty name.
// log_unknown_pattern keeps the names it has logged for the whole process, so the unknown name
// here must not be logged by another test running earlier in the same process.
TEST(PatternSettingsLogTest, UnknownPatternsAreSkippedAndLoggedOncePerName) {
  // The library is filled before the load so that the two known patterns can be found.
  FormulaLibrary::instance().ReadNamespaces(
      qv::testing::ReadWholeFile(qv::testing::BuildPath("indicator_document")));
  // Opened before the managers load, so that it catches the warnings of both.
  qv::testing::LogCapture log("orbisk.chart");
  auto root = std::make_shared<kit::PropNode>();
  {
    kit::MemoryPropExchange px(root, false);
    const auto section = px.GetSection("CandleStickPattern");
    kit::PropEnumerator items = section->GetEnumerator("Formula");
    const std::vector<std::string> names = {"CSP_HAMMER(10)", "CSP_NO_SUCH_THING(3)", "",
                                            "CSP_DOJI"};
    items.Begin(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
      std::string name = names[i];
      items.Item(i)->Exchange("Name", name);
    }
  }
  CandleStickPatternManager first, second;
  for (CandleStickPatternManager* m : {&first, &second}) {
    kit::MemoryPropExchange px(root, true);
    m->Serialize(px, 0);
  }
  std::vector<std::string> loaded;
  for (const auto& f : second.StoredPatterns()) loaded.push_back(f->GetDescription());
  // The empty name is gone too, and "CSP_DOJI", stored without an argument, comes back with 10
  // filled in.
  EXPECT_EQ(loaded, (std::vector<std::string>{"CSP_HAMMER(10)", "CSP_DOJI(10)"}));
  const auto lines = log.lines();
  // Only lines with the unknown name are counted, so other warnings on this logger do not upset
  // the result.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const auto& l) {
                            return l.text.find("CSP_NO_SUCH_THING(3)") != std::string::npos;
                          }),
            1);
}

}  // namespace
