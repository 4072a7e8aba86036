#include "qv_orbisk/desktop/ui/ie_browser.h"

#include <wx/frame.h>
#include <wx/sizer.h>

#include <memory>

#include "qv_orbisk/desktop/ui/html_ctrl.h"

namespace qv2 {
namespace {

// The window owns its view; the view's own rules are those of a window
// (no loading page, no printing links).
class CAnnouncementWindow : public wxFrame {
 public:
  CAnnouncementWindow()
      : wxFrame(nullptr, wxID_ANY, CIEBrowser::kTitle, wxDefaultPosition, wxDefaultSize) {
    SetSize(FromDIP(wxSize(1000, 700)));
    view_.Navigator() = PortalNavigator(CQvHtmlCtrl::CurrentPortalSettings(), true);
    // An announcement page asking for yet another window shows it here.
    view_.SetAnnouncementOpener([this](const std::string& url) { view_.LoadUrl(url, true); });
  }
  bool Make() {
    if (!view_.Create(this)) return false;
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(view_.Window(), 1, wxEXPAND);
    SetSizer(sizer);
    return true;
  }
  CQvHtmlCtrl& view() { return view_; }

 private:
  CQvHtmlCtrl view_;
};

}  // namespace

CIEBrowser::~CIEBrowser() = default;

CIEBrowser& CIEBrowser::Announcements() {
  static CIEBrowser browser;
  return browser;
}

CQvHtmlCtrl* CIEBrowser::View() const {
  auto* window = dynamic_cast<CAnnouncementWindow*>(window_.get());
  return window ? &window->view() : nullptr;
}

bool CIEBrowser::CreateBrowser() {
  // A window the user closed is on its way out: the next opening makes anew.
  if (window_ && !window_->IsBeingDeleted()) return true;
  auto* window = new CAnnouncementWindow();
  if (!window->Make()) {
    window->Destroy();
    return false;
  }
  window_ = window;
  ++made_;
  return true;
}

void CIEBrowser::Raise() {
  if (!window_) return;
  window_->Show();
  window_->Iconize(false);
  window_->Raise();
}

bool CIEBrowser::Open(const std::string& url, const PortalAction::Fields& fields) {
  if (PortalNavigator::OpenPlain(url).kind == PortalAction::Kind::none) return false;
  if (!CreateBrowser()) return false;
  CQvHtmlCtrl* view = View();
  if (fields.empty())
    view->View().Load(url);
  else
    view->View().Post(url, fields);
  Raise();
  return true;
}

bool CIEBrowser::OpenLoggedIn(const std::string& url) {
  if (!CreateBrowser()) return false;
  View()->Navigate(url);
  Raise();
  return true;
}

void CIEBrowser::Close() {
  if (window_) window_->Destroy();
}

}  // namespace qv2
