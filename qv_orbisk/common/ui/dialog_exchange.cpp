#include "qv_orbisk/common/ui/dialog_exchange.h"

#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cmath>

#include "kit/wx/message_box.h"
#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/common/number_format.h"

namespace {

constexpr int kEnterNumberPrompt = 61713;

wxTextCtrl* EditOf(DialogExchange& dx, int controlId) {
  return dynamic_cast<wxTextCtrl*>(dx.Dialog().FindWindow(controlId));
}

// The label just before an entry among its siblings ("Limit Price:" gives
// "Limit Price"); empty when another entry comes first.
std::string FieldLabel(wxWindow& edit) {
  for (wxWindow* sibling = edit.GetPrevSibling(); sibling; sibling = sibling->GetPrevSibling()) {
    if (auto* label = dynamic_cast<wxStaticText*>(sibling)) {
      std::string text = label->GetLabelText().utf8_string();
      while (!text.empty() && (text.back() == ':' || text.back() == ' ')) text.pop_back();
      return text;
    }
    if (sibling->IsShown() && sibling->AcceptsFocus()) break;
  }
  return {};
}

// Reads the control's number; on failure tells the user which field wants
// one and fails the exchange.
bool ReadNumber(DialogExchange& dx, wxTextCtrl& edit, double& out) {
  if (parse_number(edit.GetValue().utf8_string(), out)) return true;
  std::string prompt = kit::LoadResourceString(kEnterNumberPrompt);
  if (prompt.empty()) prompt = "Please enter a number.";
  if (const std::string field = FieldLabel(edit); !field.empty() && !prompt.empty() &&
                                                  prompt.back() == '.')
    prompt = prompt.substr(0, prompt.size() - 1) + " for " + field + ".";
  kit::MessageBox(prompt, kit::kErrorCaption, wxOK | wxICON_ERROR, &dx.Dialog());
  dx.Fail(&edit);
  return false;
}

}  // namespace

void DialogExchange::Fail(wxWindow* control) {
  failed_ = true;
  if (control) control->SetFocus();
}

bool ddx_number(DialogExchange& dx, int controlId, double& value, int precision) {
  wxTextCtrl* edit = EditOf(dx, controlId);
  if (!edit) return false;
  if (!dx.IsSaving()) {
    edit->ChangeValue(wxString::FromUTF8(format_number(value, precision)));
    return true;
  }
  double read = 0;
  if (!ReadNumber(dx, *edit, read)) return false;
  value = read;
  return true;
}

bool ddx_int64_number(DialogExchange& dx, int controlId, std::int64_t& value) {
  wxTextCtrl* edit = EditOf(dx, controlId);
  if (!edit) return false;
  if (!dx.IsSaving()) {
    edit->ChangeValue(wxString::FromUTF8(format_number(static_cast<double>(value), -1)));
    return true;
  }
  double read = 0;
  if (!ReadNumber(dx, *edit, read)) return false;
  // Truncated toward zero; a number beyond the 64-bit range is refused like a
  // text that holds none, rather than turned into an arbitrary value.
  if (!std::isfinite(read) || std::fabs(read) >= 9.2233720368547758e18) {
    kit::ShowError("The number is out of range.");
    dx.Fail(edit);
    return false;
  }
  value = static_cast<std::int64_t>(read);
  return true;
}
