#include "qv_orbisk/session/ui/user_subscribe_dlg.h"

#include <wx/button.h>
#include <wx/hyperlink.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

namespace {

wxString ToWx(const std::string& text) { return wxString::FromUTF8(text.data(), text.size()); }

}  // namespace

CUserSubscribeDlg::CUserSubscribeDlg(unsigned message_case, int value, wxWindow* parent,
                                     const UserPrivileges& privileges,
                                     const AccountMessageSettings& settings)
    : wxDialog(parent, wxID_ANY, "Quorvex Orbisk"),
      message_(make_account_message(message_case, value, privileges, settings)),
      open_url_([](const std::string& url) { return wxLaunchDefaultBrowser(ToWx(url)); }),
      report_error_([](const std::string& text, const std::string& caption) {
        wxMessageBox(ToWx(text), ToWx(caption), wxOK | wxICON_ERROR);
      }) {
  if (!message_.caption.empty()) SetTitle(ToWx(message_.caption));

  auto* column = new wxBoxSizer(wxVERTICAL);
  main_text_ = new wxStaticText(this, kMainTextId, ToWx(message_.main_text));
  column->Add(main_text_, 0, wxALL | wxEXPAND, 12);
  // A link without a caption would be invisible: the address stands in for it.
  // Without an address (no portal links installed) there is nothing to link.
  const std::string caption =
      message_.link_caption.empty() ? message_.link_url : message_.link_caption;
  if (!message_.link_url.empty()) {
    link_ = new wxHyperlinkCtrl(this, kLinkId, ToWx(caption), ToWx(message_.link_url),
                                wxDefaultPosition, wxDefaultSize, wxHL_ALIGN_LEFT | wxNO_BORDER);
    column->Add(link_, 0, wxLEFT | wxRIGHT | wxBOTTOM, 12);
    link_->Bind(wxEVT_HYPERLINK, &CUserSubscribeDlg::OnLink, this);
  }
  support_text_ = new wxStaticText(this, kSupportTextId, ToWx(message_.support_text));
  column->Add(support_text_, 0, wxLEFT | wxRIGHT | wxBOTTOM | wxEXPAND, 12);
  column->Add(CreateSeparatedButtonSizer(wxOK), 0, wxALL | wxEXPAND, 12);
  SetSizerAndFit(column);
  CentreOnParent();
}

void CUserSubscribeDlg::OnLink(wxHyperlinkEvent& event) {
  // The click is handled here (the control would start its own browser): the
  // program's way of opening an address, with its message when that fails.
  const auto url = event.GetURL().utf8_string();
  if (!open_url_(url))
    report_error_(
        "Failed to open browser. Please check if you have at least one browser installed on "
        "your PC.",
        "Error opening URL");
}
