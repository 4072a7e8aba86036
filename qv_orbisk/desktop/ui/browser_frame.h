// The browser frames: a page view (CQvHtmlCtrl) under a "Buttons" toolbar
// (toolbar 1149: back, forward, refresh, stop, zoom, print, save as PDF and
// the "Favourites" drop-down). Web pages of the portal, news stories,
// announcements and web links open in them.
//
// A CBrowserFrame is the content: create_browser_frame and
// create_adaptive_browser_frame put one in a top-level window of its own
// (1050 x 700, or the size given); CNewsBrowserFrame::CreateAsChild puts one
// into a window of the caller. Closing a top-level frame stops its page (and,
// with neither close flag set, unloads it) and destroys the window; owners
// keep their frames through weak references, since the toolkit deletes a
// window with its object.
//
// The "Favourites" drop-down lists the folder of the setting
// "Browser"/"FavouritesFolder" (by default "Favourites" in the user's data
// folder) each time it drops: its sub-folders as sub-menus, then its links;
// a chosen link opens in the frame.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/panel.h>

#include "qv_orbisk/common/ui/road_probe.h"
#include "qv_orbisk/desktop/favourites.h"
#include "qv_orbisk/desktop/ui/html_ctrl.h"

class wxAuiManager;
class wxFrame;
class wxMenu;

namespace kit {
class CommandBars;
}

namespace qv2 {

class CBrowserFrame : public wxPanel {
 public:
  static constexpr int kToolBar = 1149;
  static constexpr int kBack = 3103;
  static constexpr int kForward = 3102;
  static constexpr int kRefresh = 3011;
  static constexpr int kStop = 3010;
  static constexpr int kZoom = 3041;
  static constexpr int kPrint = 3092;
  static constexpr int kSaveAsPdf = 2260;
  static constexpr int kFavourites = 3104;
  // The favourite links of a drop-down, one id each.
  static constexpr int kFirstFavourite = 32100;
  static constexpr int kLastFavourite = 32599;
  static constexpr int kFavouriteDepth = 4;
  static constexpr int kWindowIcon = 1134;
  static constexpr const char* kSettingsSection = "Browser";
  static constexpr const char* kFavouritesKey = "FavouritesFolder";

  // `first_flag` and `second_flag` are the close flags: with neither, closing
  // also unloads the page.
  CBrowserFrame(bool first_flag, bool delete_on_destroy, bool second_flag);
  ~CBrowserFrame() override;

  bool Create(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize, long style = 0);
  // With bit 0 of `flags`: the "Buttons" toolbar. False when it is missing.
  bool CreateCommandBars(int flags);

  // A page, logged in to the portal.
  void Navigate(const std::string& url);
  // A page through the loading page, without the login post.
  void NavigateView(const std::string& url);

  bool IsCommandEnabled(int id) const;
  // Runs a toolbar command; false for an id that is not one.
  bool RunCommand(int id);
  // The frame's closing: stops the page, unloads it without close flags.
  void OnFrameClose();

  CQvHtmlCtrl& Html() { return html_; }
  kit::CommandBars* Bars() const { return bars_.get(); }
  bool HasToolbar() const { return has_toolbar_; }
  bool DeleteOnDestroy() const { return delete_on_destroy_; }
  // The top-level window the frame is the content of, when it is one.
  wxFrame* TopFrame() const;

  // The favourites folder of the settings (made when missing).
  static std::string FavouritesFolder();
  // Fills `menu` with the folder's entries as the drop-down shows them.
  void FillFavourites(wxMenu& menu, const std::string& folder);
  // Opens a favourite entry of the last drop-down; false for another id.
  bool OpenFavourite(int id);

  // The frames open now (tests and the road run count them).
  static int OpenFrames();

 private:
  void AddFavourites(wxMenu& menu, const FavouriteListing& listing, int depth);
  void AddRoadProbe();

  bool first_flag_;
  bool delete_on_destroy_;
  bool second_flag_;
  bool has_toolbar_ = false;
  CQvHtmlCtrl html_;
  std::unique_ptr<wxAuiManager> aui_;
  std::unique_ptr<kit::CommandBars> bars_;
  std::map<int, std::string> favourites_;
  RoadProbeRegistration probe_;
};

class CAdaptiveBrowserFrame : public CBrowserFrame {
 public:
  CAdaptiveBrowserFrame(int width, int height)
      : CBrowserFrame(true, false, false), width_(width), height_(height) {}
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  int width_;
  int height_;
};

class CNewsBrowserFrame : public CBrowserFrame {
 public:
  CNewsBrowserFrame() : CBrowserFrame(false, false, true) {}
  // The frame as a child of `parent` in `rect`, with its toolbar.
  bool CreateAsChild(long style, const wxRect& rect, wxWindow* parent);
};

// A top-level browser frame, hidden, without its toolbar (CreateCommandBars
// adds it); owned by `owner` unless `no_owner`. Null when no window could be
// made.
CBrowserFrame* create_browser_frame(bool first_flag, bool delete_on_destroy, bool second_flag,
                                    bool no_owner, wxWindow* owner = nullptr);
CAdaptiveBrowserFrame* create_adaptive_browser_frame(int width, int height,
                                                     wxWindow* owner = nullptr);

}  // namespace qv2
