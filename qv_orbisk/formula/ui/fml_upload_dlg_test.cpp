// The upload dialog on the program's layout over a batch whose user switches
// and sends are stand-ins: what its buttons show in its three text boxes,
// the box for a folder without scripts, and the delete mode's texts.

#include "qv_orbisk/formula/ui/fml_upload_dlg.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "kit/wx/message_box.h"
#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/formula/custom_script_store.h"
#include "qv_orbisk/formula/formula_library.h"
#include "testing/build_paths.h"
#include "testing/file_text.h"
#include "testing/gui/gui_harness.h"
#include "testing/temp_folder.h"

namespace qv2 {
namespace {

namespace fs = std::filesystem;
namespace gui = qv::testing::gui;

// Opens the real dialog over a batch with made-up services. A test sets scripts_ or userList_ as
// the user's next answer, calls a button's method and reads the boxes back by control id.
class FmlUploadDlgTest : public qv::testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    // The layout comes from the current bundle, so it has to be set before Open calls Create.
    kit::ResourceBundle::SetCurrent(
        kit::ResourceBundle::Load(qv::testing::BuildPath("resource_bundle")));
    fs::create_directories(Folder() / "scripts");
    fs::create_directories(Folder() / "empty");
    qv::testing::WriteWholeFile(Folder() / "scripts" / "alpha.fml",
                                "<Program Name=\"ALPHA\"><Code>A : C;</Code></Program>");
    // One known user, one empty field and one unknown user: the user box should list alice alone,
    // and the log should name nobody.
    qv::testing::WriteWholeFile(Folder() / "users.csv", "alice,,nobody\n");
  }
  void TearDown() override {
    // A top-level window's Destroy may put off the deletion, so the events are flushed after it,
    // while the library and stores the run was built over still exist.
    if (dialog_) dialog_->Destroy();
    gui::Flush();
    kit::ResourceBundle::SetCurrent(nullptr);
    TempFolderTest::TearDown();
  }

  CFmlUploadDlg& Open(bool upload) {
    BatchUploadServices services;
    // Only alice counts as an existing user, which makes the other id in users.csv an error.
    services.userExists = [](const std::string& id) { return id == "alice"; };
    services.staffSession = [] { return true; };
    services.sessionUser = [] { return std::string("staff"); };
    // Each user switch is recorded in order and reported as successful, so a test can check whose
    // session the run took.
    services.switchUser = [this](const std::string& user) {
      switches_.push_back(user);
      return true;
    };
    services.sendScripts = [] { return true; };
    auto run = std::make_unique<BatchUploadRun>(upload, library_, *imported_, *custom_, services);
    // Made with new because TearDown ends it through Destroy, which deletes the window itself.
    dialog_ = new CFmlUploadDlg(upload, std::move(run));
    EXPECT_TRUE(dialog_->Create());
    // The pickers read the fixture's fields when they are called, so a test can change the answer
    // between two presses.
    dialog_->SetPickers(
        {[this](wxWindow*) { return scripts_; }, [this](wxWindow*) { return userList_; }});
    dialog_->Show();
    gui::Flush();
    return *dialog_;
  }
  // A missing control gives its own text, so it cannot pass for an empty box.
  std::string Text(int id) {
    auto* control = dynamic_cast<wxTextCtrl*>(dialog_->FindWindow(id));
    return control ? control->GetValue().utf8_string() : "(no control)";
  }

  // Declared before the two stores, which are made from it and are destroyed before it.
  FormulaLibrary library_;
  std::unique_ptr<CustomizedScript> imported_ = make_customized_script(library_, nullptr);
  std::unique_ptr<CustomizedScript> custom_ = make_custom_script_store(library_, nullptr);
  CFmlUploadDlg* dialog_ = nullptr;
  std::vector<std::string> scripts_;
  std::string userList_;
  std::vector<std::string> switches_;
};

TEST_F(FmlUploadDlgTest, TheButtonsFillTheirBoxesAndAFolderWithoutScriptsIsRefused) {
  CFmlUploadDlg& dialog = Open(true);
  EXPECT_EQ(dialog.GetTitle().utf8_string(), "Upload Formula Dialog");

  kit::ScopedMessageBoxCapture boxes(wxID_OK);
  scripts_ = {(Folder() / "scripts").string()};
  dialog.OnBrowse();
  EXPECT_EQ(Text(CFmlUploadDlg::kFiles), "alpha.fml\n");
  // A folder without scripts brings one box and leaves the earlier choice of alpha.fml in place.
  scripts_ = {(Folder() / "empty").string()};
  dialog.OnBrowse();
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Cannot find fml files, please select a new folder");
  EXPECT_EQ(Text(CFmlUploadDlg::kFiles), "alpha.fml\n");
  scripts_.clear();  // cancelled
  dialog.OnBrowse();
  EXPECT_EQ(dialog.Run().FileNames().size(), 1u);

  userList_ = (Folder() / "users.csv").string();
  dialog.OnImportUsers();
  EXPECT_EQ(Text(CFmlUploadDlg::kUsers), "alice\n");
  EXPECT_EQ(Text(CFmlUploadDlg::kLog), "Error: User Id (nobody) not found!\n");

  dialog.OnRun();
  // The run switches to alice for her scripts and then back to staff, the session's own user.
  EXPECT_EQ(switches_, (std::vector<std::string>{"alice", "staff"}));
  EXPECT_NE(Text(CFmlUploadDlg::kLog).find("alice --- alpha.fml: upload"), std::string::npos);
  EXPECT_TRUE(dialog.FindWindow(wxID_OK)->IsEnabled());
  gui::SaveScreenshot(dialog, "formula_upload_dialog_test");
}

// The layout's title is the upload one, so these texts show that Create replaced both the caption
// and the button's label.
TEST_F(FmlUploadDlgTest, DeleteModeNamesItselfAndItsButton) {
  CFmlUploadDlg& dialog = Open(false);
  EXPECT_EQ(dialog.GetTitle().utf8_string(), "Delete Formula Dialog");
  auto* button = dynamic_cast<wxButton*>(dialog.FindWindow(CFmlUploadDlg::kRun));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->GetLabel().utf8_string(), "Delete");
  // With no users the run only gives the session back: no switch at all.
  dialog.OnRun();
  EXPECT_TRUE(switches_.empty());
  EXPECT_EQ(Text(CFmlUploadDlg::kLog), "");
}

}  // namespace
}  // namespace qv2
