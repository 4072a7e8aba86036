// Editing cells in place in the kit grid: how an edit starts (F2, typing, a
// double click), how it ends (Enter or focus loss commit, Esc cancels), which
// cell it names, and the drop-down editor of a column with choices.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "kit/wx/report_control.h"
#include "testing/gui/gui_harness.h"

namespace kit {
namespace {

namespace gui = qv::testing::gui;

// The columns' items: a name, a rate typed in, a kind picked from a list,
// and a column nobody edits.
enum Item : int { kName, kRate, kKind, kLocked };

class EditRecord : public ReportRecord {
 public:
  EditRecord(std::string name, std::string rate)
      : cells_{std::move(name), std::move(rate), "A", "x"} {}
  std::string GetCaption(int item) const override { return cells_[static_cast<std::size_t>(item)]; }
  std::vector<std::string> cells_;
};

struct Change {
  const ReportRecord* record;
  int item;
  std::string text;
  friend bool operator==(const Change&, const Change&) = default;
};

class ReportEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "Edit", wxDefaultPosition, wxSize(500, 300));
    control = new ReportControl(frame, wxID_ANY, wxDefaultPosition, wxSize(480, 200));
    other = new wxButton(frame, wxID_ANY, "Other", wxPoint(0, 220));
    for (int item : {kName, kRate, kKind, kLocked}) {
      ReportColumnInfo c;
      c.item = item;
      c.caption = "C" + std::to_string(item);
      c.width = 100;
      c.auto_size = false;
      c.editable = item == kRate || item == kKind;
      if (item == kKind) c.choices = {"A", "B", "C"};
      control->AddColumn(c);
    }
    for (const char* name : {"EUR", "USD", "GBP", "JPY"}) {
      auto record = std::make_unique<EditRecord>(name, "1.5");
      records.push_back(record.get());
      control->InsertRecord(control->GetRecordCount(), std::move(record));
    }
    control->Populate();
    control->on_value_changed = [this](ReportRecord& record, int item, const std::string& text) {
      changes.push_back({&record, item, text});
    };
    ASSERT_TRUE(gui::ShowAndWait(*frame));
  }
  void TearDown() override {
    frame->Destroy();
    gui::Flush();
  }
  static void Send(wxWindow& window, wxEventType type, int code) {
    wxKeyEvent e(type);
    e.m_keyCode = code;
    e.m_uniChar = static_cast<wxChar>(code);
    e.SetEventObject(&window);
    window.ProcessWindowEvent(e);
  }
  void BodyKey(int code) { Send(*control->GetBody(), wxEVT_KEY_DOWN, code); }
  void Type(wxChar c) { Send(*control->GetBody(), wxEVT_CHAR, c); }
  void EditorKey(int code) {
    ASSERT_NE(control->GetEditor(), nullptr);
    Send(*control->GetEditor(), wxEVT_KEY_DOWN, code);
  }
  wxTextCtrl* Box() const { return dynamic_cast<wxTextCtrl*>(control->GetEditor()); }
  void Mouse(wxEventType type, int row, int item) {
    const wxRect cell = control->GetCellRect(row, item);
    ASSERT_FALSE(cell.IsEmpty());
    wxMouseEvent e(type);
    e.SetPosition(wxPoint(cell.x + 5, cell.y + cell.height / 2));
    e.SetEventObject(control->GetBody());
    control->GetBody()->ProcessWindowEvent(e);
  }

  wxFrame* frame = nullptr;
  ReportControl* control = nullptr;
  wxButton* other = nullptr;
  std::vector<EditRecord*> records;
  std::vector<Change> changes;
};

TEST_F(ReportEditTest, F2EditsTheFocusedRowAndEnterCommitsTheNewText) {
  control->SetFocusedRow(1);
  BodyKey(WXK_F2);
  ASSERT_NE(Box(), nullptr);
  EXPECT_EQ(control->GetEditRow(), 1);
  EXPECT_EQ(control->GetEditItem(), kRate);  // the first editable column
  EXPECT_EQ(Box()->GetValue(), "1.5");
  EXPECT_EQ(Box()->GetRect(), control->GetCellRect(1, kRate));
  Box()->SetValue("1.25");
  gui::Flush();
  EXPECT_FALSE(gui::SaveScreenshot(*frame, "report_control_edit").empty());
  EditorKey(WXK_RETURN);
  EXPECT_FALSE(control->IsEditing());
  EXPECT_EQ(changes, (std::vector<Change>{{records[1], kRate, "1.25"}}));
  EXPECT_EQ(control->GetFocusedRow(), 1);
  // An edit that leaves the text as it was tells nothing.
  BodyKey(WXK_F2);
  EditorKey(WXK_NUMPAD_ENTER);
  EXPECT_EQ(changes.size(), 1u);
}

TEST_F(ReportEditTest, TypingStartsAnEditWithTheCharacterAndEscRestores) {
  control->SetFocusedRow(2);
  Type('7');
  ASSERT_NE(Box(), nullptr);
  EXPECT_EQ(Box()->GetValue(), "7");
  EditorKey(WXK_ESCAPE);
  EXPECT_FALSE(control->IsEditing());
  EXPECT_TRUE(changes.empty());
  EXPECT_EQ(records[2]->GetCaption(kRate), "1.5");
  EXPECT_EQ(control->GetFocusedRow(), 2);
  // Control characters and a grid without a focused row begin nothing.
  Type(WXK_BACK);
  EXPECT_FALSE(control->IsEditing());
  control->ClearSelection();
  Type('7');
  EXPECT_FALSE(control->IsEditing());
}

TEST_F(ReportEditTest, AKeyboardEditLandsInTheFocusedRowNotTheOneLastClicked) {
  control->on_double_click = [](int, int) {};
  Mouse(wxEVT_LEFT_DOWN, 0, kRate);  // the last click: row 0
  BodyKey(WXK_DOWN);
  BodyKey(WXK_DOWN);
  BodyKey(WXK_F2);
  ASSERT_NE(Box(), nullptr);
  EXPECT_EQ(control->GetEditRow(), 2);
  Box()->SetValue("2");
  EditorKey(WXK_RETURN);
  EXPECT_EQ(changes, (std::vector<Change>{{records[2], kRate, "2"}}));
}

TEST_F(ReportEditTest, OnlyEditableCellsOpenAnEditor) {
  // A double click edits the cell clicked, and only an editable one.
  Mouse(wxEVT_LEFT_DCLICK, 0, kName);
  EXPECT_FALSE(control->IsEditing());
  Mouse(wxEVT_LEFT_DCLICK, 3, kRate);
  EXPECT_EQ(control->GetEditRow(), 3);
  control->CancelEdit();
  // The owner locks single cells.
  control->can_edit = [this](const ReportRecord& r, int item) {
    return !(&r == records[0] && item == kRate);
  };
  EXPECT_FALSE(control->EditCell(0, kRate));
  EXPECT_FALSE(control->EditCell(0, kLocked));
  EXPECT_FALSE(control->EditCell(99, kRate));
  // F2 on the locked row goes to the next editable cell of that row.
  control->SetFocusedRow(0);
  BodyKey(WXK_F2);
  EXPECT_EQ(control->GetEditItem(), kKind);
  control->CancelEdit();
  // A hidden column is not edited.
  control->SetColumnVisible(kRate, false);
  EXPECT_FALSE(control->EditCell(1, kRate));
}

TEST_F(ReportEditTest, ARepopulatingOwnerKeepsTheEditedRowFocused) {
  // The owner stores the value and sorts by it: the edited record moves to
  // the end, the records before it stay in their rows.
  control->on_value_changed = [this](ReportRecord& record, int item, const std::string& text) {
    static_cast<EditRecord&>(record).cells_[static_cast<std::size_t>(item)] = text;
    control->SetSortOrder({{kRate, true}});
    control->Populate();
  };
  ASSERT_TRUE(control->EditCell(1, kRate));
  Box()->SetValue("9");
  EditorKey(WXK_RETURN);
  EXPECT_EQ(control->GetRowRecord(0), records[0]);
  EXPECT_EQ(control->GetRowRecord(1), records[2]);
  EXPECT_EQ(control->GetRowRecord(3), records[1]);
  EXPECT_EQ(control->GetFocusedRecord(), records[1]);
}

TEST_F(ReportEditTest, AColumnWithChoicesEditsThroughADropDown) {
  ASSERT_TRUE(control->EditCell(2, kKind));
  auto* choice = dynamic_cast<wxChoice*>(control->GetEditor());
  ASSERT_NE(choice, nullptr);
  EXPECT_EQ(choice->GetCount(), 3u);
  EXPECT_EQ(choice->GetStringSelection(), "A");
  choice->SetSelection(2);
  wxCommandEvent picked(wxEVT_CHOICE, choice->GetId());
  picked.SetInt(2);
  picked.SetEventObject(choice);
  choice->ProcessWindowEvent(picked);
  EXPECT_FALSE(control->IsEditing());
  EXPECT_EQ(changes, (std::vector<Change>{{records[2], kKind, "C"}}));
  // New choices are offered from the next edit on.
  control->SetColumnChoices(kKind, {"B", "D"});
  ASSERT_TRUE(control->EditCell(1, kKind));
  choice = dynamic_cast<wxChoice*>(control->GetEditor());
  ASSERT_NE(choice, nullptr);
  EXPECT_EQ(choice->GetCount(), 2u);
  EXPECT_EQ(choice->GetString(1), "D");
  control->CancelEdit();
}

TEST_F(ReportEditTest, ACellsOwnChoicesTurnItsTextEditIntoADropDown) {
  // The rate of the second row picks from its own list; the others type.
  control->cell_choices = [this](const ReportRecord& record, int item) {
    return &record == records[1] && item == kRate ? std::vector<std::string>{"1.5", "2.5"}
                                                  : std::vector<std::string>{};
  };
  ASSERT_TRUE(control->EditCell(1, kRate));
  auto* choice = dynamic_cast<wxChoice*>(control->GetEditor());
  ASSERT_NE(choice, nullptr);
  EXPECT_EQ(choice->GetCount(), 2u);
  EXPECT_EQ(choice->GetStringSelection(), "1.5");
  control->CancelEdit();
  ASSERT_TRUE(control->EditCell(0, kRate));
  EXPECT_NE(Box(), nullptr);
  control->CancelEdit();
  // A typed character starts no text edit in a cell that picks from a list.
  control->EditCell(1, kRate);
  control->CancelEdit();
  Type('7');
  EXPECT_FALSE(control->IsEditing());
  // The column's own list stays where the cell has none.
  ASSERT_TRUE(control->EditCell(1, kKind));
  choice = dynamic_cast<wxChoice*>(control->GetEditor());
  ASSERT_NE(choice, nullptr);
  EXPECT_EQ(choice->GetCount(), 3u);
  control->CancelEdit();
  EXPECT_TRUE(changes.empty());
}

TEST_F(ReportEditTest, LeavingTheEditorCommitsAndARemovedRecordDropsTheEdit) {
  gui::KeyboardFocus keyboard(*control->GetBody());
  ASSERT_TRUE(keyboard.Ok());
  ASSERT_TRUE(control->EditCell(0, kRate));
  ASSERT_TRUE(gui::RunUntil([&] { return wxWindow::FindFocus() == control->GetEditor(); }));
  Box()->SetValue("3");
  other->SetFocus();
  ASSERT_TRUE(gui::RunUntil([&] { return !control->IsEditing(); }));
  EXPECT_EQ(changes, (std::vector<Change>{{records[0], kRate, "3"}}));
  // The record under an open editor goes: nothing is told.
  ASSERT_TRUE(control->EditCell(1, kRate));
  Box()->SetValue("4");
  control->RemoveRecordAt(1);
  EXPECT_FALSE(control->IsEditing());
  EXPECT_EQ(changes.size(), 1u);
}

TEST(ReportEditDialogTest, EscAndEnterInTheEditorEndTheEditNotTheDialog) {
  auto* dialog = new wxDialog(nullptr, wxID_ANY, "Grid", wxDefaultPosition, wxSize(300, 200));
  new wxButton(dialog, wxID_OK, "OK", wxPoint(10, 150));
  new wxButton(dialog, wxID_CANCEL, "Cancel", wxPoint(100, 150));
  auto* grid = new ReportControl(dialog, wxID_ANY, wxPoint(0, 0), wxSize(300, 140));
  ReportColumnInfo column;
  column.item = kName;
  column.caption = "Name";
  column.editable = true;
  grid->AddColumn(column);
  grid->InsertRecord(0, std::make_unique<EditRecord>("EUR", ""));
  grid->Populate();
  ASSERT_TRUE(gui::ShowAndWait(*dialog));
  int changes = 0;
  grid->on_value_changed = [&](ReportRecord&, int, const std::string&) { ++changes; };
  for (const int key : {WXK_ESCAPE, WXK_RETURN}) {
    ASSERT_TRUE(grid->EditCell(0, kName));
    dynamic_cast<wxTextCtrl*>(grid->GetEditor())->SetValue("CHF");
    wxKeyEvent hook(wxEVT_CHAR_HOOK);
    hook.m_keyCode = key;
    hook.SetEventObject(grid->GetEditor());
    grid->GetEditor()->ProcessWindowEvent(hook);
    gui::Flush();
    EXPECT_FALSE(grid->IsEditing());
    EXPECT_TRUE(dialog->IsShown()) << key;
  }
  EXPECT_EQ(changes, 1);  // Enter's, not Esc's
  dialog->Destroy();
  gui::Flush();
}

}  // namespace
}  // namespace kit
