#include "qv_orbisk/common/ui/options_prop_shts.h"

#include <gtest/gtest.h>
#include <wx/bookctrl.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>

#include <functional>
#include <string>
#include <vector>

#include "testing/gui/gui_harness.h"

namespace {

namespace gui = qv::testing::gui;

// A page with one option that writes down each notice of the sheet as
// "<name> <notice>".
class RecordingPage : public COptionsPropPage {
 public:
  RecordingPage(COptionsPropShts& sheet, std::string name, std::vector<std::string>& log)
      : COptionsPropPage(sheet), name_(std::move(name)), log_(log) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxCheckBox(this, wxID_ANY, wxString::FromUTF8(name_)), 0, wxALL, 10);
    SetSizer(sizer);
  }
  void OnSetActive() override { log_.push_back(name_ + " active"); }
  bool CanApply() override {
    log_.push_back(name_ + " asked");
    return !refuse;
  }
  void OnApply() override { log_.push_back(name_ + " apply"); }
  void OnCancel() override { log_.push_back(name_ + " cancel"); }
  bool refuse = false;

 private:
  std::string name_;
  std::vector<std::string>& log_;
};

void Click(wxWindow& sheet, int id) { ASSERT_TRUE(gui::PressButton(sheet, id)) << id; }

struct Sheet {
  explicit Sheet(unsigned first = 0) : sheet("Options", nullptr, first) {
    for (const char* name : {"General", "Quotes", "Trading"}) {
      pages.push_back(new RecordingPage(sheet, name, log));
      sheet.AddPage(pages.back(), name);
    }
  }
  // Runs the sheet modally; `drive` works it and closes it.
  int Run(const std::function<void()>& drive) {
    return gui::RunModal([&] { return sheet.ShowModal(); },
                         [&] {
                           ASSERT_NE(gui::WaitForModal<COptionsPropShts>(), nullptr);
                           drive();
                         });
  }
  std::vector<std::string> log;
  COptionsPropShts sheet;
  std::vector<RecordingPage*> pages;
};

TEST(OptionsPropShtsTest, ButtonsStandAtTheRightWithoutHelp) {
  Sheet s(1);
  COptionsPropShts& sheet = s.sheet;
  int result = s.Run([&] {
    EXPECT_EQ(sheet.GetBookCtrl()->GetSelection(), 1);
    EXPECT_EQ(sheet.FindWindow(wxID_HELP), nullptr);
    wxWindow* ok = sheet.FindWindow(wxID_OK);
    wxWindow* cancel = sheet.FindWindow(wxID_CANCEL);
    wxWindow* apply = sheet.FindWindow(wxID_APPLY);
    ASSERT_TRUE(ok && cancel && apply);
    EXPECT_FALSE(apply->IsEnabled());
    s.pages[0]->SetModified();
    EXPECT_TRUE(apply->IsEnabled());
    // OK, Cancel, Apply from left to right, 6 pixels apart, closed up at the
    // right.
    EXPECT_EQ(cancel->GetPosition().x, ok->GetRect().GetRight() + 1 + 6);
    EXPECT_EQ(apply->GetPosition().x, cancel->GetRect().GetRight() + 1 + 6);
    EXPECT_NEAR(apply->GetRect().GetRight() + 1, sheet.GetClientSize().x, 16);
    gui::SaveScreenshot(sheet, "options_property_sheet");
    Click(sheet, wxID_OK);
  });
  EXPECT_EQ(result, wxID_OK);
}

// Each page is told when it shows; Apply reaches only the pages holding a
// change and turns itself off; OK reaches every page once.
TEST(OptionsPropShtsTest, PagesAreToldWhenShownAndApplyReachesOnlyChangedPages) {
  Sheet s(1);
  COptionsPropShts& sheet = s.sheet;
  using Log = std::vector<std::string>;
  const int result = s.Run([&] {
    EXPECT_EQ(s.log, Log{"Quotes active"});
    sheet.GetBookCtrl()->SetSelection(2);
    sheet.GetBookCtrl()->SetSelection(1);
    EXPECT_EQ(s.log, (Log{"Quotes active", "Trading active", "Quotes active"}));
    s.log.clear();
    s.pages[2]->SetModified();
    Click(sheet, wxID_APPLY);
    EXPECT_EQ(s.log, (Log{"Trading asked", "Trading apply"}));
    EXPECT_FALSE(s.pages[2]->IsModified());
    EXPECT_FALSE(sheet.FindWindow(wxID_APPLY)->IsEnabled());
    // A page that takes its change back turns Apply off again.
    s.pages[0]->SetModified();
    s.pages[0]->SetModified(false);
    EXPECT_FALSE(sheet.FindWindow(wxID_APPLY)->IsEnabled());
    s.log.clear();
    Click(sheet, wxID_OK);
  });
  EXPECT_EQ(result, wxID_OK);
  EXPECT_EQ(s.log, (Log{"General asked", "Quotes asked", "Trading asked", "General apply",
                        "Quotes apply", "Trading apply"}));
}

// A page refusing its values keeps the sheet open on it, for OK and for
// Apply alike, and nothing is applied.
TEST(OptionsPropShtsTest, ARefusingPageKeepsTheSheetOpenOnItself) {
  Sheet s;
  COptionsPropShts& sheet = s.sheet;
  const int result = s.Run([&] {
    s.pages[1]->refuse = true;
    s.pages[1]->SetModified();
    Click(sheet, wxID_APPLY);
    EXPECT_EQ(sheet.GetBookCtrl()->GetSelection(), 1);
    sheet.GetBookCtrl()->SetSelection(0);
    Click(sheet, wxID_OK);
    EXPECT_TRUE(sheet.IsShown());
    EXPECT_EQ(sheet.GetBookCtrl()->GetSelection(), 1);
    for (const std::string& line : s.log) EXPECT_EQ(line.find("apply"), std::string::npos) << line;
    s.pages[1]->refuse = false;
    s.log.clear();
    Click(sheet, wxID_OK);
  });
  EXPECT_EQ(result, wxID_OK);
  EXPECT_EQ(s.log.back(), "Trading apply");
}

// However the sheet ends without OK, each page hears Cancel once, and none
// is applied.
TEST(OptionsPropShtsTest, EveryEndButOkIsACancelForEachPage) {
  using Log = std::vector<std::string>;
  const Log cancelled{"General cancel", "Quotes cancel", "Trading cancel"};
  const std::vector<std::pair<const char*, std::function<void(COptionsPropShts&)>>> ends{
      {"Cancel button", [](COptionsPropShts& sheet) { Click(sheet, wxID_CANCEL); }},
      {"close box", [](COptionsPropShts& sheet) { sheet.Close(); }},
      {"a caller's end", [](COptionsPropShts& sheet) { sheet.EndModal(wxID_CANCEL); }},
  };
  for (const auto& [how, end] : ends) {
    SCOPED_TRACE(how);
    Sheet s;
    const int result = s.Run([&] {
      s.pages[0]->SetModified();
      s.log.clear();
      end(s.sheet);
    });
    EXPECT_EQ(result, wxID_CANCEL);
    EXPECT_EQ(s.log, cancelled);
  }
}

}  // namespace
