// The portfolio page of the options sheet: the transaction groups of each
// watchlist, read from the server when the page opens, or when the user's
// watchlists arrive after it opened (within a time limit), and written back
// at OK or Apply, and the portfolio options of the user.
#pragma once

#include <memory>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "qv_orbisk/options/list_options_pages.h"
#include "qv_orbisk/options/portfolio_groups_model.h"

class wxMenu;
class wxTimer;

namespace qv2 {

class CPortfolioOptions : public CGridOptionsPage {
 public:
  static constexpr int kLayout = 1328;
  static constexpr int kGrid = 3207;
  static constexpr int kAddButton = 2252;
  static constexpr int kRemoveButton = 2050;
  // The first watchlist's entry of the add menu; the others follow.
  static constexpr int kFirstWatchlistItem = 28000;
  // Matching: first in first out (2034) or not (2035).
  static constexpr int kFifo[2] = {2034, 2035};
  // The portfolio bar's figures, by the option's value.
  static constexpr int kBarAlgo[3] = {2055, 2060, 2061};
  // New transactions at the end (2105) or not (2106).
  static constexpr int kInsertLast[2] = {2105, 2106};
  static constexpr int kCommission = 2210;
  static constexpr int kDeleteConfirm = 3222;
  // How long the page waits for the groups: "Portfolio" "GroupsReadTimeout",
  // in seconds (1 to 600).
  static constexpr const char* kSettingsSection = "Portfolio";
  static constexpr const char* kTimeoutKey = "GroupsReadTimeout";
  static constexpr int kDefaultTimeoutSeconds = 10;

  explicit CPortfolioOptions(COptionsPropShts& sheet,
                             TransactionGroupWriter& writer = EngineGroupWriter());
  ~CPortfolioOptions() override;

  PortfolioGroupsModel& Model() { return model_; }
  widget::CPortfolioListCtrl& List() { return list_; }

  // The options into the user options, the group changes to the server.
  void OnApply() override;
  // The add menu's choice: an entry of a watchlist, then the name asked.
  void OnAddChoice(int item);
  // The focused row removed.
  void OnRemoveGroup();
  // Asks the name of a new group (a test answers); nothing: cancelled.
  std::function<std::optional<std::string>()> ask_name;
  // Shows the add menu; the choice is a test's where set.
  std::function<int(wxMenu& menu)> track_menu;

 private:
  class Reader;
  class WatchlistArrival;
  void StartReading();
  // The watchlists came after the page opened: their groups are read now.
  void OnWatchlistsArrived();
  void StartTimer();
  void UpdateButtons();
  void ShowState();
  int RadioIndex(const int* ids, int count) const;
  void SetRadio(const int* ids, int count, int index);

  PortfolioGroupsModel model_;
  widget::CPortfolioListCtrl list_{model_};
  std::unique_ptr<Reader> reader_;
  std::unique_ptr<WatchlistArrival> arrival_;
  std::unique_ptr<wxTimer> timer_;
};

// For a road run: "; transaction groups of 2 watchlists: Income (Core)"
// ("unread" when they could not be read, "none" without any); empty without
// the portfolio page.
std::string DescribeTransactionGroups(const std::vector<COptionsPage*>& pages);

}  // namespace qv2
