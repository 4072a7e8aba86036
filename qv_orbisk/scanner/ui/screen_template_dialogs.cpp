/*
 * Two dialogs edit the user's screen templates through a WebServiceClient and then refresh the
 * shared ScreenerConfig. Each fills its control from the configuration when constructed, and keeps
 * template ids beside the visible names because the service calls address templates by id. A
 * command reads the controls on the calling thread, hands its web calls to InNestedWait, fetches
 * the whole template list again and closes through Finish. The organise dialog only edits its own
 * list until OK, when it compares the rows with the names it opened with and sends the
 * differences.
 */
#include "qv_orbisk/scanner/ui/screen_template_dialogs.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include "kit/event.h"
#include "kit/ui_dispatcher.h"
#include "kit/wx/message_box.h"
#include "qv_orbisk/scanner/screener_config.h"
#include "qv_orbisk/scanner/web_service_session.h"

namespace {

// Runs a web call on a worker while the user-interface thread goes on
// handling its events (the error boxes the call posts among them).
template <class Call>
void InNestedWait(Call call) {
  // The event is shared with the worker, so it stays alive for whichever side lets go of it last.
  auto done = std::make_shared<kit::Event>();
  std::thread worker([call, done]() mutable {
    call();
    done->Set();
  });
  auto dispatcher = kit::UiDispatcher::Main();
  // Only the dispatcher's owner thread handles events while it waits; a caller on another thread,
  // or with no dispatcher, goes straight to the join.
  if (dispatcher && dispatcher->IsOwnerThread())
    dispatcher->WaitFor(*done, std::chrono::minutes(5));
  // Callers pass lambdas that capture their locals by reference, so this function must not return
  // before the worker has ended.
  worker.join();
}

// The user's templates fetched again, then taken into the configuration on
// this (the user-interface) thread.
void ReloadUserTemplates(WebServiceClient& client, ScreenerConfig& config) {
  std::string reply;
  bool ok = false;
  InNestedWait([&] { ok = client.Get("/screener/templates?version=v4", reply); });
  // When the fetch fails, the configuration keeps the templates it already had.
  if (ok) config.SetUserTemplates(ScreenerJsonParser::ParseUserTemplates(reply));
}

// Closes the dialog with OK (one that is not shown modally keeps the answer).
void Finish(wxDialog& dialog) {
  if (dialog.IsModal())
    dialog.EndModal(wxID_OK);
  else
    dialog.SetReturnCode(wxID_OK);
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  // The sizes are compared first because this form of std::equal reads as many bytes from b as a
  // has. "Gap" matches "gap", while "Gap" and "Gaps" differ at once.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // The cast matters for UTF-8 names: std::tolower is undefined for negative values other
           // than EOF, which a plain char can hold for bytes above 127.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

// --- save ---

CSaveTmplDlg::CSaveTmplDlg(wxWindow* parent, WebServiceClient& client, ScreenerConfig& config,
                           std::string criteria)
    : wxDialog(parent, wxID_ANY, "Save Screen Template"),
      client_(client),
      config_(config),
      criteria_(std::move(criteria)) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* grid = new wxFlexGridSizer(3, FromDIP(6), FromDIP(6));
  grid->AddGrowableCol(1);
  name_ = new wxTextCtrl(this, kNameEdit, "", wxDefaultPosition, FromDIP(wxSize(220, -1)));
  combo_ = new wxComboBox(this, kTemplateCombo, "", wxDefaultPosition, FromDIP(wxSize(220, -1)), 0,
                          nullptr, wxCB_READONLY);
  grid->Add(new wxStaticText(this, wxID_ANY, "New template:"), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(name_, 1, wxEXPAND);
  grid->Add(new wxButton(this, kSave, "Save"));
  grid->Add(new wxStaticText(this, wxID_ANY, "Existing template:"), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(combo_, 1, wxEXPAND);
  grid->Add(new wxButton(this, kOverwrite, "Overwrite"));
  sizer->Add(grid, 1, wxEXPAND | wxALL, FromDIP(10));
  sizer->Add(CreateButtonSizer(wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(10));
  SetSizerAndFit(sizer);
  // The combo and ids_ are filled in step, and the combo is not sorted, so combo index i always
  // belongs to ids_[i]. Both save commands rely on this.
  for (const ScreenTemplate& t : config_.GetUserTemplates()) {
    combo_->Append(wxString::FromUTF8(t.name));
    ids_.push_back(t.id);
  }
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { OnSave(); }, kSave);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { OnOverwrite(); }, kOverwrite);
  name_->SetFocus();
}

void CSaveTmplDlg::Reload() { ReloadUserTemplates(client_, config_); }

void CSaveTmplDlg::OnSave() {
  // The name is read here, before the worker starts, so that the control is touched only on the
  // calling thread.
  const std::string name = name_->GetValue().utf8_string();
  if (name.empty()) {
    kit::MessageBox(kEmptyName, kit::kErrorCaption, wxOK | wxICON_ERROR, this);
    return;
  }
  // Looks for the first existing name that matches without regard to case. No match leaves -1 and
  // creates a new template; a match asks before overwriting, and any answer but Yes leaves the
  // dialog open with nothing sent.
  int found = -1;
  for (unsigned i = 0; i < combo_->GetCount() && found < 0; ++i)
    if (SameIgnoringCase(combo_->GetString(i).utf8_string(), name)) found = static_cast<int>(i);
  if (found < 0) {
    InNestedWait([&] { client_.CreateTemplate(name, criteria_); });
  } else {
    if (kit::MessageBox(kExists, kit::kErrorCaption, wxYES_NO | wxICON_ERROR, this) != wxID_YES)
      return;
    // The template keeps its own name and takes the new criteria.
    const std::string id = std::to_string(ids_[static_cast<std::size_t>(found)]);
    InNestedWait([&] { client_.UpdateTemplate(id, {}, criteria_); });
  }
  Reload();
  Finish(*this);
}

void CSaveTmplDlg::OnOverwrite() {
  const int selected = combo_->GetSelection();
  // GetSelection gives -1 when nothing is chosen, so the range check also keeps the ids_ lookup
  // below in bounds.
  if (selected < 0 || selected >= static_cast<int>(ids_.size())) {
    kit::MessageBox(kNoneSelected, kit::kErrorCaption, wxOK | wxICON_ERROR, this);
    return;
  }
  const std::string id = std::to_string(ids_[static_cast<std::size_t>(selected)]);
  InNestedWait([&] { client_.UpdateTemplate(id, {}, criteria_); });
  Reload();
  Finish(*this);
}

// --- organise ---

CScreenTmplDlg::CScreenTmplDlg(wxWindow* parent, WebServiceClient& client, ScreenerConfig& config)
    : wxDialog(parent, wxID_ANY, "Organize Screen Templates"), client_(client), config_(config) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  toolbar_ =
      new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTB_HORIZONTAL | wxTB_FLAT);
  const wxSize icon = FromDIP(wxSize(16, 16));
  const auto art = [&](const wxArtID& id) {
    return wxArtProvider::GetBitmapBundle(id, wxART_TOOLBAR, icon);
  };
  toolbar_->AddTool(kDelete, "", art(wxART_DELETE), "Delete");
  toolbar_->AddTool(kMoveUp, "", art(wxART_GO_UP), "Move Up");
  toolbar_->AddTool(kMoveDown, "", art(wxART_GO_DOWN), "Move Down");
  toolbar_->AddTool(kMoveToTop, "", art(wxART_GOTO_FIRST), "Move to Top");
  toolbar_->AddTool(kMoveToBottom, "", art(wxART_GOTO_LAST), "Move to Bottom");
  toolbar_->Realize();
  list_ = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(260, 220)),
                         wxLC_REPORT | wxLC_EDIT_LABELS | wxBORDER_SUNKEN);
  list_->AppendColumn("Template Name", wxLIST_FORMAT_LEFT, FromDIP(240));
  for (const ScreenTemplate& t : config_.GetUserTemplates()) {
    Insert(list_->GetItemCount(), t.id, t.name);
    // Keeps the starting names as the baseline from which OnOk works out renames and deletions.
    opening_[t.id] = t.name;
  }
  sizer->Add(toolbar_, 0, wxEXPAND);
  sizer->Add(list_, 1, wxEXPAND);
  sizer->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, FromDIP(8));
  SetSizerAndFit(sizer);
  toolbar_->Bind(wxEVT_TOOL, [this](wxCommandEvent& event) { RunCommand(event.GetId()); });
  // The handler does not skip the event, so wxDialog's own OK handling does not run and the dialog
  // closes only when OnOk reaches Finish.
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); }, wxID_OK);
}

void CScreenTmplDlg::Insert(int row, int id, const std::string& name) {
  const long at = list_->InsertItem(row, wxString::FromUTF8(name));
  // The id travels as the row's item data, so it still identifies the template after its label is
  // edited.
  list_->SetItemData(at, id);
}

std::vector<std::pair<int, std::string>> CScreenTmplDlg::Rows() const {
  std::vector<std::pair<int, std::string>> rows;
  for (int i = 0; i < list_->GetItemCount(); ++i)
    rows.emplace_back(static_cast<int>(list_->GetItemData(i)), list_->GetItemText(i).utf8_string());
  return rows;
}

void CScreenTmplDlg::Rename(int row, const std::string& name) {
  if (row >= 0 && row < list_->GetItemCount()) list_->SetItemText(row, wxString::FromUTF8(name));
}

void CScreenTmplDlg::Focus(int row) {
  if (row < 0 || row >= list_->GetItemCount()) return;
  // Adds focus and selection to this row without clearing other selected rows; callers wanting a
  // single selection call Select({}) first.
  list_->SetItemState(row, wxLIST_STATE_FOCUSED | wxLIST_STATE_SELECTED,
                      wxLIST_STATE_FOCUSED | wxLIST_STATE_SELECTED);
}

void CScreenTmplDlg::Select(const std::vector<int>& rows) {
  // Clears the old selection first, so the given rows replace it and an empty vector deselects
  // everything.
  for (int i = 0; i < list_->GetItemCount(); ++i) list_->SetItemState(i, 0, wxLIST_STATE_SELECTED);
  for (int row : rows)
    if (row >= 0 && row < list_->GetItemCount())
      list_->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

int CScreenTmplDlg::FocusedRow() const {
  // Starting from -1 searches from the first row, and the result is -1 when no row has the focus.
  return static_cast<int>(list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED));
}

// Delete acts on every selected row, while the moves act on the focused row alone. Nothing is sent
// to the service here.
void CScreenTmplDlg::RunCommand(int id) {
  if (id == kDelete) {
    // Goes from the bottom up because a deletion shifts the later rows: with rows 1 and 3
    // selected, 3 goes first and 1 is still in place.
    for (long row = list_->GetItemCount() - 1; row >= 0; --row)
      if (list_->GetItemState(row, wxLIST_STATE_SELECTED) & wxLIST_STATE_SELECTED)
        list_->DeleteItem(row);
    return;
  }
  const int i = FocusedRow();
  const int last = list_->GetItemCount() - 1;
  if (i < 0) return;
  int target = i;
  switch (id) {
    case kMoveUp:
      target = i - 1;
      break;
    case kMoveDown:
      target = i + 1;
      break;
    case kMoveToTop:
      target = 0;
      break;
    case kMoveToBottom:
      target = last;
      break;
    default:
      return;
  }
  // Stops moves past either end, such as up from row 0, and moves to where the row already is.
  if (target == i || target > last || target < 0) return;
  // The id and name must be copied out before DeleteItem discards the row.
  const int templateId = static_cast<int>(list_->GetItemData(i));
  const std::string name = list_->GetItemText(i).utf8_string();
  list_->DeleteItem(i);
  // The target is the final index, counted with the row already removed. Moving B down in A, B, C,
  // D gives target 2: deletion leaves A, C, D and insertion at 2 gives A, C, B, D.
  Insert(target, templateId, name);
  // Leaves the moved row as the only selected and focused one, so repeating the command moves the
  // same template again.
  Select({});
  Focus(target);
}

void CScreenTmplDlg::OnOk() {
  // Starts with every opening template and strikes out those still listed, so what remains was
  // deleted. Opening with 1:A, 2:B, 3:C and ending with rows 3:C, 1:X gives one rename (1 to X),
  // one deletion (2) and the order 3, 1.
  std::map<int, std::string> deleted = opening_;
  std::vector<std::pair<int, std::string>> renamed;
  std::vector<std::string> order;
  for (const auto& [id, name] : Rows()) {
    const auto opened = deleted.find(id);
    if (opened != deleted.end() && opened->second != name) renamed.emplace_back(id, name);
    // Erasing invalidates the iterator, so the old name has to be compared before this.
    deleted.erase(id);
    order.push_back(std::to_string(id));
  }
  InNestedWait([&] {
    // Each failure has shown its box; the rest is still sent.
    for (const auto& [id, name] : renamed) client_.UpdateTemplate(std::to_string(id), name, {});
    for (const auto& [id, name] : deleted) client_.DeleteTemplate(std::to_string(id));
    // Goes after the deletions, and lists just the ids still in the dialog, from top to bottom.
    if (!order.empty()) client_.ReorderTemplates(order);
  });
  ReloadUserTemplates(client_, config_);
  Finish(*this);
}
