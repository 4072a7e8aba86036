/*
 * Carries out the channel manager's instrument commands in the main window.
 * AttachInstrumentCommands builds the host, gives the channel manager a plain pointer to it and
 * fills the list views' hooks; a command then comes back as a virtual call on the host, which
 * opens a browser window, the shared fact sheet or a dialog. The frame owns the host, so
 * DetachInstrumentCommands has to take the pointer back from the manager before the host is
 * destroyed. The linked-chart hook holds the frame by weak reference and yields null once the
 * frame is gone.
 */
#include "qv_orbisk/shell/ui/instrument_command_host.h"

#include <utility>

#include <wx/weakref.h>

#include "qv_orbisk/alerts/alert_manager.h"
#include "qv_orbisk/channels/channel_manager.h"
#include "qv_orbisk/chart/ui/linked_chart_frames.h"
#include "qv_orbisk/dde/ui/spreadsheet_link_dialogs.h"
#include "qv_orbisk/desktop/ui/stock_search_dlg.h"
#include "qv_orbisk/listviews/channel_trigger_info_dlg.h"
#include "qv_orbisk/listviews/factsheet_frame.h"
#include "qv_orbisk/listviews/instrument_list_view.h"
#include "qv_orbisk/listviews/instrument_menu_popup.h"
#include "qv_orbisk/listviews/multi_custom_dlg.h"
#include "qv_orbisk/listviews/price_spread_dlg.h"
#include "qv_orbisk/listviews/quote_panels.h"
#include "qv_orbisk/panels/panelet_factory.h"
#include "qv_orbisk/portfolio/broker_manager.h"
#include "qv_orbisk/session/ui/user_subscribe_dlg.h"
#include "qv_orbisk/session/user_privileges.h"
#include "qv_orbisk/shell/ui/main_frame.h"

namespace {

// Holds a browser window of the shell as the channel manager's window.
class BrowserHandle : public qv::channels::InstrumentWindow {
 public:
  // The handle is the sole owner: dropping it destroys the BrowserWindow object too.
  explicit BrowserHandle(std::unique_ptr<BrowserWindow> window) : window_(std::move(window)) {}

 private:
  std::unique_ptr<BrowserWindow> window_;
};

}  // namespace

// The factory is kept as a reference, so one passed in must outlive the host; null picks the
// program's own.
CMainFrameInstrumentHost::CMainFrameInstrumentHost(PaneletContainer* container,
                                                   BrowserWindowFactory* browsers)
    : container_(container), browsers_(browsers ? *browsers : program_browser_windows()) {}

std::unique_ptr<qv::channels::InstrumentWindow> CMainFrameInstrumentHost::open_browser_window(
    int type, const std::string& code, const std::string& title) {
  std::unique_ptr<BrowserWindow> window = open_instrument_page(browsers_, type, code, title);
  // Null is passed on instead of an empty handle, so the caller can tell that no window was made.
  if (!window) return nullptr;
  return std::make_unique<BrowserHandle>(std::move(window));
}

void CMainFrameInstrumentHost::open_system_browser(int type, const std::string& code) {
  open_instrument_page_in_browser(type, code);
}

// The weak reference turns null when wx destroys the window, and the cast of null is null, so a
// stale pointer is not handed out.
CFactsheetFrame* CMainFrameInstrumentHost::fact_sheet() const {
  return dynamic_cast<CFactsheetFrame*>(fact_sheet_.get());
}

void CMainFrameInstrumentHost::open_fact_sheet(const std::string& code, int page,
                                               const std::string& title) {
  // Null on first use, and again if the window was destroyed in between; either way a new one is
  // made.
  CFactsheetFrame* sheet = fact_sheet();
  if (!sheet) {
    // Made on first use and kept: closing it only hides it.
    sheet = CFactsheetFrame::CreateSharedWindow(owner_, wxRect(50, 100, 1050, 600));
    fact_sheet_ = sheet;
  }
  // Page and code go in before Show, so a sheet hidden on another instrument does not come up with
  // the old one.
  sheet->SetPage(page);
  sheet->attach_code(code);
  if (wxFrame* window = sheet->SharedWindow()) {
    // With an empty title the code is the caption, "D05.SI" for instance.
    window->SetTitle(wxString::FromUTF8(title.empty() ? code : title));
    window->Show();
    // Show does nothing for a window already visible behind others; Raise brings it to the front.
    window->Raise();
  }
}

void CMainFrameInstrumentHost::open_price_spread(const std::string& code) {
  qv2::show_price_spread_dialog(code, nullptr, [](const qv2::CPriceSpreadDlg::AlertRequest& r) {
    // Looked up when the user asks for the alert, not when the dialog opens; without a manager the
    // request is dropped.
    CAlertManager* alerts = CAlertManager::GetInstance();
    if (!alerts) return;
    if (r.stop_loss)
      alerts->CreateStopLossAlert(r.code, r.price, r.note);
    else
      alerts->CreateTakeProfitAlert(r.code, r.price, r.note);
  });
}

void CMainFrameInstrumentHost::show_no_access(int value) {
  // A dialog set by SetNoAccessDialog replaces the real one, whose ShowModal would hold the caller
  // until it is answered.
  if (no_access_) {
    no_access_(value);
    return;
  }
  // Type 0: no access to a feature, with the portal's subscribe link.
  CUserSubscribeDlg dialog(0, value, nullptr, UserPrivileges::instance());
  dialog.ShowModal();
}

void CMainFrameInstrumentHost::show_alert_dialog(const qv::channels::CodeList& codes,
                                                 const std::string& note) {
  // New alerts of no folder.
  if (CAlertManager* alerts = CAlertManager::GetInstance())
    alerts->ShowAlertDialogForList(codes, 0, note);
}

bool CMainFrameInstrumentHost::ask_multiple_pane_layout(std::string& rows, std::string& columns) {
  return qv2::AskMultiplePaneLayout(owner_, rows, columns);
}

// Points at a member: the host keeps ownership, and the pointer is good only while the host lives.
PaneletFactory* CMainFrameInstrumentHost::panel_factory() { return &built_; }

PaneletPtr CMainFrameInstrumentHost::BuiltPanelsOnly::create_panelet(int type, unsigned flags,
                                                                     int pane_id) {
  PaneletFactoryImpl& factory = PaneletFactoryImpl::instance();
  // Asked before creating, so for a type without a maker the real factory's create_panelet is not
  // reached.
  if (!factory.has_window_maker(type)) return nullptr;
  return factory.create_panelet(type, flags, pane_id);
}

namespace {

// Tells the open lists when the brokers change.
class TradeColumnWatch : public BrokerListListener {
 public:
  // Attaching and detaching follow the object's lifetime; copies are barred because a copy would
  // detach without ever having attached.
  TradeColumnWatch() { BrokerManager::GetInstance().attach(this); }
  ~TradeColumnWatch() override { BrokerManager::GetInstance().detach(this); }
  TradeColumnWatch(const TradeColumnWatch&) = delete;
  TradeColumnWatch& operator=(const TradeColumnWatch&) = delete;
  void OnBrokerListChanged() override { qv2::UpdateTradeColumns(); }
};

}  // namespace

void COrbiskMainFrame::AttachInstrumentCommands() {
  instrument_host_ = std::make_unique<CMainFrameInstrumentHost>(this);
  // Set before the manager learns of the host, so the first fact sheet already has its parent.
  instrument_host_->SetWindowOwner(this);
  // Linked charts float in the main window.
  qv2::CQvDynamicChartFrame::SetLinkedChartContainer(
      [self = wxWeakRef<COrbiskMainFrame>(this)]() -> PaneletContainer* { return self.get(); });
  qv::channels::CChannelManager::instance().SetInstrumentCommandHost(instrument_host_.get());
  qv2::InstallInstrumentMenuHooks();
  // A scan's new results pop up as an alert does.
  qv2::GetInstrumentViewHooks().new_results = [](const std::string& channel,
                                                 const qv2::CodeDeque& codes) {
    qv2::show_channel_trigger_info_dialog(channel, {codes.begin(), codes.end()});
  };
  // A list's "Trade" cell: the broker's trade page, or the broker pages of
  // the options sheet for a broker without a trade link.
  qv2::GetInstrumentViewHooks().open_broker_page = [](const std::string& code) {
    BrokerManager::GetInstance().OpenBrokerPage(code);
  };
  // The lists' "Trade" column comes with the first featured broker, which
  // may arrive after the lists opened; once for the process, as the manager.
  static TradeColumnWatch trade_columns;
  qv2::InstallStockSearch();
  qv2::InstallSpreadsheetLink();
  qv2::RegisterQuotePanels();
}

void COrbiskMainFrame::DetachInstrumentCommands() {
  auto* manager = qv::channels::CChannelManager::existing();
  // Clears the manager's pointer only if it is still this host, so a host set later by somebody
  // else stays. A second call finds instrument_host_ null and does nothing.
  if (manager && instrument_host_ && manager->instrument_command_host() == instrument_host_.get())
    manager->SetInstrumentCommandHost(nullptr);
  // Last, since until the lines above have run the manager may still point at this object.
  instrument_host_.reset();
}
