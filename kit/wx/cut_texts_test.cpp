#include "kit/wx/cut_texts.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>

#include "kit/wx/report_control.h"
#include "testing/gui/gui_harness.h"

namespace kit {
namespace {

namespace gui = qv::testing::gui;

class CutTextsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "Checked", wxDefaultPosition, wxSize(700, 500));
    panel = new wxPanel(frame);
  }
  void TearDown() override {
    frame->Destroy();
    gui::Flush();
  }
  // A control at a fixed place and width, its own height.
  template <class T>
  T* Place(T* control, int width) {
    control->SetSize(wxSize(width, control->GetBestSize().y));
    control->Move(8, 8 + 40 * placed_++);
    return control;
  }
  wxFrame* frame = nullptr;
  wxPanel* panel = nullptr;
  int placed_ = 0;
};

// Each kind of control once too narrow for its text and once wide enough:
// only the narrow ones are named, with their window and their room.
TEST_F(CutTextsTest, NamesEveryTextWithLessRoomThanItNeedsAndNoOther) {
  const wxString long_text = "A caption that needs its room";
  Place(new wxStaticText(panel, wxID_ANY, "Static cut " + long_text), 60);
  Place(new wxStaticText(panel, wxID_ANY, "Static whole"), 300);
  Place(new wxButton(panel, wxID_ANY, "Button cut " + long_text), 60);
  Place(new wxButton(panel, wxID_ANY, "OK"), 300);
  Place(new wxCheckBox(panel, wxID_ANY, "Check cut " + long_text), 90);
  Place(new wxCheckBox(panel, wxID_ANY, "Check whole"), 300);
  Place(new wxRadioButton(panel, wxID_ANY, "Radio cut " + long_text), 90);
  const wxString items[] = {"short", "Choice item cut " + long_text};
  Place(new wxChoice(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, 2, items), 60);
  Place(new wxComboBox(panel, wxID_ANY, "short", wxDefaultPosition, wxDefaultSize, 2, items,
                       wxCB_READONLY),
        70);
  // A box the user types into holds any text: its items are not its room.
  Place(new wxComboBox(panel, wxID_ANY, "short", wxDefaultPosition, wxDefaultSize, 2, items), 70);
  // Hidden controls show nothing to cut.
  Place(new wxButton(panel, wxID_ANY, "Hidden " + long_text), 20)->Hide();
  auto* grid = new ReportControl(panel, wxID_ANY, wxPoint(380, 8), wxSize(300, 200));
  for (const auto& [item, caption, width] : {std::tuple{1, "Grid column cut " + long_text.utf8_string(), 40},
                                             std::tuple{2, std::string("Vol"), 60},
                                             std::tuple{3, std::string("   "), 10}}) {
    ReportColumnInfo c;
    c.item = item;
    c.caption = caption;
    c.width = width;
    grid->AddColumn(c);
    grid->SetColumnWidth(item, width);  // as a user or a saved view leaves it
  }
  grid->Populate();
  ASSERT_TRUE(gui::ShowAndWait(*frame));

  const std::vector<CutText> cut = FindCutTexts(*frame);
  std::vector<std::string> named;
  for (const CutText& c : cut) {
    named.push_back(c.where + " | " + c.text.substr(0, c.text.find(' ', c.text.find(' ') + 1)));
    EXPECT_LT(c.room, c.needs) << c.text;
  }
  EXPECT_EQ(named, (std::vector<std::string>{
                       "Checked: text | Static cut",
                       "Checked: button | Button cut",
                       "Checked: check box | Check cut",
                       "Checked: radio button | Radio cut",
                       "Checked: drop-down | Choice item",
                       "Checked: drop-down | Choice item",
                       "Checked: grid column | Grid column",
                   }))
      << DescribeCutTexts(cut);
}

// A static text's lines: a label of two lines in the height of one is cut.
TEST_F(CutTextsTest, AStaticTextOfMoreLinesThanItsHeightIsCut) {
  auto* text = new wxStaticText(panel, wxID_ANY, "First line\nSecond line");
  const wxSize two_lines = text->GetBestSize();
  text->SetSize(wxSize(two_lines.x, two_lines.y / 2));
  ASSERT_TRUE(gui::ShowAndWait(*frame));
  const std::vector<CutText> cut = FindCutTexts(*frame);
  ASSERT_EQ(cut.size(), 1u) << DescribeCutTexts(cut);
  EXPECT_EQ(cut[0].where, "Checked: text (height)");
  text->SetSize(two_lines);
  EXPECT_EQ(DescribeCutTexts(FindCutTexts(*frame)), "");
}

}  // namespace
}  // namespace kit
