/*
 * Lists a chart's news items in a sortable grid and opens the page of the selected or clicked one
 * in a browser pane. The chart-side object at the end owns the window: ShowNews hands it the
 * items, which become rows of the grid's data model. A click or a selection then travels as a row
 * index through GetLink to an address for the browser. That index counts rows in the model, not on
 * screen, where sorting moves them. The window has to be created first, as ShowNews does nothing
 * without it.
 */
#include "qv_orbisk/chart/ui/news_frame.h"

#include <wx/sizer.h>

#include "kit/wx/command_bars.h"
#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/chart/data/chart_news_item.h"
#include "qv_orbisk/chart/marks/news_address.h"
#include "qv_orbisk/chart/window/chart_frame_hooks.h"
#include "qv_orbisk/chart/window/chart_window.h"
#include "qv_orbisk/widgets/report_items.h"

using widget::CellValue;
using widget::kAlignLeft;
using widget::ReportColumn;

// ---- headlines

CNewsReportCtrl::CNewsReportCtrl() : ReportCtrl("ReportCtrlBase") {}

// The model holds a plain pointer to this control, so it is taken out while the model member still
// exists.
CNewsReportCtrl::~CNewsReportCtrl() { model_.remove_listener(this); }

bool CNewsReportCtrl::OnInitControl() {
  using widget::CTextRecordItem;
  using widget::CTimeRecordItem;
  AddColumn(ReportColumn(std::make_unique<CTextRecordItem>(), kSource, "Source", 100), kAlignLeft,
            false);
  AddColumn(ReportColumn(std::make_unique<CTimeRecordItem>(kTimeFormat), kTime, "Time", 100),
            kAlignLeft, false);
  AddColumn(ReportColumn(std::make_unique<CTextRecordItem>(), kHeadline, "Headline", 400, true, -1,
                         false),
            kAlignLeft, false);
  // ID and URL are what FindNews and GetLink work with; they read them from the model, not from
  // the visible grid.
  AddColumn(ReportColumn(std::make_unique<CTextRecordItem>(), kId, "ID", 100, true, -1, false,
                         false, false),
            kAlignLeft, false);
  AddColumn(ReportColumn(std::make_unique<CTextRecordItem>(), kUrl, "URL", 400, true, -1, false,
                         false, false),
            kAlignLeft, false);
  model_.add_listener(this);
  // Descending by time, so a row's place on screen usually differs from its index in the model.
  if (kit::ReportControl* control = GetControl()) control->SetSortOrder({{kTime, false}});
  CaptureColumnLayout();
  LoadTemplateView(0, false);
  SetKeepSelection(true);
  SetKeepFocusedRow(false);
  return true;
}

void CNewsReportCtrl::SetNews(const CNewsFrame::Items& items) {
  std::vector<widget::ReportDataModel::Row> rows;
  rows.reserve(items.size());
  for (const auto& item : items) {
    // Null items get no row, so row numbers can fall behind item numbers: of item, null, item, the
    // last is row 1, not 2.
    if (!item) continue;
    // The cells must stand in the order of the Column enum, because the readers below pick them by
    // its values.
    rows.push_back({CellValue(item->type), CellValue(widget::CTime(item->time)),
                    CellValue(item->title), CellValue(item->redirect_id), CellValue(item->url)});
  }
  model_.replace_rows(rows);
  // The grid takes them now, so that the auto-sized columns fit them.
  OnApplyDataChanges();
  if (kit::ReportControl* control = GetControl()) {
    control->BestFit(kSource);
    control->BestFit(kTime);
  }
}

// Title and time are not compared, so of two rows that agree in source, id and url the first is
// found.
int CNewsReportCtrl::FindNews(const ChartNewsItem& item) const {
  for (std::size_t i = 0; i < model_.row_count(); ++i) {
    const auto& row = model_.get_row(i);
    if (widget::cell_value_as_text(row[kSource]) == item.type &&
        widget::cell_value_as_text(row[kId]) == item.redirect_id &&
        widget::cell_value_as_text(row[kUrl]) == item.url)
      return static_cast<int>(i);
  }
  return -1;
}

bool CNewsReportCtrl::GetLink(int row, std::string& id, std::string& url) const {
  // Also turns away the -1 that FindNews gives for no match; id and url are then left as they
  // were.
  if (row < 0 || static_cast<std::size_t>(row) >= model_.row_count()) return false;
  const auto& cells = model_.get_row(static_cast<std::size_t>(row));
  id = widget::cell_value_as_text(cells[kId]);
  url = widget::cell_value_as_text(cells[kUrl]);
  return true;
}

void CNewsReportCtrl::FocusRecord(int index) {
  // The rows just given may still wait for the grid's next message.
  if (GetQueuedChangeCount() > 0) OnApplyDataChanges();
  widget::ReportWindowBackend& backend = GetWindowBackend();
  for (int position = 0; position < backend.GetRowCount(); ++position) {
    // The grid is asked which record stands at each position. With three rows sorted newest first
    // and the oldest at index 0, the loop stops at position 2. Selection takes the record index,
    // focus the screen position; a record the grid does not show changes neither.
    if (backend.RecordOfRow(position) != index) continue;
    backend.SelectRecords({index});
    backend.SetFocusedRowPosition(position);
    return;
  }
}

bool CNewsHeadlinePanel::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                const wxSize& size, long style) {
  if (!wxPanel::Create(parent, id, pos, size, style)) return false;
  if (!report_.Create(this, wxID_ANY, wxDefaultPosition, size)) return false;
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  if (kit::ReportControl* control = report_.GetControl()) sizer->Add(control, 1, wxEXPAND);
  SetSizer(sizer);
  return true;
}

// ---- the frame

CNewsFrameWnd::~CNewsFrameWnd() {
  // The report keeps a pointer to this window as listener; it is detached here, before the panel
  // members are released.
  if (CNewsReportCtrl* report = Headlines()) {
    widget::ReportCellEventListener* cells = this;
    report->detach(cells);
  }
}

bool CNewsFrameWnd::Create(wxWindow* parent) {
  if (!wxFrame::Create(parent, wxID_ANY, kTitle, wxDefaultPosition,
                       parent ? parent->FromDIP(wxSize(800, 600)) : wxSize(800, 600),
                       wxDEFAULT_FRAME_STYLE))
    return false;
  // Closing only hides: the next chosen item shows the frame again.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
    // A close that cannot be vetoed goes on to the default handler, which destroys the frame; the
    // weak reference in ChartNewsFrame then becomes null.
    if (event.CanVeto()) {
      event.Veto();
      Hide();
    } else {
      event.Skip();
    }
  });
  // Focus given to the frame, as ShowNews does, is passed to the grid so that the keyboard works
  // on the headlines.
  Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
    event.Skip();
    if (CNewsReportCtrl* report = Headlines())
      if (kit::ReportControl* control = report->GetControl()) control->SetFocus();
  });
  return create_container();
}

bool CNewsFrameWnd::post_install_panes() {
  if (!CWndPaneletContainerBase::post_install_panes()) return false;
  // Without a client area the page takes the room the headlines leave.
  pane_manager().HideClient(true, kBrowserPane);
  headlines_ = std::make_shared<CWndPanel<CNewsHeadlinePanel>>(kHeadlinePane, kHeadlinePane);
  headlines_->set_caption("NewsHeadlineLIst2");
  headlines_->set_default_size({100, 300});
  headlines_->set_flags(kPaneFlags);
  add_panelet(headlines_, kit::DockDirection::Top);
  headlines_->show_window(this, showHeadlines_);
  // The report can be reached only through the panel's window, so attaching has to follow
  // show_window.
  if (CNewsReportCtrl* report = Headlines()) {
    widget::ReportCellEventListener* cells = this;
    report->attach(cells);
  }
  browser_ = std::make_shared<CWndPanel<CNewsBrowserPanel>>(kBrowserPane, kBrowserPane);
  browser_->set_default_size({420, 300});
  browser_->set_flags(kPaneFlags);
  add_panelet(browser_, kit::DockDirection::Bottom);
  browser_->show_window(this, true);
  // Without a bundle or a usable picture the frame simply keeps its default icon.
  if (auto bundle = kit::ResourceBundle::Current()) {
    const wxBitmap picture = kit::CommandIcons::Load(kIcon, *bundle);
    if (picture.IsOk()) {
      wxIcon icon;
      icon.CopyFromBitmap(picture);
      SetIcon(icon);
    }
  }
  return true;
}

// Null until the panel exists and has its window, which is why callers test the result.
CNewsReportCtrl* CNewsFrameWnd::Headlines() const {
  if (!headlines_) return nullptr;
  auto* panel = dynamic_cast<CNewsHeadlinePanel*>(headlines_->get_wnd());
  return panel ? &panel->Report() : nullptr;
}

CNewsBrowserPanel* CNewsFrameWnd::Browser() const {
  return browser_ ? dynamic_cast<CNewsBrowserPanel*>(browser_->get_wnd()) : nullptr;
}

void CNewsFrameWnd::SetNews(const CNewsFrame::Items& items) {
  if (CNewsReportCtrl* report = Headlines()) report->SetNews(items);
}

void CNewsFrameWnd::SelectNews(const ChartNewsItem& item) {
  CNewsReportCtrl* report = Headlines();
  if (!report) return;
  const int index = report->FindNews(item);
  if (index >= 0) {
    // After the grid took the new rows, which it does on its next message.
    wxWeakRef<CNewsFrameWnd> self(this);
    // The weak reference covers a window destroyed before the call runs.
    CallAfter([self, index] {
      if (self)
        if (CNewsReportCtrl* headlines = self->Headlines()) headlines->FocusRecord(index);
    });
  }
  // The page opens at once, without waiting for the focus. An item not in the list arrives as -1,
  // which GetLink refuses, so the browser stays where it is.
  on_cell_click(index, 0);
}

void CNewsFrameWnd::on_cell_click(int row, int /*column*/) {
  CNewsReportCtrl* report = Headlines();
  std::string id, url;
  if (!report || !report->GetLink(row, id, url)) return;
  OpenLink(id, url);
}

void CNewsFrameWnd::OpenLink(const std::string& id, const std::string& url) {
  // Only a web address of the item itself; anything else, and none, opens
  // the portal's page of the item.
  lastAddress_ = news_item_address(url, id);
  if (CNewsBrowserPanel* browser = Browser()) browser->Navigate(lastAddress_);
}

// ---- the chart's news frame

namespace {

// Holds the window weakly because wxWidgets may destroy it first, for example along with its
// parent; IsWindow then reports false and Create can make another. The chart is held by reference
// and must outlive this object.
class ChartNewsFrame : public CNewsFrame {
 public:
  explicit ChartNewsFrame(ChartWindow& chart) : chart_(chart) {}
  ~ChartNewsFrame() override {
    if (window_) window_->Destroy();
  }
  bool IsWindow() const override { return window_.get() != nullptr; }
  void Create() override {
    ChartWindowHost* host = chart_.Host();
    wxWindow* parent = host ? host->Window() : nullptr;
    auto* window = new CNewsFrameWnd(true);
    // The window is remembered only after it was fully created, so a failed attempt leaves window_
    // unchanged.
    if (!window->Create(parent ? wxGetTopLevelParent(parent) : nullptr)) {
      window->Destroy();
      return;
    }
    window_ = window;
  }
  void SetCaption(const std::string& caption) override {
    if (window_) window_->SetTitle(wxString::FromUTF8(caption));
  }
  void ShowNews(const Items& items, const std::shared_ptr<const ChartNewsItem>& selected) override {
    if (!window_) return;
    // The rows go in first, since SelectNews looks the item up among them. Show is needed on each
    // call because closing only hid the frame.
    window_->SetNews(items);
    window_->Show();
    window_->Raise();
    window_->SetFocus();
    if (selected) window_->SelectNews(*selected);
  }
  CNewsFrameWnd* Window() const { return window_.get(); }

 private:
  ChartWindow& chart_;
  wxWeakRef<CNewsFrameWnd> window_;
};

}  // namespace

std::unique_ptr<CNewsFrame> make_chart_news_frame(ChartWindow& chart) {
  return std::make_unique<ChartNewsFrame>(chart);
}

// Null for another kind of CNewsFrame, and also while ours has no window.
CNewsFrameWnd* news_frame_window(CNewsFrame& frame) {
  auto* ours = dynamic_cast<ChartNewsFrame*>(&frame);
  return ours ? ours->Window() : nullptr;
}
