#pragma once

#include <wx/dialog.h>

#include <functional>
#include <string>

#include "qv_orbisk/session/account_message.h"

class wxHyperlinkCtrl;
class wxHyperlinkEvent;
class wxStaticText;

// The one dialog that tells users why their account does not let them in or
// does not let them use a feature ("No Access"), with a link to the web
// portal page where they can act on it. Shown modally and then discarded.
class CUserSubscribeDlg : public wxDialog {
 public:
  // Control ids of the dialog's layout.
  enum : int { kLinkId = 3178, kMainTextId = 3186, kSupportTextId = 3187 };

  // Opens a link in the user's browser; false when no browser could start.
  using UrlOpener = std::function<bool(const std::string& url)>;
  // Shows an error message with a caption.
  using ErrorReporter = std::function<void(const std::string& text, const std::string& caption)>;

  CUserSubscribeDlg(unsigned message_case, int value, wxWindow* parent,
                    const UserPrivileges& privileges,
                    const AccountMessageSettings& settings = AccountMessageSettings::Program());

  const AccountMessage& GetMessage() const { return message_; }

  // For tests and for hosts with their own browser start and message box.
  void SetUrlOpener(UrlOpener opener) { open_url_ = std::move(opener); }
  void SetErrorReporter(ErrorReporter reporter) { report_error_ = std::move(reporter); }

 private:
  void OnLink(wxHyperlinkEvent& event);

  AccountMessage message_;
  wxStaticText* main_text_ = nullptr;
  wxStaticText* support_text_ = nullptr;
  wxHyperlinkCtrl* link_ = nullptr;
  UrlOpener open_url_;
  ErrorReporter report_error_;
};
