/*
 * Runs the template dialog against a real list and real template files, and checks both what the
 * controls show and what is stored. The edits go through the list box as a user's would, and
 * `Names()` and `FileOf()` then tell whether they reached the list and the disk. The dialogs are
 * never run modally, so `OnOK` just sets the return code and the controls can still be read after
 * it. Row numbers follow the order in which `SetUp` fills the list, and shift down after a
 * deletion.
 */
#include "qv_orbisk/session/ui/template_config_dlg.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "kit/wx/edit_list_box.h"
#include "kit/wx/message_box.h"
#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/session/template_store.h"
#include "qv_orbisk/session/template_store_fixture.h"
#include "testing/build_paths.h"
#include "testing/gui/gui_harness.h"

namespace {

namespace gui = qv::testing::gui;
namespace fs = std::filesystem;

void Press(wxWindow& dialog, int button_id) { ASSERT_TRUE(gui::PressButton(dialog, button_id)); }

// File templates "Gold", "Silver" and the read-only built-in "Fixed".
class TemplateDialogTest : public qv::testing::TemplateHomeTest {
 protected:
  void SetUp() override {
    TemplateHomeTest::SetUp();
    // The dialog loads its layout from the current bundle; without one `IsLoaded()` is false.
    kit::ResourceBundle::SetCurrent(
        kit::ResourceBundle::Load(qv::testing::BuildPath("resource_bundle")));
    for (const char* name : {"Gold", "Silver"}) ASSERT_TRUE(group_.SaveAs(&sample_, name));
    // Gives rows 0 "Gold", 1 "Silver" and 2 "Fixed". "Fixed" is put straight into the list with
    // the load flag alone, which is why it can be neither renamed nor deleted.
    list_.items.push_back(std::make_shared<CMemoryTempalteItem>("Fixed", CTemplateItem::kLoad));
  }
  void TearDown() override {
    // Pending window events run while the bundle and the template folder are still in place; the
    // rest undoes `SetUp` in reverse order.
    gui::Flush();
    kit::ResourceBundle::SetCurrent(nullptr);
    TemplateHomeTest::TearDown();
  }
  // Reads the template list and not the box, so edits that wait for OK do not show here.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& item : list_.items) names.push_back(item->GetName());
    return names;
  }
  bool FileOf(const std::string& name) const {
    return fs::exists(KindFolder("Layout") / (name + ".xml"));
  }

  TemplateList list_{"Layout"};
  // Keeps to the list declared above it: what `group_` saves appears in `list_`.
  CTemplateGroupHelper group_{&list_, "", get_template_extension()};
  qv::testing::TemplateSample sample_;
};

TEST_F(TemplateDialogTest, OrganiseRefusesBadNamesInTheBoxAndTellsStoreRefusals) {
  // Appended after the fixture's three, so "Bronze" is row 3.
  ASSERT_TRUE(group_.SaveAs(&sample_, "Bronze"));
  CTemplateConfigDlg dialog(&list_, true, nullptr);
  ASSERT_TRUE(dialog.IsLoaded());
  kit::EditListBox& box = *dialog.GetListBox();
  EXPECT_EQ(dialog.GetTitle(), "Organize Templates ...");
  EXPECT_FALSE(dialog.GetNameBox()->IsShown());
  ASSERT_EQ(box.GetCount(), 4);
  EXPECT_EQ(box.GetData(3), 35);

  // The read-only row is neither picked, edited nor deleted.
  EXPECT_FALSE(box.Select(2));
  EXPECT_FALSE(box.EditRow(2));
  EXPECT_FALSE(box.RenameRow(2, "Mine"));

  // "gold" beside "Gold" is refused in the box; "a/b" and "" disable OK with
  // the warning shown, until corrected.
  EXPECT_FALSE(box.RenameRow(1, "gold"));
  EXPECT_EQ(box.GetText(1), "Silver");
  for (const char* bad : {"a/b", ""}) {
    SCOPED_TRACE(bad);
    // The box takes the bad name and returns true; it is the check afterwards that disables OK.
    ASSERT_TRUE(box.RenameRow(1, bad));
    EXPECT_FALSE(dialog.GetOkButton()->IsEnabled());
    EXPECT_TRUE(dialog.GetWarningLabel()->IsShown());
  }
  ASSERT_TRUE(box.RenameRow(1, "Copper"));
  EXPECT_TRUE(dialog.GetOkButton()->IsEnabled());
  EXPECT_FALSE(dialog.GetWarningLabel()->IsShown());
  ASSERT_TRUE(box.Select(0));
  // Lets pending events run, so that the delete button is read after the selection has been
  // handled.
  gui::Flush();
  EXPECT_TRUE(box.IsDeleteEnabled());
  ASSERT_TRUE(gui::ShowAndWait(dialog));
  gui::SaveScreenshot(dialog, "template_dialog_organize");

  // Renames run before deletions, so "Silver" cannot take the name of
  // "Gold" deleted here; "Bronze" lost its file behind the program's back.
  // One "Warning" box names both after OK.
  ASSERT_TRUE(box.RenameRow(1, "Silver"));
  // The rows go from Gold, Silver, Fixed, Bronze to Silver, Fixed, Bronze. Row 0 is now "Silver",
  // and the box lets it become "Gold" because no other row has that name any more. Row 2 is
  // "Bronze".
  ASSERT_TRUE(box.DeleteRow(0));
  ASSERT_TRUE(box.RenameRow(0, "Gold"));
  ASSERT_TRUE(box.DeleteRow(2));
  fs::remove(KindFolder("Layout") / "Bronze.xml");
  kit::ScopedMessageBoxCapture boxes(wxID_OK);
  Press(dialog, wxID_OK);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].caption, "Warning");
  EXPECT_NE(boxes.Shown()[0].text.find("\"Silver\" was not renamed to \"Gold\""),
            std::string::npos);
  EXPECT_NE(boxes.Shown()[0].text.find("\"Bronze\" was not deleted"), std::string::npos);
  // "Silver" kept its name and "Bronze" its entry, since both changes were refused, while the
  // deletion of "Gold" went through.
  EXPECT_EQ(Names(), (std::vector<std::string>{"Silver", "Fixed", "Bronze"}));
  EXPECT_FALSE(FileOf("Gold"));
}

TEST_F(TemplateDialogTest, OrganiseAppliesAtOkAndNothingAtCancel) {
  // The cancel round has to come first: it leaves the list as it was, and the OK round starts from
  // the same three templates.
  for (const bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    CTemplateConfigDlg dialog(&list_, true, nullptr);
    ASSERT_TRUE(dialog.IsLoaded());
    kit::EditListBox& box = *dialog.GetListBox();
    ASSERT_TRUE(box.RenameRow(1, "Copper"));
    ASSERT_TRUE(box.DeleteRow(0));
    EXPECT_FALSE(box.DeleteRow(1));  // "Fixed", now the second row, is read-only
    kit::ScopedMessageBoxCapture boxes(wxID_OK);
    if (ok) {
      Press(dialog, wxID_OK);
    } else {
      // Nothing is pressed in this round; the dialog is simply dropped with its edits, which must
      // not have touched the list.
      EXPECT_EQ(Names(), (std::vector<std::string>{"Gold", "Silver", "Fixed"}));
      continue;
    }
    EXPECT_TRUE(boxes.Shown().empty());
    // The deletion and the rename do not get in each other's way here, so both are applied and no
    // box appears.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Copper", "Fixed"}));
    EXPECT_FALSE(FileOf("Gold"));
    EXPECT_TRUE(FileOf("Copper"));
  }
}

TEST_F(TemplateDialogTest, SaveAsSwitchesItsButtonAndHandsTheNameAsTyped) {
  CTemplateConfigDlg dialog(&list_, false, nullptr);
  ASSERT_TRUE(dialog.IsLoaded());
  EXPECT_EQ(dialog.GetTitle(), "Save Template As ...");
  // The list and the box say what they are for.
  const auto label = [](wxWindow& window, int id) {
    auto* text = dynamic_cast<wxStaticText*>(window.FindWindow(id));
    return text && text->IsShown() ? text->GetLabel().utf8_string() : std::string("(none)");
  };
  EXPECT_EQ(label(dialog, CTemplateConfigDlg::kListLabel),
            "Saved templates (pick one to overwrite it):");
  EXPECT_EQ(label(dialog, CTemplateConfigDlg::kNameLabel), "Save the current settings as:");
  {
    // A second dialog over the same list, in its own block so that it is gone before the save-as
    // checks go on.
    CTemplateConfigDlg organise(&list_, true, nullptr);
    ASSERT_TRUE(organise.IsLoaded());
    EXPECT_EQ(label(organise, CTemplateConfigDlg::kListLabel), "Saved templates:");
    EXPECT_EQ(label(organise, CTemplateConfigDlg::kNameLabel), "(none)");
  }
  wxTextCtrl& name = *dialog.GetNameBox();
  wxButton& ok = *dialog.GetOkButton();
  struct Typed {
    const char* text;
    bool enabled;
    const char* label;
    bool warning;
  };
  // Blank names disable OK without a warning, while "a/b" also shows one. "gold" matches "Gold"
  // whatever the case, so the button offers to overwrite; "fixed" matches too, but that template
  // is read-only and OK stays disabled. " Brass " matches nothing and is a new name.
  for (const Typed& t : std::vector<Typed>{{"", false, "Save", false},
                                           {"   ", false, "Save", false},
                                           {"a/b", false, "Save", true},
                                           {"gold", true, "Overwrite", false},
                                           {"fixed", false, "Overwrite", true},
                                           {" Brass ", true, "Save", false}}) {
    SCOPED_TRACE(t.text);
    name.SetValue(t.text);  // sends the change, as typing does
    EXPECT_EQ(ok.IsEnabled(), t.enabled);
    EXPECT_EQ(ok.GetLabel(), t.label);
    EXPECT_EQ(dialog.GetWarningLabel()->IsShown(), t.warning);
  }
  // Picking a row copies its name into the box and checks again.
  ASSERT_TRUE(dialog.GetListBox()->Select(1));
  gui::Flush();
  EXPECT_EQ(name.GetValue(), "Silver");
  EXPECT_EQ(ok.GetLabel(), "Overwrite");
  ASSERT_TRUE(gui::ShowAndWait(dialog));
  gui::SaveScreenshot(dialog, "template_dialog_save_as");
  name.SetValue(" Brass ");
  Press(dialog, wxID_OK);
  // The blanks around the name are kept: trimming is left to the caller.
  EXPECT_EQ(dialog.GetChosenName(), " Brass ");
  EXPECT_EQ(Names().size(), 3u);  // the dialog saves nothing itself
}

}  // namespace
