// The combo box with item data and the date field, on the display.
#include "kit/wx/item_data_combo.h"

#include <gtest/gtest.h>
#include <wx/combobox.h>
#include <wx/datectrl.h>
#include <wx/dateevt.h>
#include <wx/frame.h>

#include <memory>

#include "kit/wx/date_field.h"
#include "testing/gui/gui_harness.h"

namespace {

namespace gui = qv::testing::gui;

// A wxWidgets frame is given up through Destroy, not delete, and it takes its child controls with
// it.
struct FrameDeleter {
  void operator()(wxFrame* frame) const { frame->Destroy(); }
};

// Asks an empty box first, then one with three items, and finally the box after Clear, where count
// and selection must be back to 0 and -1.
TEST(ItemDataComboTest, ItemsKeepTheirDataAndPrefixesFindThemFromAStartItem) {
  std::unique_ptr<wxFrame, FrameDeleter> frame(new wxFrame(nullptr, wxID_ANY, "combo"));
  kit::ItemDataCombo combo(new wxComboBox(frame.get(), wxID_ANY));
  EXPECT_EQ(combo.GetItemData(0), "");
  EXPECT_EQ(combo.FindPrefix("a"), -1);
  combo.Append("A123 - Alice", "A123");
  combo.Append("B456 - Bob", "B456");
  combo.Append("a789 - Ann", "A789");
  EXPECT_EQ(combo.GetCount(), 3);
  EXPECT_EQ(combo.GetItemData(1), "B456");
  EXPECT_EQ(combo.GetItemData(3), "");
  EXPECT_EQ(combo.GetItemData(-1), "");

  struct Case {
    const char* prefix;
    int start;
    int found;
  };
  // "A" from 1 passes over Bob and finds item 2; "b456 - B" from 2 wraps past 0 to 1; "a7" from 9
  // and "A" from -4 both begin at 0. An empty prefix stays on its start item.
  const Case cases[] = {
      {"a", 0, 0},   {"A", 1, 2},  {"a", 2, 2},    {"b456 - B", 2, 1}, {"A123 - Alice!", 0, -1},
      {"", 1, 1},    {"c", 0, -1}, {"a7", 9, 2},   {"A", -4, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(combo.FindPrefix(c.prefix, c.start), c.found) << c.prefix << " from " << c.start;
  }
  combo.SetSelection(2);
  EXPECT_EQ(combo.GetSelection(), 2);
  EXPECT_EQ(combo.GetText(), "a789 - Ann");
  combo.Clear();
  EXPECT_EQ(combo.GetCount(), 0);
  EXPECT_EQ(combo.GetSelection(), -1);
}

TEST(DateFieldTest, ShowsDayMonthYearWhateverTheLocale) {
  std::unique_ptr<wxFrame, FrameDeleter> frame(new wxFrame(nullptr, wxID_ANY, "date"));
  auto* picker = new wxDatePickerCtrl(frame.get(), wxID_ANY);
  kit::DateField field(picker);
  ASSERT_TRUE(gui::ShowAndWait(*frame));
  // The 5th of March has different day and month numbers, so a swapped order would show.
  field.SetDate({2021, 3, 5});
  EXPECT_EQ(field.GetDate(), (kit::CalendarDate{2021, 3, 5}));
  EXPECT_EQ(field.ShownText(), "05-03-2021");

  // A date chosen in the calendar: the picker writes its own form first.
  picker->SetValue(wxDateTime(28, wxDateTime::Dec, 2026));
  // SetValue called by the program sends no event, so the test sends the one a user's choice would
  // cause.
  wxDateEvent changed(picker, picker->GetValue(), wxEVT_DATE_CHANGED);
  picker->GetEventHandler()->ProcessEvent(changed);
  // Polls for the text, which leaves room for the field to put its own form in after the event has
  // been handled.
  EXPECT_TRUE(gui::RunUntil([&] { return field.ShownText() == "28-12-2026"; }));
  EXPECT_EQ(field.GetDate(), (kit::CalendarDate{2026, 12, 28}));
}

}  // namespace
