// A list of names that the user renames in place (double click) and deletes
// (the Delete button above it). The owner decides: a rename or a deletion
// hook may refuse, and a row may be kept from being selected or edited.
// Each row carries a number of the owner's that stays with it when other
// rows go.
#pragma once

#include <wx/panel.h>

#include <functional>
#include <string>

class wxButton;
class wxListCtrl;
class wxListEvent;
class wxStaticText;

namespace kit {

class EditListBox : public wxPanel {
 public:
  // False refuses: the row keeps its text.
  using RenameHook = std::function<bool(long row, const std::string& text)>;
  // False refuses: the row stays.
  using DeleteHook = std::function<bool(long row)>;
  // Whether the row may be selected, or edited.
  using RowTest = std::function<bool(long row)>;
  // After a selection change, a rename or a deletion.
  using Changed = std::function<void()>;

  // Without `editable` the rows are only picked: no rename, no Delete button.
  EditListBox(wxWindow* parent, wxWindowID id, bool editable, const std::string& hint = {});

  void Append(const std::string& text, long data);
  long GetCount() const;
  std::string GetText(long row) const;
  long GetData(long row) const;
  // -1 when none.
  long GetSelection() const;
  bool Select(long row);

  // Starts the in-place edit of the row, when it may be edited.
  bool EditRow(long row);
  // Ends an edit under way with the text as typed (as Enter does).
  void EndEdit();
  // Renames the row as an in-place edit ending with the text would.
  bool RenameRow(long row, const std::string& text);
  // Removes the row, as the Delete button does, when the hook lets it.
  bool DeleteRow(long row);
  void EnableDelete(bool enable);
  bool IsDeleteEnabled() const;

  void SetRenameHook(RenameHook hook) { rename_ = std::move(hook); }
  void SetDeleteHook(DeleteHook hook) { delete_ = std::move(hook); }
  void SetSelectTest(RowTest test) { may_select_ = std::move(test); }
  void SetEditTest(RowTest test) { may_edit_ = std::move(test); }
  void SetChanged(Changed changed) { changed_ = std::move(changed); }

  wxListCtrl* GetListCtrl() const { return list_; }

 private:
  void OnSelected(wxListEvent& event);
  void OnActivated(wxListEvent& event);
  void OnBeginEdit(wxListEvent& event);
  void OnEndEdit(wxListEvent& event);
  void OnDeleteButton(wxCommandEvent& event);
  void OnSize(wxSizeEvent& event);
  void Notify();

  bool editable_;
  wxListCtrl* list_ = nullptr;
  wxButton* delete_button_ = nullptr;
  RenameHook rename_;
  DeleteHook delete_;
  RowTest may_select_;
  RowTest may_edit_;
  Changed changed_;
};

}  // namespace kit
