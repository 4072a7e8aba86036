#include "kit/wx/part_tooltip.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <wx/aui/auibar.h>
#include <wx/frame.h>

#include "kit/wx/report_control.h"
#include "testing/gui/gui_harness.h"
#include "testing/gui/pointer_moves.h"

namespace kit {
namespace {

namespace gui = qv::testing::gui;

// The balloon with `text` comes up and stands under the pointer at `at`.
bool TipAt(const std::string& text, const wxPoint& at) {
  return gui::RunUntil([&] {
    const std::optional<ShownToolTip> tip = FindShownToolTip();
    return tip && tip->text == text && at.x >= tip->rect.x - 8 && at.x <= tip->rect.GetRight() + 8;
  });
}

std::string Describe(const std::optional<ShownToolTip>& tip) {
  if (!tip) return "no tooltip";
  return "\"" + tip->text + "\" at x " + std::to_string(tip->rect.x) + ".." +
         std::to_string(tip->rect.GetRight());
}

class PartToolTipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "Parts", wxPoint(40, 40), wxSize(640, 300));
  }
  void TearDown() override {
    frame->Destroy();
    gui::Flush();
  }
  // From the middle of the first part to the middle of the third, the
  // pointer resting on each.
  void Cross(wxWindow& owner, const wxRect& first, const wxRect& third, const std::string& first_tip,
             const std::string& third_tip) {
    const wxPoint start = owner.ClientToScreen(first.GetPosition() + first.GetSize() / 2);
    const wxPoint end = owner.ClientToScreen(third.GetPosition() + third.GetSize() / 2);
    gui::MovePointer(start + wxPoint(0, 30), start);
    EXPECT_TRUE(TipAt(first_tip, start)) << Describe(FindShownToolTip());
    gui::MovePointer(start, end);
    EXPECT_TRUE(TipAt(third_tip, end))
        << "the pointer at x " << end.x << ", " << Describe(FindShownToolTip());
    // Off the window the balloon goes.
    gui::MovePointer(end, end + wxPoint(0, 120));
    EXPECT_TRUE(gui::RunUntil([] { return !FindShownToolTip(); })) << Describe(FindShownToolTip());
  }
  wxFrame* frame = nullptr;
};

// A header's columns and a toolbar's buttons each have their own tooltip in
// one window: the one of the part under the pointer stands at the pointer,
// not where the first part's came up.
TEST_F(PartToolTipTest, TheTooltipOfTheColumnOrButtonUnderThePointerStandsAtThePointer) {
  {
    SCOPED_TRACE("list header");
    auto* grid = new ReportControl(frame, wxID_ANY, wxDefaultPosition, wxSize(600, 200));
    for (int i = 0; i < 3; ++i) {
      ReportColumnInfo c;
      c.item = i;
      c.caption = "Col" + std::to_string(i);
      c.tooltip = "Column " + std::to_string(i);
      c.width = 180;
      grid->AddColumn(c);
    }
    grid->Populate();
    ASSERT_TRUE(gui::ShowAndWait(*frame));
    wxWindow& header = *grid->GetHeader();
    const int high = header.GetClientSize().y;
    Cross(header, wxRect(0, 0, 180, high), wxRect(360, 0, 180, high), "Column 0", "Column 2");
    grid->Destroy();
  }
  {
    SCOPED_TRACE("toolbar");
    auto* bar = new wxAuiToolBar(frame, wxID_ANY, wxDefaultPosition, wxSize(600, 40),
                                 wxAUI_TB_TEXT | wxAUI_TB_HORZ_LAYOUT);
    for (int i = 0; i < 3; ++i)
      bar->AddTool(100 + i, "Button number " + std::to_string(i), gui::SolidSquare(*wxBLUE),
                   "Tip " + std::to_string(i));
    bar->Realize();
    SetToolTipPartsOfToolBar(*bar);
    frame->Layout();
    gui::Flush();
    Cross(*bar, bar->GetToolRect(100), bar->GetToolRect(102), "Tip 0", "Tip 2");
  }
}

}  // namespace
}  // namespace kit
