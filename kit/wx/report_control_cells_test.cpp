// Check-box and image cells of the kit grid: drawn by the grid, ticked by a
// click anywhere in the cell or by Space on the focused row, and never on a
// group or summary row.
#include <gtest/gtest.h>

#include <wx/frame.h>

#include <map>
#include <utility>
#include <vector>

#include "kit/wx/report_control.h"
#include "testing/gui/gui_harness.h"

namespace kit {
namespace {

namespace gui = qv::testing::gui;

constexpr int kName = 0;
constexpr int kTick = 1;
constexpr int kImage = 2;
constexpr int kGroup = 3;

// A record that keeps its own tick, as a checklist's owner would.
class TickRecord : public ReportRecord {
 public:
  TickRecord(std::string name, bool ticked, int icon, std::string group)
      : name_(std::move(name)), ticked_(ticked), icon_(icon), group_(std::move(group)) {}
  std::string GetCaption(int item) const override {
    return item == kName ? name_ : item == kGroup ? group_ : std::string();
  }
  bool IsChecked(int item) const override { return item == kTick && ticked_; }
  void SetChecked(int item, bool checked) override {
    if (item == kTick) ticked_ = checked;
  }
  int GetIcon(int item) const override { return item == kImage ? icon_ : -1; }

 private:
  std::string name_;
  bool ticked_;
  int icon_;
  std::string group_;
};

wxBitmap Square(const wxColour& colour) {
  wxImage image(10, 10);
  image.SetRGB(wxRect(0, 0, 10, 10), colour.Red(), colour.Green(), colour.Blue());
  return wxBitmap(image);
}

class ReportCellsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "Cells", wxDefaultPosition, wxSize(500, 300));
    control = new ReportControl(frame, wxID_ANY);
    const std::pair<int, ReportCellKind> columns[] = {{kName, ReportCellKind::Text},
                                                      {kTick, ReportCellKind::CheckBox},
                                                      {kImage, ReportCellKind::Icon},
                                                      {kGroup, ReportCellKind::Text}};
    for (const auto& [item, kind] : columns) {
      ReportColumnInfo c;
      c.item = item;
      c.caption = "C" + std::to_string(item);
      c.width = 80;
      c.auto_size = false;
      c.kind = kind;
      c.alignment = kind == ReportCellKind::Text ? ReportAlignment::Left : ReportAlignment::Center;
      control->AddColumn(c);
    }
    control->SetGridLines(false);
    control->SetAlternateRows(false);
    control->SetIcons({Square(*wxRED), Square(*wxBLUE)});
    control->InsertRecord(0, std::make_unique<TickRecord>("a", false, 0, "G1"));
    control->InsertRecord(1, std::make_unique<TickRecord>("b", true, 1, "G1"));
    control->InsertRecord(2, std::make_unique<TickRecord>("c", false, -1, "G2"));
    control->Populate();
    control->on_check_toggled = [this](int row, int item) { toggled.emplace_back(row, item); };
    ASSERT_TRUE(gui::ShowAndWait(*frame));
  }
  void TearDown() override {
    frame->Destroy();
    gui::Flush();
  }
  void Click(int row, int item, int dx) {
    const wxRect cell = control->GetCellRect(row, item);
    ASSERT_FALSE(cell.IsEmpty());
    wxMouseEvent down(wxEVT_LEFT_DOWN);
    down.SetPosition(wxPoint(cell.x + dx, cell.y + cell.height / 2));
    down.SetEventObject(control->GetBody());
    control->GetBody()->ProcessWindowEvent(down);
  }
  void Key(int code) {
    wxKeyEvent e(wxEVT_KEY_DOWN);
    e.m_keyCode = code;
    e.SetEventObject(control->GetBody());
    control->GetBody()->ProcessWindowEvent(e);
  }
  const ReportRecord& Row(int row) const { return *control->GetRowRecord(row); }
  wxImage Body() {
    OffscreenImage image(control->GetBody()->GetClientSize(), *wxWHITE);
    control->DrawBody(image);
    return image.Image();
  }
  // The colours a cell holds, with how many pixels of each.
  std::map<unsigned long, int> Colours(const wxImage& image, const wxRect& cell) {
    std::map<unsigned long, int> count;
    for (int y = cell.y; y < cell.GetBottom(); ++y) {
      for (int x = cell.x; x < cell.GetRight(); ++x) {
        ++count[wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)).GetRGB()];
      }
    }
    return count;
  }

  wxFrame* frame = nullptr;
  ReportControl* control = nullptr;
  std::vector<std::pair<int, int>> toggled;
};

TEST_F(ReportCellsTest, AClickAnywhereInACheckBoxCellTicksItAndOtherCellsDoNot) {
  const int width = control->GetCellRect(0, kTick).width;
  Click(0, kTick, 2);          // the box's own edge
  Click(1, kTick, width - 3);  // far from the box: the cell is the target
  EXPECT_TRUE(Row(0).IsChecked(kTick));
  EXPECT_FALSE(Row(1).IsChecked(kTick));
  Click(2, kName, 5);
  Click(2, kImage, 5);
  EXPECT_FALSE(Row(2).IsChecked(kTick));
  EXPECT_EQ(toggled, (std::vector<std::pair<int, int>>{{0, kTick}, {1, kTick}}));
  // A tick repaints its cell at the next paint tick.
  EXPECT_TRUE(control->IsRepaintPending());
}

TEST_F(ReportCellsTest, SpaceTicksTheFocusedRowAndNothingWithoutOne) {
  Key(WXK_SPACE);  // no focused row
  EXPECT_TRUE(toggled.empty());
  control->SetFocusedRow(2);
  int keys = 0;
  control->on_key_down = [&](int key) { keys += key == WXK_SPACE; };
  Key(WXK_SPACE);
  EXPECT_TRUE(Row(2).IsChecked(kTick));
  Key(WXK_SPACE);
  EXPECT_FALSE(Row(2).IsChecked(kTick));
  EXPECT_EQ(toggled.size(), 2u);
  EXPECT_EQ(keys, 2);  // the owner still hears the key
  // With the check-box column hidden, Space ticks nothing.
  control->SetColumnVisible(kTick, false);
  Key(WXK_SPACE);
  EXPECT_EQ(toggled.size(), 2u);
}

TEST_F(ReportCellsTest, GroupCaptionRowsTakeNoTick) {
  control->SetGroupOrder({kGroup});
  control->Populate();
  ASSERT_TRUE(control->IsGroupByRow(0));
  EXPECT_FALSE(control->ToggleCheck(0, kTick));
  EXPECT_FALSE(control->ToggleCheck(1, kName));  // not a check-box column
  EXPECT_FALSE(control->ToggleCheck(99, kTick));
  EXPECT_TRUE(control->ToggleCheck(1, kTick));  // "a", under G1
  EXPECT_TRUE(Row(1).IsChecked(kTick));
}

TEST_F(ReportCellsTest, BoxesAndImagesAreDrawnInTheirCells) {
  wxImage image = Body();
  const wxRect ticked = control->GetCellRect(1, kTick);
  const wxRect unticked = control->GetCellRect(0, kTick);
  // A box's frame in both, its tick only in the ticked one.
  const unsigned long frame_grey = wxColour(112, 112, 112).GetRGB();
  const unsigned long tick_grey = wxColour(32, 32, 32).GetRGB();
  EXPECT_GT(Colours(image, unticked)[frame_grey], 10);
  EXPECT_EQ(Colours(image, unticked)[tick_grey], 0);
  EXPECT_GT(Colours(image, ticked)[tick_grey], 5);
  // Each row's image, from the grid's list; none for -1.
  EXPECT_EQ(Colours(image, control->GetCellRect(0, kImage))[wxRED->GetRGB()], 100);
  EXPECT_EQ(Colours(image, control->GetCellRect(1, kImage))[wxBLUE->GetRGB()], 100);
  const auto none = Colours(image, control->GetCellRect(2, kImage));
  EXPECT_EQ(none.count(wxRED->GetRGB()) + none.count(wxBLUE->GetRGB()), 0u);
  // A list without that image draws nothing either.
  control->SetIcons({Square(*wxRED)});
  image = Body();
  EXPECT_EQ(Colours(image, control->GetCellRect(1, kImage)).count(wxBLUE->GetRGB()), 0u);
}

}  // namespace
}  // namespace kit
