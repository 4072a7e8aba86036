/*
 * Carries out on one web view what the portal's rules decide. The view's callbacks hand addresses
 * and page text to the navigator, which answers with a PortalAction, and Execute turns that into a
 * load, a post, a script, a print, a zoom change or an announcement window. The public openings
 * take the same path. A finished load or a body that was read can lead to a further action, so one
 * opening may run through several rounds. Work that finishes later holds a weak pointer to alive_
 * and does nothing once the control is gone.
 */
#include "qv_orbisk/desktop/ui/html_ctrl.h"

#include <wx/filedlg.h>
#include <wx/sizer.h>
#include <wx/window.h>

#include <algorithm>
#include <exception>
#include <utility>

#include "kit/prop_exchange.h"
#include "kit/settings_store.h"
#include "kit/standard_folders.h"
#include "kit/wx/message_box.h"
#include "qv_orbisk/desktop/ui/ie_browser.h"
#include "qv_orbisk/common/url_escape.h"
#include "qv_orbisk/session/appearance_manager.h"
#include "qv_orbisk/session/login_profile.h"
#include "qv_orbisk/shell/redirect_links.h"

namespace qv2 {
namespace {

// The settings of the portal's other addresses.
constexpr const char* kPortalSection = "WebPortal";
constexpr const char* kLegacyLoginKey = "LegacyLogin";
constexpr const char* kAnnouncementsKey = "CompanyAnnouncements";
constexpr const char* kAnnouncementsPath = "/market/listed-companies/company-announcements";

// An empty result means the section, the key or the settings store was not there, or that the
// stored text is itself empty. CurrentPortalSettings treats these alike and puts its default in
// place.
std::string StoredText(const char* key) {
  std::string value;
  try {
    if (auto section = kit::ApplicationSettings().OpenSection(kPortalSection, true))
      section->Exchange(key, value);
  } catch (const std::exception&) {
    // No settings yet: the defaults serve.
  }
  return value;
}

// Searching backwards from position 0 can match only at the very start, so the rest of the text is
// not scanned.
bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

// The handlers set here capture this, so the object has to stay at one address while the view
// lives; the header deletes copying.
CQvHtmlCtrl::CQvHtmlCtrl() : navigator_(CurrentPortalSettings()) {
  view_.SetUserAgent(kUserAgent);
  view_.SetLoadListener([this](const kit::WebView::LoadResult& result) {
    // A page that failed shows the error page; the rules wait for the next.
    if (result.ok) Execute(navigator_.OnLoaded(result.url));
    if (listener_) listener_(result);
  });
  // Only a refused navigation has its action carried out; for an allowed one the view goes on by
  // itself. Moving the action out leaves decision.allow intact for the return.
  view_.SetNavigatingHandler([this](const std::string& url) {
    PortalNavigator::Decision decision = navigator_.OnNavigating(url);
    // The view is inside the engine's decision: what replaces the page
    // starts once it is out.
    if (!decision.allow) ExecuteLater(std::move(decision.action));
    return decision.allow;
  });
  view_.SetNewWindowHandler(
      [this](const std::string& url) { Execute(navigator_.OnNewWindow(url)); });
  view_.SetDownloadHandler(
      {[this](const std::string& name) { return AskDownload(name); },
       [this](bool ok, const std::string& path, const std::string& error) {
         DownloadDone(ok, path, error);
       }});
  announcements_ = [](const std::string& url) { CIEBrowser::Announcements().Open(url, {}); };
}

// Pending replies test whether their weak pointer has expired. alive_ is the last member declared
// and so the first destroyed, which means a reply arriving while view_ is being torn down already
// finds it gone.
CQvHtmlCtrl::~CQvHtmlCtrl() { *alive_ = false; }

bool CQvHtmlCtrl::Create(wxWindow* parent, int id) {
  if (!view_.Create(parent, id)) return false;
  view_.SetZoomLevel(StoredZoomLevel());
  return true;
}

bool CQvHtmlCtrl::CreateInPlaceOf(int id, wxWindow* parent) {
  wxWindow* control = parent ? parent->FindWindow(id) : nullptr;
  // FindWindow also matches the parent's own id. The parent cannot be replaced by its own child,
  // so that match counts as no control.
  if (!control || control == parent) return false;
  const wxRect rect = control->GetRect();
  wxSizer* sizer = control->GetContainingSizer();
  // The view is made while the old control still stands, so a failure here leaves the window as it
  // was. The rectangle and sizer were read before, as the control is destroyed at the end.
  if (!Create(parent, id)) return false;
  view_.Window()->SetSize(rect);
  // In a laid-out window the view also takes the control's place in its sizer.
  if (sizer) sizer->Replace(control, view_.Window());
  control->Destroy();
  return true;
}

// Reads everything afresh on each call and returns a copy. Trailing slashes go first because the
// paths added below begin with one: a site address ending in "//" loses both and the joined
// address has a single slash there.
PortalSettings CQvHtmlCtrl::CurrentPortalSettings() {
  PortalSettings settings;
  settings.portal = get_site_url();
  while (!settings.portal.empty() && settings.portal.back() == '/') settings.portal.pop_back();
  settings.legacy_login = StoredText(kLegacyLoginKey);
  // Without a setting: the portal's own legacy page, where the portal is
  // secure (the navigator sends nothing to a page that is not).
  if (settings.legacy_login.empty() && StartsWith(settings.portal, "https://"))
    settings.legacy_login = settings.portal + "/users/login.pl?";
  settings.announcements = StoredText(kAnnouncementsKey);
  if (settings.announcements.empty()) settings.announcements = settings.portal + kAnnouncementsPath;
  const LoginProfile& profile = LoginProfile::instance();
  settings.user_id = profile.user_id;
  settings.password_digest = profile.password_digest;
  settings.alternate_user = profile.GetAlternateUser();
  return settings;
}

// The setting may hold a number outside the view's range, so it is clamped on reading;
// StoreZoomLevel writes its level as given.
double CQvHtmlCtrl::StoredZoomLevel() {
  return kit::WebView::ClampZoomLevel(CAppearanceManagerImpl::instance().GetBrowserZoomFactor());
}

void CQvHtmlCtrl::StoreZoomLevel(double level) {
  CAppearanceManagerImpl& appearance = CAppearanceManagerImpl::instance();
  appearance.SetBrowserZoomFactor(level);
  appearance.Save();
}

std::string CQvHtmlCtrl::LoadingPage() {
  return "<html><head><meta charset=\"utf-8\"><title>Loading</title></head>"
         "<body style=\"font-family: sans-serif; color: #555; margin: 3em; text-align: center\">"
         "<p>Loading the page ...</p></body></html>";
}

void CQvHtmlCtrl::Navigate(const std::string& url) {
  // The user's settings may have changed since the view was made.
  const bool aware = navigator_.login_aware();
  // The refresh must not change whether this view logs in, so the flag is read before the settings
  // are replaced and put back after.
  navigator_.set_settings(CurrentPortalSettings());
  navigator_.set_login_aware(aware);
  Execute(navigator_.Open(url));
}

// Works with the settings the navigator already holds; only Navigate reads them again.
void CQvHtmlCtrl::OpenPage(const std::string& url) { Execute(navigator_.OpenPage(url)); }

// OpenPlain is static, so a plain load leaves the navigator's state alone when it starts. The
// view's callbacks still pass its later events to the rules.
void CQvHtmlCtrl::LoadUrl(const std::string& url, bool plain) {
  if (plain)
    Execute(PortalNavigator::OpenPlain(url));
  else
    Navigate(url);
}

// Both the Print call and a print action from the rules end here. The count rises before printing
// starts, so it counts requests, not finished printouts.
void CQvHtmlCtrl::PrintPage() {
  ++prints_;
  if (printer_)
    printer_();
  else
    view_.Print();
}

void CQvHtmlCtrl::SaveAsPdfTo(const std::string& path, kit::WebView::PdfDone done) {
  view_.PrintToPdf(path, std::move(done));
}

void CQvHtmlCtrl::SaveAsPdf(const std::string& suggested) {
  if (!view_.Window()) return;
  wxFileDialog dialog(view_.Window(), "Save as PDF", wxEmptyString,
                      wxString::FromUTF8((suggested.empty() ? std::string("page") : suggested) +
                                         ".pdf"),
                      kPdfFilter, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  if (dialog.ShowModal() != wxID_OK) return;
  wxWindow* owner = view_.Window();
  std::weak_ptr<bool> alive = alive_;
  // The reply may come after the control is gone. Expiry is tested before owner is used, since
  // owner is a bare pointer; success is silent.
  SaveAsPdfTo(dialog.GetPath().utf8_string(), [alive, owner](bool ok, const std::string& error) {
    if (ok || alive.expired()) return;
    kit::ShowWarning("The page could not be saved as PDF:\n" + error, owner);
  });
}

// Only this view moves now. Others take the stored level when they are created or when their rules
// ask for apply_zoom.
double CQvHtmlCtrl::StepZoomLevel() {
  const double level = view_.NextZoom();
  StoreZoomLevel(level);
  return level;
}

void CQvHtmlCtrl::Execute(const PortalAction& action) {
  using Kind = PortalAction::Kind;
  switch (action.kind) {
    case Kind::none:
      return;
    case Kind::load:
      view_.Load(action.url);
      return;
    case Kind::post:
      view_.Post(action.url, action.fields);
      return;
    // The page's text has a '#' of its own in its colour, which would start the fragment too early
    // if it went in raw; hence the escaping before the real fragment is added.
    case Kind::show_loading:
      // A page of its own address, ending in the name the rules know it by.
      view_.Load("data:text/html;charset=utf-8," + url_escape(LoadingPage(), true) +
                 "#loading.htm");
      return;
    case Kind::print:
      PrintPage();
      return;
    // The script's answer comes back later through the callback, where OnBody may give the next
    // action. A failed script ends the chain there, while a document without a body yields empty
    // text that still reaches the rules.
    case Kind::read_body: {
      std::weak_ptr<bool> alive = alive_;
      view_.RunScript("document.body ? document.body.innerHTML : ''",
                      [this, alive](bool ok, const std::string& text) {
                        if (alive.expired() || !ok) return;
                        Execute(navigator_.OnBody(text));
                      });
      return;
    }
    case Kind::apply_zoom:
      view_.SetZoomLevel(StoredZoomLevel());
      return;
    case Kind::open_announcement:
      if (announcements_) announcements_(action.url);
      return;
  }
}

// The action is taken by value because it has to outlive the navigation callback that produced it.
// Without a window there is no event queue to post to, and the action is dropped.
void CQvHtmlCtrl::ExecuteLater(PortalAction action) {
  wxWindow* window = view_.Window();
  if (!window) return;
  std::weak_ptr<bool> alive = alive_;
  window->CallAfter([this, alive, action = std::move(action)] {
    if (!alive.expired()) Execute(action);
  });
}

std::string CQvHtmlCtrl::AskDownload(const std::string& name) {
  if (download_asker_) return download_asker_(name);
  std::string folder;
  try {
    folder = kit::GetStandardFolder(kit::FolderKind::Documents).string();
  } catch (const std::exception&) {
    // No documents folder: the dialog starts where it likes.
  }
  wxFileDialog dialog(view_.Window(), "Save the download", wxString::FromUTF8(folder),
                      wxString::FromUTF8(name), "*", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  if (dialog.ShowModal() != wxID_OK) return {};
  return dialog.GetPath().utf8_string();
}

// Runs twice for one download: the first pass queues itself, and the second, marked by in_report_,
// shows the box. With no window it goes straight to the box.
void CQvHtmlCtrl::DownloadDone(bool ok, const std::string& path, const std::string& error) {
  // Told from inside the engine's signal: the box waits until it is out.
  if (wxWindow* window = view_.Window(); window && !in_report_) {
    std::weak_ptr<bool> alive = alive_;
    window->CallAfter([this, alive, ok, path, error] {
      if (alive.expired()) return;
      in_report_ = true;
      DownloadDone(ok, path, error);
      in_report_ = false;
    });
    return;
  }
  if (ok)
    kit::MessageBox("The  File: < " + path + " > has been downloaded successfully.",
                    kDownloadedCaption, wxOK | wxICON_INFORMATION, view_.Window());
  else
    kit::MessageBox("Download error!", kDownloadFailedCaption, wxOK | wxICON_ERROR,
                    view_.Window());
}

}  // namespace qv2
