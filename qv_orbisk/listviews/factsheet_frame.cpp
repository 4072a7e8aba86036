/*
 * Shows the pages of one instrument as a row of tabs under a single shared web view. Attaching a
 * code asks the user's rights for the page numbers, rebuilds the tabs in that order and loads the
 * preferred page; a later tab change loads its page the same way. A tab's position indexes pages_,
 * and the number found there indexes the page table, so both lists must change together. Create()
 * has to succeed before a code is attached, because it makes the tabs. Closing the sheet empties
 * it but keeps the web view.
 */
#include "qv_orbisk/listviews/factsheet_frame.h"

#include <wx/aui/aui.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/notebook.h>
#include <wx/sizer.h>

#include "kit/wx/command_bars.h"
#include "kit/wx/message_box.h"
#include "kit/wx/resource_bundle.h"
#include "kit/wx/web_view.h"
#include "qv_orbisk/listviews/listviews_log.h"
#include "qv_orbisk/session/appearance_manager.h"
#include "qv_orbisk/session/user_privileges.h"
#include "qv_orbisk/shell/redirect_links.h"
#include "qv_orbisk/shell/web_links.h"

namespace {

// The shared window: closing it keeps it (and its sheet) for the next use.
class CFactsheetWindow : public wxFrame {
 public:
  CFactsheetWindow(wxWindow* owner, const wxRect& rect)
      : wxFrame(owner, wxID_ANY, "FactSheet Frame", rect.GetPosition(), rect.GetSize(),
                wxDEFAULT_FRAME_STYLE | wxCLIP_CHILDREN) {
    // The sheet becomes a child of this window, which therefore deletes it; sheet_ is only a
    // borrowed pointer.
    sheet_ = new CFactsheetFrame();
    sheet_->Create(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(sheet_, 1, wxEXPAND);
    SetSizer(sizer);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
      // The program's end destroys it; the user's close only hides it.
      if (!event.CanVeto()) {
        // Skipping passes the event on to the default handler, which destroys the window.
        event.Skip();
        return;
      }
      event.Veto();
      sheet_->CloseSheet();
    });
  }
  CFactsheetFrame* sheet() const { return sheet_; }

 private:
  CFactsheetFrame* sheet_;
};

// The tab captions where the bundle has none.
const char* DefaultCaption(int page) {
  static constexpr const char* kCaptions[] = {
      "Fact Sheet",          "Financials",     "Insider Trades", "Ownership",
      "Buy-backs",           "Events",         "Dividend Analysis",
      "Consensus Estimates", "Annual Reports", "Price History"};
  // An unknown page gives an empty string, not null, so that CaptionOf can turn the result into a
  // std::string.
  return page >= 0 && page < 10 ? kCaptions[page] : "";
}

std::string CaptionOf(const CFactsheetFrame::Page& page) {
  std::string caption = kit::LoadResourceString(page.caption);
  return caption.empty() ? DefaultCaption(page.page) : caption;
}

}  // namespace

// Row i must hold page i, because FindPage uses the page number as the index. The link type
// follows no such order: page 3 has type 13 and page 9 has type 7. The table is static, so
// pointers to its rows stay valid.
const std::array<CFactsheetFrame::Page, 10>& CFactsheetFrame::PageTable() {
  static constexpr std::array<Page, 10> kPages = {{{0, 1157, 1},
                                                   {1, 1156, 2},
                                                   {2, 1152, 3},
                                                   {3, 1186, 13},
                                                   {4, 1330, 8},
                                                   {5, 1158, 4},
                                                   {6, 1322, 5},
                                                   {7, 1323, 10},
                                                   {8, 1176, 9},
                                                   {9, 1140, 7}}};
  return kPages;
}

const CFactsheetFrame::Page* CFactsheetFrame::FindPage(int page) {
  // Turns away kNoPage (-1) as well as 10 and above before the cast to an unsigned index.
  if (page < 0 || page >= static_cast<int>(PageTable().size())) return nullptr;
  return &PageTable()[static_cast<std::size_t>(page)];
}

// An unknown page gives an empty link, which LoadPage takes as nothing to load.
std::string CFactsheetFrame::PageLink(int page, const std::string& code) {
  const Page* row = FindPage(page);
  if (!row) return {};
  return build_redirect_url(row->link_type, code, true);
}

CFactsheetFrame::CFactsheetFrame()
    : summary_timer_(this, kSummaryTimer),
      open_in_browser_([this](int type, const std::string& code) {
        // One window of the page at a time, in the program's browser windows.
        browser_window_.reset();
        // The reset above comes first because assignment alone would make the new window while the
        // old one still existed.
        browser_window_ = open_instrument_page(program_browser_windows(), type, code,
                                               TabCaption(SelectedTab()));
      }) {}

CFactsheetFrame::~CFactsheetFrame() {
  // The manager must let go of the panel while the panel still exists, so this runs before the
  // members and the wxPanel base are destroyed. aui_ is null when Create never got that far.
  if (aui_) aui_->UnInit();
}

bool CFactsheetFrame::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                             const wxSize& size, long style) {
  if (!wxPanel::Create(parent, id, pos, size, style | wxCLIP_CHILDREN | wxTAB_TRAVERSAL))
    return false;
  aui_ = std::make_unique<wxAuiManager>(this);
  bars_ = std::make_unique<kit::CommandBars>(*aui_);
  bars_->SetCreateControl([this](wxAuiToolBar& bar, const kit::ToolBarItem& item) {
    return CreateToolbarControl(bar, item);
  });
  // FromDIP(96) yields the display's effective DPI: where wx scales by 150 %, it gives 144.
  const bool pdf = UserPrivileges::IsSmallFontDpi(FromDIP(96));
  wxAuiToolBar* bar = bars_->AddToolBar(kToolBar, kToolBar, "FactSheet",
                                        [pdf](kit::ToolBarLayout& layout) {
                                          if (pdf) return;
                                          // Only the button goes; the command itself is still
                                          // bound below.
                                          std::erase_if(layout.items, [](const auto& item) {
                                            return item.id == kSaveAsPdf;
                                          });
                                        });
  if (!bar) qv2::log_listviews_warning("The fact sheet's toolbar is missing from the resources");

  body_ = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxCLIP_CHILDREN);
  tabs_ = new wxNotebook(body_, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxNB_BOTTOM);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  // The spacer holds the place of the web view, so the tabs sit at the bottom until LoadPage makes
  // the view.
  sizer->AddStretchSpacer(1);
  sizer->Add(tabs_, 0, wxEXPAND);
  body_->SetSizer(sizer);
  aui_->AddPane(body_, wxAuiPaneInfo().CenterPane().Name("pages"));
  if (bar) bars_->DockToolBars({{kToolBar}});
  // Panes added to the manager take effect only with this call.
  aui_->Update();

  tabs_->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &CFactsheetFrame::OnTabChanged, this);
  for (int command : {kBack, kForward, kRefresh, kOpenInBrowser, kPrint, kSaveAsPdf, kZoom}) {
    Bind(wxEVT_TOOL, [this, command](wxCommandEvent&) { RunCommand(command); }, command);
    Bind(wxEVT_UPDATE_UI, [this, command](wxUpdateUIEvent& event) {
      event.Enable(IsCommandEnabled(command));
    }, command);
  }
  // Fires once, 8 seconds after creation. The strip is held by a weak reference, so one that was
  // never made or is already gone is skipped.
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
    if (summary_) summary_->Refresh(true);
  }, kSummaryTimer);
  summary_timer_.StartOnce(kSummaryTimerMs);
  return true;
}

CFactsheetFrame* CFactsheetFrame::CreateSharedWindow(wxWindow* owner, const wxRect& rect) {
  auto* window = new CFactsheetWindow(owner, rect);
  return window->sheet();
}

// Null for a docked sheet, whose parent is another kind of window; CloseSheet relies on this to
// hide nothing but the shared window.
wxFrame* CFactsheetFrame::SharedWindow() const {
  return dynamic_cast<CFactsheetWindow*>(GetParent());
}

wxControl* CFactsheetFrame::CreateToolbarControl(wxAuiToolBar& bar, const kit::ToolBarItem& item) {
  if (item.id != kSummaryControl) return nullptr;
  auto* view = new CStockSummaryViewBase();
  // Wide enough for all seven figures of a stock beside the buttons.
  if (!view->Create(&bar, kSummaryControl, wxDefaultPosition, bar.FromDIP(wxSize(520, 20)), 0)) {
    delete view;
    return nullptr;
  }
  // attach() hands its code only to a strip that already exists, so one made later picks it up
  // here.
  if (!shown_code_.empty()) view->attach_code(shown_code_);
  summary_ = view;
  return view;
}

void CFactsheetFrame::attach(const std::string& code) {
  std::vector<int> pages = UserPrivileges::instance().GetAvailableStockViews(code);
  if (pages.empty()) return;
  shown_code_ = code;
  pages_ = std::move(pages);
  // Deleting and adding tabs can send page-changed events. While this flag is set OnTabChanged
  // ignores them; otherwise a rebuild could load pages nobody chose.
  rebuilding_ = true;
  tabs_->DeleteAllPages();
  if (summary_) summary_->attach_code(code);
  int selected = -1;
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    const Page* row = FindPage(pages_[i]);
    const std::string caption = row ? CaptionOf(*row) : std::string();
    // The tab's window is an empty placeholder of no size: the notebook serves only as a tab
    // strip, and the page appears in the web view above it.
    tabs_->AddPage(new wxPanel(tabs_, wxID_ANY, wxDefaultPosition, wxSize(0, 0)),
                   wxString::FromUTF8(caption));
    // Keeps the tab's position, not the page number: with pages {0, 9} and preferred page 9,
    // selected becomes 1. If the preferred page is not offered it stays -1 and nothing is loaded.
    if (pages_[i] == preferred_page_) selected = static_cast<int>(i);
  }
  if (selected >= 0) {
    LoadPage(pages_[static_cast<std::size_t>(selected)]);
    // ChangeSelection sends no page-changed event, so the page loaded just above is not loaded
    // twice.
    tabs_->ChangeSelection(static_cast<std::size_t>(selected));
  }
  rebuilding_ = false;
  body_->Layout();
  AddRoadProbe();
}

// Builds the link from shown_code_, which attach() therefore sets before it calls this.
void CFactsheetFrame::LoadPage(int page) {
  const std::string link = PageLink(page, shown_code_);
  if (link.empty()) return;
  if (!view_) {
    view_ = std::make_unique<kit::WebView>();
    if (!view_->Create(body_)) {
      qv2::log_listviews_warning("The fact sheet has no web view: this system lacks a web engine");
      // Leaving view_ null keeps the view's commands disabled and lets the next tab choice try
      // again.
      view_.reset();
      return;
    }
    // The zoom level the user last chose for the program's pages.
    view_->SetZoomLevel(CAppearanceManagerImpl::instance().GetBrowserZoomFactor());
    auto* sizer = body_->GetSizer();
    // Drops the spacer and the tabs from the sizer without deleting any window, since tabs_ is
    // added again below the view.
    sizer->Clear(false);
    sizer->Add(view_->Window(), 1, wxEXPAND);
    sizer->Add(tabs_, 0, wxEXPAND);
    body_->Layout();
  }
  // Counts loads started, whether or not they succeed.
  ++page_loads_;
  view_->Load(link);
}

void CFactsheetFrame::OnTabChanged(wxBookCtrlEvent& event) {
  event.Skip();
  if (rebuilding_) return;
  const int position = event.GetSelection();
  if (position < 0 || position >= static_cast<int>(pages_.size())) return;
  // The user's choice of a tab loads its page, also in a sheet that loaded
  // none at attach (a docked panel): its view is made for it.
  LoadPage(pages_[static_cast<std::size_t>(position)]);
}

int CFactsheetFrame::SelectedTab() const { return tabs_ ? tabs_->GetSelection() : -1; }

// SetSelection sends the page-changed event, unlike the ChangeSelection in attach(), so the page
// loads through OnTabChanged. Positions outside the tabs are ignored.
void CFactsheetFrame::SelectTab(int position) {
  if (position >= 0 && position < static_cast<int>(tabs_->GetPageCount()))
    tabs_->SetSelection(static_cast<std::size_t>(position));
}

std::string CFactsheetFrame::TabCaption(int position) const {
  if (position < 0 || position >= static_cast<int>(tabs_->GetPageCount())) return {};
  return tabs_->GetPageText(static_cast<std::size_t>(position)).utf8_string();
}

// Empties the sheet but keeps view_ for the next attach. pages_ is cleared before the tabs go, so
// a late page-changed event would find no page to load either.
void CFactsheetFrame::CloseSheet() {
  if (view_) view_->Stop();
  pages_.clear();
  rebuilding_ = true;
  tabs_->DeleteAllPages();
  rebuilding_ = false;
  if (wxFrame* window = SharedWindow()) window->Hide();
  // Withdraws the probe, which would otherwise go on reporting a sheet without tabs; the next
  // attach registers a new one.
  probe_ = {};
  detach_code();
  shown_code_.clear();
}

bool CFactsheetFrame::IsCommandEnabled(int id) const {
  switch (id) {
    case kBack:
      return view_ && view_->CanGoBack();
    case kForward:
      return view_ && view_->CanGoForward();
    case kOpenInBrowser:
      // Needs a tab but no web view, so a docked sheet that has loaded nothing yet can still open
      // its page in a browser.
      return SelectedTab() >= 0 && SelectedTab() < static_cast<int>(pages_.size());
    case kRefresh:
    case kPrint:
    case kSaveAsPdf:
    case kZoom:
      return view_ != nullptr;
    default:
      return false;
  }
}

// True means the id is a known command, even if there was no view or tab to act on.
bool CFactsheetFrame::RunCommand(int id) {
  switch (id) {
    case kBack:
      if (view_) view_->Back();
      return true;
    case kForward:
      if (view_) view_->Forward();
      return true;
    case kRefresh:
      if (view_) view_->Reload();
      return true;
    case kPrint:
      if (view_) view_->Print();
      return true;
    case kZoom:
      // The level is kept in the appearance settings for the next pages.
      if (view_) {
        CAppearanceManagerImpl& appearance = CAppearanceManagerImpl::instance();
        // NextZoom moves the view to its next level and returns that level; LoadPage reads the
        // stored value when it makes a view.
        appearance.SetBrowserZoomFactor(view_->NextZoom());
        appearance.Save();
      }
      return true;
    case kSaveAsPdf:
      SaveAsPdf();
      return true;
    case kOpenInBrowser: {
      const int position = SelectedTab();
      if (position < 0 || position >= static_cast<int>(pages_.size())) return true;
      const Page* row = FindPage(pages_[static_cast<std::size_t>(position)]);
      // Passes the redirect type, not the page number: the tab of page 9 sends 7.
      if (row && open_in_browser_) open_in_browser_(row->link_type, shown_code_);
      return true;
    }
    default:
      return false;
  }
}

void CFactsheetFrame::SaveAsPdf() {
  if (!view_) return;
  // Without a selected tab the caption is empty and the suggested file name falls back to
  // FactSheet.pdf.
  const std::string name = TabCaption(SelectedTab());
  wxFileDialog dialog(this, "Save as PDF", wxEmptyString,
                      wxString::FromUTF8((name.empty() ? std::string("FactSheet") : name) + ".pdf"),
                      "PDF files (*.pdf)|*.pdf", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  if (dialog.ShowModal() != wxID_OK) return;
  SaveAsPdfTo(dialog.GetPath().utf8_string());
}

void CFactsheetFrame::SaveAsPdfTo(const std::string& path) {
  if (!view_) return;
  // The result may arrive after the sheet is destroyed. The weak reference then turns null: the
  // failure is still logged, but no message box is opened on a dead parent.
  wxWeakRef<CFactsheetFrame> self(this);
  view_->PrintToPdf(path, [self, path](bool ok, const std::string& error) {
    if (ok) return;
    qv2::log_listviews_warning("The page could not be saved as " + path + ": " + error);
    if (self) kit::ShowWarning("The page could not be saved as PDF:\n" + error, self.get());
  });
}

void CFactsheetFrame::AddRoadProbe() {
  probe_ = qv2::AddRoadProbe(
      {"factsheet",
       // The page shown, and the strip's figures of the instrument.
       [this] {
         // Ready once a load has finished, the page has a title and the strip, if there is one,
         // has its figures. A sheet that has loaded no page is therefore not ready.
         return view_ && view_->FinishedLoads() > 0 && !view_->PageTitle().empty() &&
                (!summary_ || summary_->has_values());
       },
       [this] {
         std::string report = "fact sheet " + shown_code_ + ": " + std::to_string(pages_.size()) +
                              " tabs";
         if (view_) {
           report += view_->LastResult().ok ? ", page \"" : ", failed page \"";
           report += view_->PageTitle() + "\"";
         }
         return report;
       },
       this});
}
