// The second kind of web window: a plain top-level window with one page view,
// where the exchange's company-announcement pages open (a page's new window
// towards them, in any browser frame). One window is kept and reused while it
// is open: a later opening shows its page there and brings the window to the
// front; once the user has closed it, the next opening makes a new one.
#pragma once

#include <string>

#include <wx/weakref.h>

#include "qv_orbisk/desktop/portal_navigator.h"

class wxFrame;

namespace qv2 {

class CQvHtmlCtrl;

class CIEBrowser {
 public:
  static constexpr const char* kTitle = "Company Announcements";

  CIEBrowser() = default;
  ~CIEBrowser();
  CIEBrowser(const CIEBrowser&) = delete;
  CIEBrowser& operator=(const CIEBrowser&) = delete;

  // The process's window of announcements.
  static CIEBrowser& Announcements();

  // Shows `url` (posting `fields` when there are any) in the window, made
  // when there is none; false when no window could be made.
  bool Open(const std::string& url, const PortalAction::Fields& fields);
  // The logged-in opening: the login post first, then the page.
  bool OpenLoggedIn(const std::string& url);
  // Closes the window when it is open.
  void Close();

  // The window while it is open, and its page view.
  wxFrame* Window() const { return window_.get(); }
  CQvHtmlCtrl* View() const;
  // How many windows this object has made.
  int WindowsMade() const { return made_; }

 private:
  bool CreateBrowser();
  void Raise();

  wxWeakRef<wxFrame> window_;
  int made_ = 0;
};

}  // namespace qv2
