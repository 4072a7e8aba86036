#include "kit/wx/edit_list_box.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

#include "testing/gui/gui_harness.h"

namespace kit {
namespace {

namespace gui = qv::testing::gui;

// "One", "Two", "Locked"; the hooks refuse renames to "No" and the deletion
// of "Two", and keep "Locked" from being picked or edited.
class EditListBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "Names", wxDefaultPosition, wxSize(320, 260));
    box = new EditListBox(frame, wxID_ANY, true, "Double click to edit the name.");
    for (const char* name : {"One", "Two", "Locked"}) box->Append(name, 32 + box->GetCount());
    box->SetRenameHook([](long, const std::string& text) { return text != "No"; });
    box->SetDeleteHook([this](long row) { return box->GetText(row) != "Two"; });
    const auto free = [this](long row) { return box->GetText(row) != "Locked"; };
    box->SetSelectTest(free);
    box->SetEditTest(free);
    box->SetChanged([this] { ++changes; });
    ASSERT_TRUE(gui::ShowAndWait(*frame));
  }
  void TearDown() override {
    frame->Destroy();
    gui::Flush();
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (long row = 0; row < box->GetCount(); ++row) texts.push_back(box->GetText(row));
    return texts;
  }
  // Edits the row in place: the edit box opens, the text is typed, Enter.
  bool EditInPlace(long row, const std::string& text) {
    if (!box->EditRow(row)) return false;
    wxTextCtrl* edit = box->GetListCtrl()->GetEditControl();
    if (!edit) return false;
    edit->SetValue(text);
    box->EndEdit();
    gui::Flush();
    return true;
  }

  wxFrame* frame = nullptr;
  EditListBox* box = nullptr;
  int changes = 0;
};

TEST_F(EditListBoxTest, InPlaceRenameTakesWhatTheHookLets) {
  ASSERT_TRUE(EditInPlace(0, "First"));
  EXPECT_EQ(Texts(), (std::vector<std::string>{"First", "Two", "Locked"}));
  EXPECT_EQ(changes, 1);
  // A refused edit leaves the row as it was and tells nobody.
  ASSERT_TRUE(EditInPlace(1, "No"));
  EXPECT_EQ(box->GetText(1), "Two");
  EXPECT_EQ(changes, 1);
  // A row the owner keeps is neither edited nor picked.
  EXPECT_FALSE(box->EditRow(2));
  EXPECT_FALSE(box->Select(2));
  EXPECT_EQ(box->GetSelection(), -1);
}

TEST_F(EditListBoxTest, DeletionsGoThroughTheHookAndRowsKeepTheirData) {
  EXPECT_FALSE(box->DeleteRow(1));  // "Two" refused
  ASSERT_TRUE(box->DeleteRow(0));
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Two", "Locked"}));
  EXPECT_EQ(box->GetData(1), 34);
  box->EnableDelete(true);
  EXPECT_TRUE(box->IsDeleteEnabled());
}

TEST(EditListBoxPick, WithoutEditingRowsAreOnlyPicked) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Pick");
  auto* box = new EditListBox(frame, wxID_ANY, false);
  box->Append("One", 32);
  EXPECT_FALSE(box->EditRow(0));
  EXPECT_FALSE(box->DeleteRow(0));
  EXPECT_FALSE(box->IsDeleteEnabled());
  EXPECT_TRUE(box->Select(0));
  EXPECT_EQ(box->GetSelection(), 0);
  frame->Destroy();
  gui::Flush();
}

}  // namespace
}  // namespace kit
