// The fact sheet: the web portal's pages about one instrument (company
// fact sheet, financials, insider trades, ownership, buy-backs, events,
// dividend analysis, consensus estimates, annual reports, price history, as
// far as the user's rights and the instrument allow) as tabs over one web
// view, with a toolbar ("FactSheet": back, forward, refresh, open in a
// browser, print, save as PDF, zoom) that carries a one-line summary strip
// of the instrument.
//
// It follows an instrument code: attaching a code rebuilds the tabs and
// loads the preferred page. The channel manager's fact-sheet commands show
// one shared top-level window of it (made by CreateSharedWindow; closing it
// only hides it); panel type 13 docks one in a frame. A panel's preferred
// page stays none: it shows the tabs and loads nothing at attach; the tab the
// user picks loads its page.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/panel.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include "qv_orbisk/common/attachable_observer.h"
#include "qv_orbisk/common/ui/road_probe.h"
#include "qv_orbisk/listviews/stock_summary_view.h"
#include "qv_orbisk/panels/ui/wnd_panel.h"

class wxAuiManager;
class wxAuiToolBar;
class wxBookCtrlEvent;
class wxFrame;
class wxNotebook;

class BrowserWindow;

namespace kit {
class CommandBars;
class WebView;
struct ToolBarItem;
}  // namespace kit

class CFactsheetFrame : public wxPanel, public qv2::LinkableObserver {
 public:
  static constexpr PanelLinkRole kLinkRole = PanelLinkRole::kObserver;
  static constexpr int kNoPage = -1;
  static constexpr int kSummaryTimer = 2927;
  static constexpr int kSummaryTimerMs = 8000;
  static constexpr int kToolBar = 1157;
  // The toolbar's commands.
  static constexpr int kSummaryControl = 3107;
  static constexpr int kBack = 3103;
  static constexpr int kForward = 3102;
  static constexpr int kRefresh = 3108;
  static constexpr int kOpenInBrowser = 3110;
  static constexpr int kPrint = 57607;
  static constexpr int kSaveAsPdf = 2260;
  static constexpr int kZoom = 3041;

  struct Page {
    int page;
    int caption;    // string resource of the tab's caption (and its icon)
    int link_type;  // the portal's redirect type
  };
  static const std::array<Page, 10>& PageTable();
  // The page's row; null for a number outside the table.
  static const Page* FindPage(int page);

  CFactsheetFrame();
  ~CFactsheetFrame() override;
  bool Create(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize, long style = 0);

  // The program's shared fact sheet: a top-level window titled "FactSheet
  // Frame" owned by `owner`; closing it hides it, stops loading, empties the
  // tabs and detaches it, so that the next attach rebuilds them.
  static CFactsheetFrame* CreateSharedWindow(wxWindow* owner, const wxRect& rect);
  // The top-level window the fact sheet is the content of, when it is one.
  wxFrame* SharedWindow() const;
  // What the shared window's close does; also for the panel's frame.
  void CloseSheet();

  // The page loaded at the next attach (kNoPage: none).
  void SetPage(int page) { preferred_page_ = page; }
  int preferred_page() const { return preferred_page_; }
  // The shown tabs' pages in tab order.
  const std::vector<int>& pages() const { return pages_; }
  int SelectedTab() const;
  // As the user picks a tab.
  void SelectTab(int position);
  std::string TabCaption(int position) const;

  // The panel's code.
  void show_code(const std::string& code) { attach_code(code); }
  void clear_code() { detach_code(); }

  // The page link of a page for a code, as loaded (with the platform).
  static std::string PageLink(int page, const std::string& code);
  // Null until a page was loaded.
  kit::WebView* View() const { return view_.get(); }
  CStockSummaryViewBase* SummaryView() const { return summary_.get(); }
  kit::CommandBars* Bars() const { return bars_.get(); }
  int PageLoads() const { return page_loads_; }

  // Where "open in a browser" sends a page: the system browser until the
  // program has browser frames of its own. Tests stand in for it.
  using OpenInBrowser = std::function<void(int link_type, const std::string& code)>;
  void SetOpenInBrowser(OpenInBrowser open) { open_in_browser_ = std::move(open); }

  // Runs a toolbar command as its button does; false for another id.
  bool RunCommand(int id);
  bool IsCommandEnabled(int id) const;
  // Writes the page shown to a PDF file (the save-as-PDF command asks where).
  void SaveAsPdfTo(const std::string& path);

 protected:
  void attach(const std::string& code) override;
  void detach() override {}

 private:
  void OnTabChanged(wxBookCtrlEvent& event);
  void LoadPage(int page);
  wxControl* CreateToolbarControl(wxAuiToolBar& bar, const kit::ToolBarItem& item);
  void AddRoadProbe();
  void SaveAsPdf();

  std::unique_ptr<wxAuiManager> aui_;
  std::unique_ptr<kit::CommandBars> bars_;
  wxPanel* body_ = nullptr;
  wxNotebook* tabs_ = nullptr;
  std::unique_ptr<kit::WebView> view_;
  wxWeakRef<CStockSummaryViewBase> summary_;
  wxTimer summary_timer_;
  std::vector<int> pages_;
  std::string shown_code_;
  int preferred_page_ = kNoPage;
  bool rebuilding_ = false;
  int page_loads_ = 0;
  OpenInBrowser open_in_browser_;
  std::unique_ptr<BrowserWindow> browser_window_;
  qv2::RoadProbeRegistration probe_;
};
