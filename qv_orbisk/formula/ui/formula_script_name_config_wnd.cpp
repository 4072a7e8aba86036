/*
 * Builds a page of captioned fields for a script's names, placement and description, and turns
 * each change in them into a call to the attached listeners. The constructor only stores the
 * starting values; Create makes the controls from them and binds the events. PlaceControls lays
 * everything out once at the end of Create and again on each size event. The description takes a
 * longer way than the other fields: the html editor reports to this object through OnHtmlChanged,
 * which passes the text on.
 */
#include "qv_orbisk/formula/ui/formula_script_name_config_wnd.h"

#include <algorithm>
#include <utility>

#include <wx/choice.h>
#include <wx/settings.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "qv_orbisk/common/text_case.h"
#include "qv_orbisk/formula/editor/script_variables.h"

CFormulaScriptNameConfigWnd::CFormulaScriptNameConfigWnd(std::string storedName,
                                                         std::string shortName,
                                                         std::string fullName, bool mainPanel,
                                                         std::string description,
                                                         bool descriptionEditable)
    : storedName_(std::move(storedName)),
      shortNameText_(std::move(shortName)),
      fullNameText_(std::move(fullName)),
      descriptionText_(std::move(description)),
      mainPanel_(mainPanel),
      descriptionEditable_(descriptionEditable) {}

CFormulaScriptNameConfigWnd::~CFormulaScriptNameConfigWnd() {
  // Null when Create was not run or stopped early. The wxWidgets base destructor deletes child
  // windows after this body, so the editor still exists here and can drop its link to this object.
  if (description_) description_->detach(this);
}

bool CFormulaScriptNameConfigWnd::Create(wxWindow* parent, wxWindowID id) {
  if (!wxPanel::Create(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL)) return false;
  SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
  const wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  const char* captions[] = {"Name", "Full Name", "Placment", "Description"};
  // The index is also the row in PlaceControls, so the captions must stay in the order of the
  // fields there, with the description last.
  for (int i = 0; i < 4; ++i) {
    labels_[i] = new wxStaticText(this, wxID_ANY, captions[i]);
    labels_[i]->SetFont(font);
  }
  // The starting texts go in before the handlers are bound below, so filling the fields is not
  // reported as a change.
  shortName_ = new wxTextCtrl(this, kShortNameId, wxString::FromUTF8(shortNameText_));
  fullName_ = new wxTextCtrl(this, kFullNameId, wxString::FromUTF8(fullNameText_));
  placement_ = new wxChoice(this, kPlacementId);
  for (wxWindow* field : {static_cast<wxWindow*>(shortName_), static_cast<wxWindow*>(fullName_),
                          static_cast<wxWindow*>(placement_)})
    field->SetFont(font);
  // The short name of a stored script is its key in the store.
  shortName_->Enable(storedName_.empty());
  placement_->Append("Main Panel");
  placement_->Append("New Panel");
  // Index 0 stands for the main panel, and the choice handler reads it back the same way, so the
  // two Append calls must keep their order.
  placement_->SetSelection(mainPanel_ ? 0 : 1);

  description_ = new CQvHtmlEditWnd(descriptionEditable_);
  if (!description_->Create(this, kDescriptionId)) return false;
  description_->Enable(descriptionEditable_);
  description_->SetHtml(std::string(qv2::trim_blanks(descriptionText_)));
  // Attached only after SetHtml, so a report raised while the first text loads would not reach the
  // listeners as an edit.
  description_->attach(this);

  shortName_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
    // The edit keeps what was typed; the listeners hear the name.
    const std::string name(qv2::trim_blanks(shortName_->GetValue().utf8_string()));
    for_each([&](ScriptNameConfigWndListener* l) { l->OnShortNameChanged(name); });
  });
  fullName_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
    const std::string name(qv2::trim_blanks(fullName_->GetValue().utf8_string()));
    for_each([&](ScriptNameConfigWndListener* l) { l->OnFullNameChanged(name); });
  });
  placement_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
    const bool main = placement_->GetSelection() == 0;
    for_each([&](ScriptNameConfigWndListener* l) { l->OnPlacementChanged(main); });
  });
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    PlaceControls(event.GetSize());
    // Skip lets the default size handling run as well.
    event.Skip();
  });
  // Size events from before the Bind above were not handled here, so the first layout is done
  // directly.
  PlaceControls(GetClientSize());
  return true;
}

void CFormulaScriptNameConfigWnd::OnHtmlChanged(const std::string& html, bool modified) {
  const std::string trimmed(qv2::trim_blanks(html));
  for_each([&](ScriptNameConfigWndListener* l) { l->OnDescriptionChanged(trimmed, modified); });
}

void CFormulaScriptNameConfigWnd::PlaceControls(const wxSize& size) {
  // The editor is the last control Create makes, so once it is set the labels and the other fields
  // exist too.
  if (!description_) return;
  // Rows of one field height with a margin between them; the labels in a
  // column on the left, the fields to the right edge, the description down
  // to the bottom.
  const int margin = FromDIP(15);
  // At least the 55 pixels of the layout, or as wide as the longest caption
  // in this font.
  int labelWidth = FromDIP(55);
  for (wxStaticText* label : labels_) labelWidth = std::max(labelWidth, label->GetBestSize().x);
  const int top = FromDIP(5);
  const int height = std::max(FromDIP(18), shortName_->GetBestSize().y);
  const int fieldX = labelWidth + 2 * margin;
  // With 100% scaling, a 55 pixel label column and a width of 400, fieldX is 55 + 30 = 85 and the
  // fields get 400 - 85 - 5 = 310. The floor of 10 keeps the width positive in a very narrow
  // window.
  const int fieldWidth = std::max(size.x - fieldX - margin / 3, 10);
  wxWindow* fields[] = {shortName_, fullName_, placement_};
  for (int row = 0; row < 4; ++row) {
    const int y = top + row * (height + margin);
    labels_[row]->SetSize(margin, y + 2, labelWidth, height);
    // Row 3 has only its label in this loop; the description is sized below because its height
    // differs.
    if (row < 3) fields[row]->SetSize(fieldX, y, fieldWidth, height);
  }
  const int y = top + 3 * (height + margin);
  // With a row height of 21 and a window height of 300, y is 5 + 3 * 36 = 113 and the editor gets
  // 300 - 113 - 5 = 182, never less than 20.
  description_->SetSize(fieldX, y, fieldWidth, std::max(size.y - y - top, 20));
}
