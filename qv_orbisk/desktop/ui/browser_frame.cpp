/*
 * Builds a web page panel with a toolbar and a favourites menu, and wraps it in a top-level window
 * when asked. The factories at the end go through MakeTopLevel, which has a CBrowserWindow create
 * the frame as its child; toolbar events then reach RunCommand, which passes them to html_. Create
 * has to succeed before CreateCommandBars, because the bars hang on the aui manager made there.
 * Closing the window runs OnFrameClose first and destroys the window after it.
 */
#include "qv_orbisk/desktop/ui/browser_frame.h"

#include <wx/app.h>
#include <wx/aui/aui.h>
#include <wx/frame.h>
#include <wx/icon.h>
#include <wx/menu.h>
#include <wx/sizer.h>

#include <exception>
#include <utility>

#include "kit/prop_exchange.h"
#include "kit/settings_store.h"
#include "kit/standard_folders.h"
#include "kit/wx/command_bars.h"
#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/common/data_folders.h"
#include "qv_orbisk/common/url_escape.h"

namespace qv2 {
namespace {

// Counts frame objects, from constructor to destructor, whether or not they ever got a window. It
// is a plain int without a lock.
int g_open_frames = 0;

// The top-level window of a browser frame.
class CBrowserWindow : public wxFrame {
 public:
  CBrowserWindow(wxWindow* owner, const wxSize& size, CBrowserFrame* frame)
      : wxFrame(owner, wxID_ANY, wxEmptyString, wxDefaultPosition, size,
                wxDEFAULT_FRAME_STYLE | wxCLIP_CHILDREN),
        frame_(frame) {
    // The icon is optional: without a bundle or a readable picture the window keeps the toolkit's
    // default.
    if (auto bundle = kit::ResourceBundle::Current()) {
      const wxBitmap picture = kit::CommandIcons::Load(CBrowserFrame::kWindowIcon, *bundle);
      if (picture.IsOk()) {
        wxIcon icon;
        icon.CopyFromBitmap(picture);
        SetIcon(icon);
      }
    }
    // The frame stops its page while its view still exists. The event is not skipped, so the
    // window has to destroy itself here.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
      frame_->OnFrameClose();
      Destroy();
    });
  }
  // Creating the frame with this window as parent hands it to the toolkit, which deletes it
  // together with the window.
  bool Make() {
    if (!frame_->Create(this)) return false;
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(frame_, 1, wxEXPAND);
    SetSizer(sizer);
    return true;
  }

 private:
  CBrowserFrame* frame_;
};

wxWindow* DefaultOwner(wxWindow* owner) {
  if (owner) return owner;
  return wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
}

// A template, so that the caller gets back the frame type it passed in. Takes over `frame`: on
// failure it is gone, and the result is null.
template <class Frame>
Frame* MakeTopLevel(Frame* frame, wxWindow* owner, const wxSize& size) {
  auto* window = new CBrowserWindow(owner, size, frame);
  if (!window->Make()) {
    // A frame that never became the window's child goes by itself.
    if (!frame->GetParent()) delete frame;
    // A frame that did become a child, but failed later in Create, is deleted here along with the
    // window.
    window->Destroy();
    return nullptr;
  }
  return frame;
}

}  // namespace

CBrowserFrame::CBrowserFrame(bool first_flag, bool delete_on_destroy, bool second_flag)
    : first_flag_(first_flag), delete_on_destroy_(delete_on_destroy), second_flag_(second_flag) {
  ++g_open_frames;
}

CBrowserFrame::~CBrowserFrame() {
  --g_open_frames;
  // The manager hooks itself into this panel's event handling and must be detached before the
  // panel goes. It is null when Create failed early or was not called.
  if (aui_) aui_->UnInit();
}

int CBrowserFrame::OpenFrames() { return g_open_frames; }

bool CBrowserFrame::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                           const wxSize& size, long style) {
  if (!wxPanel::Create(parent, id, pos, size, style | wxCLIP_CHILDREN | wxTAB_TRAVERSAL))
    return false;
  aui_ = std::make_unique<wxAuiManager>(this);
  // A failure from here on leaves a panel that already has its parent, the case MakeTopLevel tells
  // apart through GetParent.
  if (!html_.Create(this)) return false;
  aui_->AddPane(html_.Window(), wxAuiPaneInfo().CenterPane().Name("page"));
  aui_->Update();
  // kFavourites is missing from this list because its button drops a menu and runs no command.
  for (int command : {kBack, kForward, kRefresh, kStop, kZoom, kPrint, kSaveAsPdf}) {
    Bind(wxEVT_TOOL, [this, command](wxCommandEvent&) { RunCommand(command); }, command);
    Bind(wxEVT_UPDATE_UI,
         [this, command](wxUpdateUIEvent& event) { event.Enable(IsCommandEnabled(command)); },
         command);
  }
  // An id in the range that the last drop-down did not hand out is skipped, so other handlers can
  // still take it.
  Bind(wxEVT_MENU, [this](wxCommandEvent& event) {
    if (!OpenFavourite(event.GetId())) event.Skip();
  }, kFirstFavourite, kLastFavourite);
  return true;
}

bool CBrowserFrame::CreateCommandBars(int flags) {
  if (flags == 0 || !aui_) return false;
  if (!bars_) bars_ = std::make_unique<kit::CommandBars>(*aui_);
  // The menu is filled just before it shows, so a changed setting or folder is seen at the next
  // drop without rebuilding the toolbar.
  bars_->SetCreatePopup([this](wxAuiToolBar&, const kit::ToolBarItem& item, kit::PopupButton& popup) {
    if (item.id != kFavourites) return;
    popup.SetBeforeShow([this](wxMenu& menu) { FillFavourites(menu, FavouritesFolder()); });
  });
  bool added = true;
  if (flags & 1) {
    added = bars_->AddToolBar(kToolBar, kToolBar, "Buttons") != nullptr;
    if (added) bars_->DockToolBars({{kToolBar}});
  }
  has_toolbar_ = true;
  aui_->Update();
  return added;
}

// Null for a frame inside any other window, even a wxFrame, because the cast asks for
// CBrowserWindow.
wxFrame* CBrowserFrame::TopFrame() const { return dynamic_cast<CBrowserWindow*>(GetParent()); }

void CBrowserFrame::Navigate(const std::string& url) {
  html_.Navigate(url);
  AddRoadProbe();
}

void CBrowserFrame::NavigateView(const std::string& url) {
  html_.OpenPage(url);
  AddRoadProbe();
}

bool CBrowserFrame::IsCommandEnabled(int id) const {
  if (!html_.Window()) return false;
  switch (id) {
    case kBack:
      return html_.CanGoBack();
    case kForward:
      return html_.CanGoForward();
    case kRefresh:
    case kStop:
    case kZoom:
    case kPrint:
    case kSaveAsPdf:
    case kFavourites:
      return true;
    default:
      return false;
  }
}

bool CBrowserFrame::RunCommand(int id) {
  switch (id) {
    case kBack:
      html_.GoBack();
      return true;
    case kForward:
      html_.GoForward();
      return true;
    case kRefresh:
      html_.Reload();
      return true;
    case kStop:
      html_.StopLoad();
      return true;
    case kZoom:
      html_.StepZoomLevel();
      return true;
    case kPrint:
      html_.Print();
      return true;
    case kSaveAsPdf: {
      wxFrame* top = TopFrame();
      std::string name = top ? top->GetTitle().utf8_string() : std::string();
      // A frame without a top-level window, or with an untitled one, names the PDF after its page.
      if (name.empty()) name = html_.View().PageTitle();
      html_.SaveAsPdf(name);
      return true;
    }
    default:
      return false;
  }
}

void CBrowserFrame::OnFrameClose() {
  html_.StopLoad();
  // Either close flag keeps the page loaded; CNewsBrowserFrame sets the second and
  // CAdaptiveBrowserFrame the first.
  if (!first_flag_ && !second_flag_) html_.View().Load("about:blank");
  // The probe's functions capture this frame, so it is dropped at closing and does not wait for
  // the destructor.
  probe_ = {};
}

std::string CBrowserFrame::FavouritesFolder() {
  std::string folder;
  try {
    if (auto section = kit::ApplicationSettings().OpenSection(kSettingsSection, true))
      section->Exchange(kFavouritesKey, folder);
  } catch (const std::exception&) {
    // No settings yet: the default folder.
  }
  // An unset and an empty setting both mean the default folder. Only that one is created here; a
  // configured folder is returned as it is.
  if (folder.empty()) {
    const std::string data = get_user_data_folder();
    if (data.empty()) return {};
    // The name is appended without a separator, so the data folder's path has to end in one.
    folder = data + "Favourites";
    kit::MakePrivateFolder(folder);
  }
  return folder;
}

void CBrowserFrame::FillFavourites(wxMenu& menu, const std::string& folder) {
  // The entries of the last drop-down go first: none is listed twice.
  while (menu.GetMenuItemCount() > 0) menu.Destroy(menu.FindItemByPosition(0));
  // Ids are numbered from the size of this map, so clearing it starts them again at
  // kFirstFavourite and makes those of the last drop-down invalid.
  favourites_.clear();
  const FavouriteListing listing = folder.empty() ? FavouriteListing{} : list_favourites(folder);
  AddFavourites(menu, listing, 0);
  if (menu.GetMenuItemCount() == 0) {
    wxMenuItem* none = menu.Append(wxID_ANY, "No favourites yet");
    none->Enable(false);
  }
}

// Works depth first, so links inside sub-folders get their ids before the links beside those
// folders. With kFavouriteDepth 4 the levels 0 to 3 are read; a folder found on level 3 is not
// opened and shows only the placeholder. The limit also ends the recursion.
void CBrowserFrame::AddFavourites(wxMenu& menu, const FavouriteListing& listing, int depth) {
  for (const FavouriteFolder& folder : listing.folders) {
    auto* sub = new wxMenu;
    if (depth + 1 < kFavouriteDepth) AddFavourites(*sub, list_favourites(folder.path), depth + 1);
    if (sub->GetMenuItemCount() == 0) sub->Append(wxID_ANY, "(empty)")->Enable(false);
    menu.AppendSubMenu(sub, wxString::FromUTF8(folder.caption));
  }
  for (const FavouriteLink& link : listing.links) {
    // One map serves the whole tree, which keeps ids unique across sub-menus. The range 32100 to
    // 32599 holds 500 links; further ones are left out.
    const int id = kFirstFavourite + static_cast<int>(favourites_.size());
    if (id > kLastFavourite) return;
    menu.Append(id, wxString::FromUTF8(link.caption), wxString::FromUTF8(link.url));
    favourites_.emplace(id, link.url);
  }
}

// True means that the id was a listed favourite, even when its address is refused and nothing
// opens.
bool CBrowserFrame::OpenFavourite(int id) {
  const auto it = favourites_.find(id);
  if (it == favourites_.end()) return false;
  // Listed ones are web addresses; the check stands for the file changed since.
  if (is_web_address(it->second)) Navigate(it->second);
  return true;
}

void CBrowserFrame::AddRoadProbe() {
  // Assigning replaces the registration of the page before, so a frame holds one probe at a time.
  probe_ = qv2::AddRoadProbe(
      {"browser",
       // A page of the web shown, past the program's own loading and form pages.
       [this] {
         const std::string title = html_.View().PageTitle();
         return html_.View().FinishedLoads() > 0 && !title.empty() && title != "Loading" &&
                title != "Sending";
       },
       [this] {
         return "browser frame: \"" + html_.View().PageTitle() + "\", " +
                std::to_string(OpenFrames()) + " open";
       },
       this});
}

bool CNewsBrowserFrame::CreateAsChild(long style, const wxRect& rect, wxWindow* parent) {
  if (!Create(parent, wxID_ANY, rect.GetPosition(), rect.GetSize(), style | wxCLIP_CHILDREN))
    return false;
  // The toolbar's result is not passed on: the frame counts as created even when the toolbar could
  // not be added.
  CreateCommandBars(1);
  return true;
}

CBrowserFrame* create_browser_frame(bool first_flag, bool delete_on_destroy, bool second_flag,
                                    bool no_owner, wxWindow* owner) {
  wxWindow* parent = no_owner ? nullptr : DefaultOwner(owner);
  // The default size is scaled to the parent's display; without a parent it is taken as plain
  // pixels.
  const wxSize size = parent ? parent->FromDIP(wxSize(1050, 700)) : wxSize(1050, 700);
  return MakeTopLevel(new CBrowserFrame(first_flag, delete_on_destroy, second_flag), parent, size);
}

CAdaptiveBrowserFrame* create_adaptive_browser_frame(int width, int height, wxWindow* owner) {
  return MakeTopLevel(new CAdaptiveBrowserFrame(width, height), DefaultOwner(owner),
                      wxSize(width, height));
}

}  // namespace qv2
