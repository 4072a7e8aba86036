// The "Stock Listings" panel (panel type 34): a search box and a scope button
// over a result grid. The grid lists the instruments of the scope (all
// markets, one market, a watchlist or a channel) whose short name or code
// holds the typed text, best matches first; when the scope holds none, all
// markets are searched and their matches shown under the heading "All
// Counters". A result chosen (a double click, Enter on it, Enter in the box)
// goes to the listeners, a stock frame's caption among them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/font.h>
#include <wx/window.h>

#include "qv_orbisk/common/serializable_ui.h"
#include "qv_orbisk/datacache/instrument_engine.h"
#include "qv_orbisk/widgets/instrument_matcher.h"
#include "qv_orbisk/widgets/report_data_model.h"
#include "qv_orbisk/widgets/ui/counter_list_listener.h"
#include "qv_orbisk/widgets/ui/report_ctrl.h"

class wxButton;
class wxTextCtrl;

namespace widget {

class CCounterList;

// What the list needs of the channel tree, which lives above this folder:
// the watchlists and channels its scope menu offers, following one of them
// as the scope, and the instrument menu of a result.
struct CounterListHooks {
  // Captions of the watchlists of "WATCHLISTS.ALL" and of the channels of
  // "CHANNELS.ALL", in menu order.
  std::function<std::vector<std::string>()> watchlists;
  std::function<std::vector<std::string>()> channels;
  // Makes the list follow watchlist (kind 0) or channel (kind 1) `index`: the
  // follower tells the list the channel's caption and codes now and at each
  // change; dropping the link stops it. Null when there is no such channel.
  std::function<std::shared_ptr<void>(CCounterList& list, int kind, int index)> follow;
  // The instrument commands of one code, shown over the list.
  std::function<void(wxWindow& list, const std::string& code)> row_menu;
};
CounterListHooks& GetCounterListHooks();

class CCounterList : public wxWindow,
                     public SubjectSourceImpl<CounterListListener>,
                     public ReportCellEventListener,
                     public RefreshableUI,
                     public data_module::InstrumentListener {
 public:
  static constexpr int kAllMarkets = 2046;
  static constexpr int kSearchBox = 3215;
  static constexpr int kScopeButton = 3216;
  static constexpr int kWatchlistBase = 28000;
  static constexpr int kAllCountersCommand = 40000;
  static constexpr int kMarketBase = 50000;
  static constexpr int kChannelBase = 60000;
  static constexpr const char* kAllCounters = "All Counters";
  enum Cell { kCode = 0, kShortName = 1, kResultsIn = 2, kCellCount = 3 };

  // One instrument the search may find.
  struct Candidate {
    std::string short_name;
    std::string code;
    std::string full_name;
  };
  // An entry of the scope menu; `sub` 1 marks the "Markets" entries, 2 the
  // "Channels" ones; id 0 is a heading of a sub-menu.
  struct ScopeEntry {
    int id = 0;
    std::string caption;
    bool checked = false;
    int sub = 0;
    bool operator==(const ScopeEntry&) const = default;
  };

  CCounterList();
  ~CCounterList() override;

  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
              long style = 0);

  // A market as the scope (2046 all): its instruments are the candidates;
  // the typed text stays and is searched again.
  void SetScopeMarket(int market);
  int GetScopeMarket() const { return scope_market_; }
  const std::string& GetScopeName() const { return scope_name_; }
  // A channel as the scope (its follower calls these): the caption as the
  // scope's name, the text cleared; then its codes, now and at each change.
  void SetChannelScope(const std::string& caption);
  void OnChannelContentsChanged(const std::vector<std::string>& codes);
  void OnChannelCaptionChanged(const std::string& caption);

  // The search: rows for the text over the candidates, each found "in" the
  // name; exact matches first (the latest first), then leading, then other.
  static std::vector<ReportDataModel::Row> SearchCandidates(
      const std::vector<Candidate>& candidates, const std::string& text,
      const std::string& results_in);
  // After the text changed: the scope's rows, or all markets' under
  // "All Counters" when the scope has none.
  void OnSearchTextChanged();
  void SetSearchText(const std::string& text);
  std::string GetSearchText() const;

  // A code chosen: to the listeners when the user may see its market.
  void OpenCounter(const std::string& code);
  void NotifySelectionChanged(const std::string& name);

  // The scope menu and a choice of it.
  std::vector<ScopeEntry> ScopeMenu() const;
  void ChooseScope(int id);

  ReportCtrl& GetReport() { return report_; }
  const ReportDataModel& GetModel() const { return model_; }
  wxTextCtrl* GetSearchBox() const { return search_; }
  wxButton* GetScopeButton() const { return button_; }

  // ReportCellEventListener
  void on_cell_double_click(int row, int column) override;
  void on_cell_right_click(int row, int column) override;
  void on_row_enter(int row) override;
  void refresh() override;
  void on_instruments_loaded(int market) override;

 protected:
  void on_attached(CounterListListener* listener) override;

 private:
  void PlaceChildren();
  // Widens the Code column, where the list is narrow, to its longest code.
  void FitCodeColumn();
  void OnScopeButton();
  void SetCandidates(std::vector<Candidate> candidates);
  std::string CodeOfRow(int row) const;

  ReportCtrl report_{"ReportCtrlBase"};
  ReportDataModel model_{kCellCount};
  std::vector<Candidate> candidates_;
  int scope_market_ = kAllMarkets;
  std::string scope_name_ = kAllCounters;
  std::shared_ptr<void> channel_;  // the followed channel's link
  wxTextCtrl* search_ = nullptr;
  wxButton* button_ = nullptr;
  wxFont font_;
  bool listening_ = false;
  int code_share_ = 20;
  int name_share_ = 40;
};

}  // namespace widget
