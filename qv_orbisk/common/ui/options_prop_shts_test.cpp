#include "qv_orbisk/common/ui/options_prop_shts.h"

#include <gtest/gtest.h>
#include <wx/bookctrl.h>
#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "testing/gui/gui_harness.h"

namespace {

namespace gui = qv::testing::gui;

wxPanel* Page(wxBookCtrlBase* book, const char* option) {
  auto* page = new wxPanel(book);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(new wxCheckBox(page, wxID_ANY, option), 0, wxALL, 10);
  page->SetSizer(sizer);
  return page;
}

TEST(OptionsPropShtsTest, ButtonsStandAtTheRightWithoutHelp) {
  COptionsPropShts sheet("Options", nullptr, 1);
  wxBookCtrlBase* book = sheet.GetBookCtrl();
  book->AddPage(Page(book, "Show grid lines"), "General");
  book->AddPage(Page(book, "Flash changed prices"), "Quotes");
  book->AddPage(Page(book, "Confirm orders"), "Trading");
  int result =
      gui::RunModal([&] { return sheet.ShowModal(); },
                    [&] {
                      ASSERT_NE(gui::WaitForModal<COptionsPropShts>(), nullptr);
                      EXPECT_EQ(book->GetSelection(), 1);
                      EXPECT_EQ(sheet.FindWindow(wxID_HELP), nullptr);
                      wxWindow* ok = sheet.FindWindow(wxID_OK);
                      wxWindow* cancel = sheet.FindWindow(wxID_CANCEL);
                      wxWindow* apply = sheet.FindWindow(wxID_APPLY);
                      ASSERT_TRUE(ok && cancel && apply);
                      EXPECT_FALSE(apply->IsEnabled());
                      sheet.SetModified();
                      EXPECT_TRUE(apply->IsEnabled());
                      // OK, Cancel, Apply from left to right, 6 pixels apart, closed up at the
                      // right.
                      EXPECT_EQ(cancel->GetPosition().x, ok->GetRect().GetRight() + 1 + 6);
                      EXPECT_EQ(apply->GetPosition().x, cancel->GetRect().GetRight() + 1 + 6);
                      EXPECT_NEAR(apply->GetRect().GetRight() + 1, sheet.GetClientSize().x, 16);
                      gui::SaveScreenshot(sheet, "options_property_sheet");
                      wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
                      click.SetEventObject(ok);
                      ok->HandleWindowEvent(click);
                    });
  EXPECT_EQ(result, wxID_OK);
}

}  // namespace
