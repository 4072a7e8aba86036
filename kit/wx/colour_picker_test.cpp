// The colour picker's default entry and the one way the program asks for a
// colour.
#include "kit/wx/colour_picker.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/clrpicker.h>
#include <wx/frame.h>

#include <vector>

#include "testing/gui/gui_harness.h"

namespace kit {
namespace {

namespace gui = qv::testing::gui;

class ColourPickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "Colours");
    picker = new ColourPicker(frame, 2181, wxColour(1, 2, 3), wxColour(0, 128, 0));
    picker->on_changed = [this](const wxColour& c) { heard.push_back(c); };
  }
  void TearDown() override {
    frame->Destroy();
    gui::Flush();
  }
  wxFrame* frame = nullptr;
  ColourPicker* picker = nullptr;
  std::vector<wxColour> heard;
};

TEST_F(ColourPickerTest, TheDefaultEntryGivesTheDefaultColourAndTellsOnlyOfAChange) {
  EXPECT_EQ(picker->GetColour(), wxColour(1, 2, 3));
  EXPECT_EQ(picker->GetId(), 2181);
  wxCommandEvent click(wxEVT_BUTTON, picker->GetDefaultButton()->GetId());
  click.SetEventObject(picker->GetDefaultButton());
  picker->GetDefaultButton()->GetEventHandler()->ProcessEvent(click);
  EXPECT_EQ(picker->GetColour(), wxColour(0, 128, 0));
  picker->ChooseDefault();  // already the default: nothing to tell
  EXPECT_EQ(heard, (std::vector<wxColour>{wxColour(0, 128, 0)}));
  // A new default is what the entry gives from then on; setting the colour
  // from code tells nothing.
  picker->SetDefaultColour(wxColour(9, 9, 9));
  picker->SetColour(wxColour(4, 5, 6));
  EXPECT_EQ(heard.size(), 1u);
  picker->ChooseDefault();
  EXPECT_EQ(picker->GetColour(), wxColour(9, 9, 9));
  // The toolkit's picker telling of the user's choice.
  picker->GetPickerCtrl()->SetColour(wxColour(7, 7, 7));
  wxColourPickerEvent changed(picker->GetPickerCtrl(), picker->GetPickerCtrl()->GetId(),
                              wxColour(7, 7, 7));
  picker->GetPickerCtrl()->GetEventHandler()->ProcessEvent(changed);
  EXPECT_EQ(heard.back(), wxColour(7, 7, 7));
  EXPECT_EQ(heard.size(), 3u);
}

TEST(ChooseColour, AnInstalledChooserAnswersInPlaceOfTheDialog) {
  wxColour asked;
  ColourChooser previous = SetColourChooser([&](wxWindow*, const wxColour& initial) {
    asked = initial;
    return std::optional<wxColour>(wxColour(1, 1, 1));
  });
  EXPECT_EQ(ChooseColour(nullptr, wxColour(5, 5, 5)), wxColour(1, 1, 1));
  EXPECT_EQ(asked, wxColour(5, 5, 5));
  SetColourChooser([](wxWindow*, const wxColour&) { return std::optional<wxColour>(); });
  EXPECT_FALSE(ChooseColour(nullptr, *wxBLACK));
  SetColourChooser(std::move(previous));
}

}  // namespace
}  // namespace kit
