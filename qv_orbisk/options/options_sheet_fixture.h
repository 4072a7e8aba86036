// The options sheet run modally over a settings file of a temporary folder,
// worked by a test as a user works it.
#pragma once

#include <gtest/gtest.h>

#include <wx/frame.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "kit/settings_store.h"
#include "kit/wx/profile_store.h"
#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/common/ui/options_prop_shts.h"
#include "qv_orbisk/options/options_pages.h"
#include "testing/build_paths.h"
#include "testing/gui/gui_harness.h"
#include "testing/temp_folder.h"

namespace qv2::options_testing {

class OptionsSheetTest : public qv::testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    kit::ResourceBundle::SetCurrent(
        kit::ResourceBundle::Load(qv::testing::BuildPath("resource_bundle")));
    frame_ = new wxFrame(nullptr, wxID_ANY, "Owner");
    frame_->Show();
  }
  void TearDown() override {
    kit::SetApplicationSettings(nullptr);
    frame_->Destroy();
    qv::testing::gui::Flush();
    kit::ResourceBundle::SetCurrent(nullptr);
    TempFolderTest::TearDown();
  }
  virtual std::filesystem::path File() const { return Folder() / "settings.ini"; }
  std::string FileText() const {
    std::ifstream in(File());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Runs the sheet of `mask` over the settings file; `drive` works the shown
  // sheet and ends it. True when it ended with OK.
  bool RunSheet(unsigned mask, const std::function<void(COptionsPropShts&)>& drive,
                const OptionsPageContext& context = {}) {
    kit::ProfileStore store(File());
    kit::SetApplicationSettings(&store);
    const int ok = qv::testing::gui::RunModal(
        [&] { return ShowOptionsDialog(mask, true, frame_, context) ? 1 : 0; },
        [&] {
          auto* sheet = qv::testing::gui::WaitForModal<COptionsPropShts>();
          ASSERT_NE(sheet, nullptr);
          drive(*sheet);
        });
    kit::SetApplicationSettings(nullptr);
    return ok == 1;
  }
  template <class Control>
  static Control& Get(wxWindow& sheet, int id) {
    auto* control = dynamic_cast<Control*>(sheet.FindWindow(id));
    EXPECT_NE(control, nullptr) << id;
    return *control;
  }
  // A button as the user clicks it (the sheet's OK and Cancel among them).
  static void Press(wxWindow& window, int id) {
    wxWindow* button = window.FindWindow(id);
    ASSERT_NE(button, nullptr) << id;
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
  }
  wxFrame* frame_ = nullptr;
};

}  // namespace qv2::options_testing
