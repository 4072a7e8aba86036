// The lists of the derivatives market: futures, options and forex contracts
// of a channel as a live grid of 29 cells per row, grouped by contract
// (family) and sorted by expiry (options also by strike). A row keeps a short
// tick trend, shows the pre-session price against the settlement price, and
// its price and size cells open the trade hub's order dialog. The three views
// share one set of saved grid views ("DerivativeListView"); only the options
// view differs, by its strike column.
#pragma once

#include <memory>
#include <string>

#include "qv_orbisk/listviews/instrument_list_view.h"

namespace qv2 {

class CDerivativeListView : public CChannelListView {
 public:
  static constexpr const char* kSettingsName = "DerivativeListView";
  enum Kind : int { kFutures = 0, kOptions = 1, kForex = 2 };
  enum Cell : int {
    kArrow = 0,
    kPos = 1,
    kName = 2,
    kCode = 3,
    kContract = 4,
    kExpiry = 5,
    kRemarks = 6,
    kTrend = 7,
    kLast = 8,
    kOpen = 9,
    kSettlement = 10,
    kStrike = 11,
    kChange = 12,
    kChangePercent = 13,
    kVolume = 14,
    kOpenInterest = 15,
    kBuyVolume = 16,
    kBuy = 17,
    kSell = 18,
    kSellVolume = 19,
    kHigh = 20,
    kLow = 21,
    kLastTraded = 22,
    kTrade = 23,
    kPreSession = 24,
    kBoard = 25,
    kSector = 26,
    kFullName = 27,
    kMonth = 28,
    kCellCount = 29,
  };
  static constexpr int kClearTrendsCommand = CInstrumentListViewBase::kClearTrendsCommand;
  static constexpr auto kRefreshPeriod = std::chrono::milliseconds(3000);
  // The commands whose entries need a focused row.
  static constexpr int kFocusedRowCommands[] = {3043, 3056, 3057, 3058, 3059, 3060,
                                                3061, 3062, 3064, 3076, 3078};

  CDerivativeListView(kit::MdiTabHost& host, Kind kind);
  ~CDerivativeListView() override;

  Kind GetKind() const { return kind_; }
  // The decimals of the market's prices (its price scale's power of ten).
  static int PriceDecimals();
  // The default layout of a kind; "Pre-Session" only with basic access to
  // the derivatives market.
  static widget::ColumnLayout MakeDefaultColumnLayout(Kind kind);

  // The arrow from the change, and the pre-session cell's change against
  // the settlement price (0 when either is zero).
  static void UpdateDerivedCells(Row& cells);

  // Follows one contract's record into its own copy of the row.
  class InstRowObserver : public CodeObserverAdapter<InstrumentMonitor> {
   public:
    using Callback = std::function<void(const std::string& code, Row& cells)>;
    InstRowObserver(Callback callback, Row cells)
        : callback_(std::move(callback)), cells_(std::move(cells)) {}
    void on_records(const_iterator first, const_iterator last, int kind) override;
    const Row& cells() const { return cells_; }
    // Writes a record into the live cells; what a trade left zero is a real
    // zero once the contract traded.
    static void FillCells(const Instrument& record, widget::PriceVolumeInfo& pre_session,
                          Row& cells);

   private:
    Callback callback_;
    Row cells_;
    widget::PriceVolumeInfo pre_session_;
  };

  bool OnCommand(int id) override;
  void on_cell_click(int row, int column) override;
  void on_cell_right_click(int row, int column) override;
  void on_cell_double_click(int row, int column) override;
  void on_row_enter(int row) override { on_cell_double_click(row, 0); }
  const CodeDragStarter& GetDrag() const { return drag_; }
  const ChannelDescriptionBar& GetDescriptionBar() const { return description_; }

 protected:
  void SetupReport() override;
  void GetDefaultColumnLayout(widget::ColumnLayout& layout) override;
  void BuildRowValues(Row& row, const std::string& code) override;
  std::unique_ptr<AttachableObserver> CreateRowObserver(const std::string& code,
                                                        const Row& cells) override;
  void RenumberRows() override;
  int pre_install_panes() override;
  void attach(const std::string& code) override;

  // An observer's row into every row of its code.
  void OnRowData(const std::string& code, Row& cells);
  // The order dialog for a row: the price of one cell, the quantity of
  // another (-1: one contract) and the side's text.
  void OpenNewOrder(int row, int price_cell, int quantity_cell, const std::string& side);

 private:
  Kind kind_;
  Row scratch_;
  ChannelDescriptionBar description_;
  CodeDragStarter drag_{*this, kCode};
};

class CDerivativeFutureListView : public CDerivativeListView {
 public:
  explicit CDerivativeFutureListView(kit::MdiTabHost& host) : CDerivativeListView(host, kFutures) {}
};

class CDerivativeOptionListView : public CDerivativeListView {
 public:
  explicit CDerivativeOptionListView(kit::MdiTabHost& host) : CDerivativeListView(host, kOptions) {}
};

class CDerivativeForexListView : public CDerivativeListView {
 public:
  explicit CDerivativeForexListView(kit::MdiTabHost& host) : CDerivativeListView(host, kForex) {}
};

}  // namespace qv2
