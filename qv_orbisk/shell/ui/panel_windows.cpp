/*
 * Hands the shared panelet factory a maker for each panel type it covers, so that the factory can
 * create a pane of that type as a window. RegisterPanelWindows sets three makers itself and calls
 * the screener, search and navigator code to register theirs. It also stores two callbacks: one
 * lets the screener pick custom indicators in the modal formula dialog, the other turns a news
 * item into a redirect address.
 */
#include "qv_orbisk/shell/ui/panel_windows.h"

#include <memory>

#include <wx/window.h>

#include "qv_orbisk/desktop/ui/browser_windows.h"
#include "qv_orbisk/formula/formula_library.h"
#include "qv_orbisk/formula/script_formula.h"
#include "qv_orbisk/formula/ui/formula_dialog.h"
#include "qv_orbisk/listviews/market_ticker_list.h"
#include "qv_orbisk/listviews/navigator_tree.h"
#include "qv_orbisk/listviews/search_panels.h"
#include "qv_orbisk/panels/panelet_factory.h"
#include "qv_orbisk/panels/ui/wnd_panel.h"
#include "qv_orbisk/scanner/criteria_panel.h"
#include "qv_orbisk/scanner/ui/market_scanner_frame.h"
#include "qv_orbisk/shell/redirect_links.h"
#include "qv_orbisk/trading/ui/trade_system_frame.h"
#include "qv_orbisk/widgets/ui/news_frame.h"

namespace {

constexpr int kNewsType = 9;
constexpr int kMarketTickerType = 29;

using CNewsPanel = CWndPanel<widget::CNewsListCtrlFrame>;
using CTradeSystemPanel = CWndPanel<trading::CTradeSystemFrame>;

// The screener's custom indicators come from the formula manager in its
// criteria kind, opened over the criteria pane's window; each pick and each
// change it reports while open reaches the pane.
void choose_screener_formula(void* parentWindow, const std::string& formula,
                             const CustomFormulaEvents& events) {
  // Lives on this function's stack and keeps a reference to the caller's events, so it must be
  // detached before the function returns.
  struct Listener : formula_editor::FormulaListListener {
    explicit Listener(const CustomFormulaEvents& events) : events(events) {}
    void OnFormulaChosen(const std::string& name) override {
      if (events.added) events.added(name);
    }
    // An empty newName is passed on as it is and means that the formula is gone.
    void OnFormulaChanged(const std::string& oldName, const std::string& newName, bool) override {
      if (events.replaced) events.replaced(oldName, newName);
    }
    const CustomFormulaEvents& events;
  } listener(events);
  // The void* must have been made from a wxWindow*, because a cast back from void* adjusts no
  // address.
  auto* parent = static_cast<wxWindow*>(parentWindow);
  std::shared_ptr<Formula> toEdit;
  // An empty name means adding, and the dialog then opens with no formula to edit.
  if (!formula.empty()) toEdit = FormulaLibrary::instance().CreateFormula(formula);
  CFormulaDialog dialog(formula_editor::kCriteriaKind,
                        parent ? wxGetTopLevelParent(parent) : nullptr, std::move(toEdit));
  dialog.attach(&listener);
  // Blocks until the dialog closes, so picks and changes arrive during this call.
  dialog.ShowModal();
  dialog.detach(&listener);
}

}  // namespace

void RegisterPanelWindows() {
  PaneletFactoryImpl& factory = PaneletFactoryImpl::instance();
  factory.set_window_maker(
      kNewsType, [](int type, int pane_id) { return std::make_shared<CNewsPanel>(type, pane_id); });
  factory.set_window_maker(kMarketTickerType, [](int type, int pane_id) {
    return std::make_shared<qv2::CMarketTickerPanel>(type, pane_id);
  });
  factory.set_window_maker(trading::CTradeSystemFrame::kPanelType, [](int type, int pane_id) {
    return std::make_shared<CTradeSystemPanel>(type, pane_id);
  });
  RegisterMarketScreenerPanel();
  set_custom_formula_chooser(choose_screener_formula);
  qv2::RegisterSearchPanels();
  qv2::RegisterNavigatorPanel();
  // Pages of the program open in its browser frames, news stories among them.
  qv2::InstallBrowserFrames();
  // Built on the checked portal address with the id percent-encoded.
  widget::NewsOpener::instance().SetLinkBuilder(
      [](const widget::NewsLink& link) { return build_redirect_url(link.type, link.id, true); });
}
