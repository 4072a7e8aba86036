// The web screener window (panel type 33, Tools > "Market Screener"): a
// toolbar (market, portfolio, the template menu, New Screen, Screen Now,
// Cancel, Export, Print) over the criteria pane and the result list. A
// screen runs on the window's own worker; the window stays responsive and
// offers Cancel, which stops the web request in flight. Its result, an
// error box among it, is handled on the user-interface thread. The market
// and the criteria come back with the layout.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <wx/aui/framemanager.h>
#include <wx/dialog.h>
#include <wx/panel.h>

#include "kit/wx/window_messages.h"
#include "qv_orbisk/common/serializable_ui.h"
#include "qv_orbisk/common/ui/road_probe.h"
#include "qv_orbisk/scanner/criteria_panel.h"
#include "qv_orbisk/scanner/screen_job.h"
#include "qv_orbisk/scanner/ui/market_scanner_view.h"

class CCriteriaPanelPage;
class wxButton;
class wxChoice;
class wxComboBox;
class wxStaticText;

namespace kit {
class CommandBars;
class ShortcutBar;
}  // namespace kit

// The warning before a screen of a large market: OK limits it to the top
// 1200 counters, Cancel screens the whole market.
class CLimitedScannerDlg : public wxDialog {
 public:
  static constexpr const char* kWarning =
      "Warning: Screening may take at least 8 minutes for the given market.";
  static constexpr const char* kAdvice =
      "To screen faster, you may limit the screening to the top 1200 counters, based on the "
      "total volume traded for the last 5 days.";
  explicit CLimitedScannerDlg(wxWindow* parent);
};

class CMarketScannerFrame : public wxPanel, public SerializableUI {
 public:
  static constexpr int kPanelType = 33;
  static constexpr int kToolBar = 12290;
  static constexpr int kCommandBar = 12289;
  static constexpr int kMarketCombo = 12298;
  static constexpr int kPortfolioCombo = 12312;
  static constexpr int kTemplate = 12294;
  static constexpr int kNewScreen = 12296;
  static constexpr int kScreenNow = 12295;
  static constexpr int kCancel = 12307;
  static constexpr int kSaveAs = 12300;
  static constexpr int kOrganize = 12301;
  static constexpr int kExport = 12310;
  static constexpr int kPrint = 12311;
  static constexpr int kFirstPredefined = 41001;
  static constexpr int kFirstUser = 42001;
  static constexpr int kFirstSeries = 43001;
  static constexpr int kLastTemplate = 44000;
  // The template entries' menu item ids: the toolkit takes none from 32767
  // up, so entry 41001 + n is item kTemplateItemOffset below it.
  static constexpr int kTemplateItemOffset = 20000;
  static constexpr unsigned kScreenResult = 4824;
  static constexpr const char* kNoPortfolio = "------------------";
  static constexpr const char* kTitle = "Market Scanner";
  static constexpr const char* kLoading = "Loading the screener's criteria...";
  static constexpr const char* kLoadFailed =
      "The screener's criteria could not be loaded from the web service.\n\nPress \"Try Again\" "
      "once the connection is back; the screener also asks again whenever it is opened.";
  static constexpr const char* kTryAgain = "Try Again";

  CMarketScannerFrame();
  ~CMarketScannerFrame() override;

  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style);
  void DoPropExchange(kit::PropExchange& px, int mode) override;

  // Once the screener's configuration has come (before: a "loading" pane).
  bool IsLoaded() const { return criteria_ != nullptr; }
  // The configuration's last load failed: the pane says so and offers to
  // try again.
  bool LoadFailed() const { return load_failed_; }
  // The pane's text and its "Try Again" button until the configuration has come.
  wxStaticText* WaitingText() const { return loading_; }
  wxButton* TryAgainButton() const { return try_again_; }
  CriteriaPanelModel* Criteria() const { return criteria_.get(); }
  CCriteriaPanelPage* CriteriaPage() const { return page_; }
  CMarketScannerView& View() { return view_; }
  kit::CommandBars* GetCommandBars() const { return bars_.get(); }
  wxChoice* MarketBox() const { return market_box_; }
  wxComboBox* PortfolioBox() const { return portfolio_box_; }

  int Market() const { return market_; }
  std::int64_t Portfolio() const { return portfolio_; }
  bool IsProcessing() const { return processing_; }
  // The markets offered, by number, in list order.
  const std::vector<int>& Markets() const { return markets_; }

  // The commands.
  void SelectMarket(int index);
  void SelectPortfolio(int index);
  void RefillPortfolios();
  void OnNewScreen();
  void OnScreenNow();
  void OnCancelScreen();
  void OnTemplateCommand(int id);
  void OnSaveTemplate();
  void OnOrganizeTemplates();
  bool OnExport();
  void OnPrint();
  // The template menu as it drops: the lists last loaded (a fresh copy of
  // the user's own is fetched meanwhile).
  void FillTemplateMenu(wxMenu& menu);
  // Whether the command is on now.
  bool IsCommandEnabled(int id) const;

  // Screens that reach the web service in this window, for tests.
  int ScreensStarted() const { return screens_started_; }

  static bool IsLargeMarket(int market);

 private:
  void BuildToolBar();
  wxWindow* MakeWaitingPane();
  // Asks the screener service for its configuration (again after a failure).
  void LoadConfiguration();
  void OnLoaded();
  void OnLoadFailed();
  void ApplyStored();
  void OnScreenResult();
  void SetProcessing(bool processing);
  void UpdateCommands();
  void RefreshUserTemplates();
  void AddProbe();
  bool TypeForRoadRun(const std::string& text);
  std::string RoadCsv();

  CMarketScannerView view_;
  wxAuiManager aui_;
  std::unique_ptr<kit::CommandBars> bars_;
  kit::ShortcutBar* shortcuts_ = nullptr;
  wxStaticText* loading_ = nullptr;
  wxButton* try_again_ = nullptr;
  bool load_failed_ = false;
  CCriteriaPanelPage* page_ = nullptr;
  std::unique_ptr<CriteriaPanelModel> criteria_;
  std::unique_ptr<ScreenJob> job_;
  kit::WindowMessageMap messages_{*this};
  wxChoice* market_box_ = nullptr;
  wxComboBox* portfolio_box_ = nullptr;
  std::vector<int> markets_;
  std::vector<std::int64_t> portfolios_;
  int market_ = 0;
  std::int64_t portfolio_ = 0;
  bool processing_ = false;
  int screens_started_ = 0;
  // The outcome the worker left for the user-interface thread.
  std::mutex result_mutex_;
  std::optional<ScreenJob::Result> result_;
  // What the layout stored, applied once the configuration has come.
  std::optional<int> stored_market_;
  std::string stored_criteria_;
  bool refreshing_templates_ = false;
  std::thread refresher_;  // fetches the user's templates while the menu is open
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  qv2::RoadProbeRegistration probe_;
  bool road_screen_asked_ = false;
};

// Makes panel type 33 this window and points the screener's web service at
// its address (the "Connection"/"SetScreenerUrl" setting when it holds a
// web address); the shell calls it once.
void RegisterMarketScreenerPanel();
