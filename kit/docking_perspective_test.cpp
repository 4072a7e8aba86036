/*
 * One good arrangement must pass, and variants of it with a single replacement, along with an
 * empty text, must be refused. The tests ask just whether the answer is empty, so the wording of a
 * problem may change freely.
 */
#include "kit/docking_perspective.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The escaped semicolon in the first caption is there on purpose: if it were taken as a separator,
// " more" would become a field without a value and the good arrangement would be refused.
constexpr const char* kStored =
    "layout2|name=pane1;caption=Quotes\\; more;state=2099197;dir=3;layer=0;row=0;pos=0;"
    "prop=100000;bestw=210;besth=120;minw=-1;minh=-1;maxw=-1;maxh=-1;floatx=150;floaty=120;"
    "floatw=300;floath=200|name=pane2;caption=Depth;state=2044;dir=5;layer=0;row=0;pos=0;"
    "prop=100000;bestw=210;besth=120;minw=-1;minh=-1;maxw=-1;maxh=-1;floatx=104;floaty=104;"
    "floatw=210;floath=120|dock_size(5,0,0)=212|";

bool Known(std::string_view name) { return name == "pane1" || name == "pane2"; }

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  // Only the first match changes, so "dir=3" and "row=0" damage the first pane. A text that does
  // not occur makes replace throw std::out_of_range, so a case that no longer fits kStored cannot
  // pass unnoticed.
  text.replace(text.find(from), from.size(), to);
  return text;
}

TEST(DockingPerspective, AStoredArrangementIsTakenWholeAndAnyDamageRefusesIt) {
  EXPECT_EQ(kit::DockingPerspectiveProblem(kStored, Known, {"pane1", "pane2"}), "");
  const std::string stored = kStored;
  const struct {
    const char* what;
    std::string text;
  } refused[] = {
      {"no header", Replaced(stored, "layout2", "layout3")},
      {"an unknown pane", Replaced(stored, "name=pane2", "name=pane3")},
      {"a pane twice", Replaced(stored, "name=pane2", "name=pane1")},
      {"a broken number", Replaced(stored, "dir=3", "dir=x")},
      {"a side out of range", Replaced(stored, "dir=3", "dir=9")},
      {"a size out of range", Replaced(stored, "bestw=210", "bestw=99999999")},
      {"an unknown field", Replaced(stored, "row=0", "rox=0")},
      {"a field without value", Replaced(stored, "row=0", "row0")},
      {"a broken dock size", Replaced(stored, "dock_size(5,0,0)=212", "dock_size(5,0)=212")},
      {"a dock size out of range", Replaced(stored, ")=212", ")=-5")},
      {"a pane without a name", Replaced(stored, "name=pane2;", "")},
      {"empty", ""},
  };
  for (const auto& c : refused)
    EXPECT_NE(kit::DockingPerspectiveProblem(c.text, Known, {"pane1", "pane2"}), "") << c.what;
  // A pane there is that the arrangement leaves without a place.
  EXPECT_NE(kit::DockingPerspectiveProblem(kStored, Known, {"pane1", "pane2", "pane9"}), "");
}

}  // namespace
