// A portfolio folder of 100 counters with 10,000 transactions receiving live
// quote records, as the portfolio view takes them: each record goes through
// the counter's row observer (its quote cells, a price point, its position
// recomputed) and the view's row finishing into the row model, whose listener
// counts the rows it is told changed.
//
// record: one record of one counter, after `records_seen` records have
//   already gone through (the cost per record stays flat however many came
//   before: the "Chart" cell keeps its newest prices, the price series is
//   bounded). record_ns is printed against its budget of 10 us a record
//   ("vs_budget": 100,000 records a second), with records_per_s and
//   rows_updated_per_s.
// portfolio_view: the same in "Portfolio View": the history lists the
//   transactions of counter 0 (100 of them, in two groups) and follows its
//   quotes (the list's statistics take the price, the group captions are
//   revalued, the group cells that changed are written), and every row that
//   changes asks for the capital distribution pie, which a paint tick (one
//   per 50 records, far more often than the grid paints under live data)
//   takes from the rows' own open positions. pie_per_tick (at most 1) and
//   records_per_s are printed, and record_ns against the same budget.
// No yardstick: the plainest way to the same rows formats the same quote
// cells, keeps the same price points and values each position over the
// counter's transactions in the program's own row model; a loop copying
// sixteen doubles did a small part of it, so its ratio said nothing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "qv_orbisk/portfolio/portfolio_rows.h"
#include "qv_orbisk/portfolio/transaction_history.h"
#include "qv_orbisk/session/user_options.h"
#include "qv_orbisk/widgets/report_data_model.h"

namespace {

namespace pr = qv2::portfolio_rows;
using Clock = std::chrono::steady_clock;

constexpr int kCounters = 100;
constexpr int kPerCounter = 100;
constexpr std::int64_t kStart = 1704153600;  // 2 January 2024

// The rows the model tells its listeners of.
struct RowCounter : widget::ReportDataModel::ChangeListener {
  void on_data_changed(const widget::ReportDataModel&,
                       const widget::ReportDataModel::Changes& changes) override {
    rows += changes.size();
  }
  std::uint64_t rows = 0;
};

class Folder {
 public:
  Folder() : model_(pr::kCellCount) {
    OptionManagerImpl::instance().SetCompareModeAsFIFO(1);
    std::vector<widget::ReportDataModel::Row> rows;
    for (int c = 0; c < kCounters; ++c) rows.push_back(pr::InitialRow(code(c), "Counter", ""));
    model_.set_rows(rows.begin(), rows.end(), false);
    model_.add_listener(&counter_);
    // Every counter trades in Singapore dollars, which the server rates 1.
    rates_.SetCurrencyTextSource([](const std::string&) { return std::string("SGD"); });
    std::deque<data_module::CurrencyRecord> currencies{{"SGD", "", 1.0, true}};
    rates_.on_records(currencies.begin(), currencies.end(), data_module::kCompleteSet);
    for (int c = 0; c < kCounters; ++c) {
      auto line = std::make_shared<SimpleTransactions>();
      for (int i = 0; i < kPerCounter; ++i) line->Insert(transaction(c, i));
      line->Start();
      auto observer = std::make_unique<qv2::PortfolioRowObserver>(
          line,
          [this, c](const std::string&, widget::ReportDataModel::Row& cells) {
            pr::FinishRow(model_.get_row(static_cast<std::size_t>(c)), cells);
            model_.update_row(static_cast<std::size_t>(c), cells, 0, pr::kCellCount);
          },
          pr::InitialRow(code(c), "Counter", ""), &totals_, CurrencyPair{"S", "SGD"}, &rates_);
      observer->attach_code(code(c));
      lines_.push_back(line);
      observers_.push_back(std::move(observer));
    }
  }

  static std::string code(int c) { return "C" + std::to_string(c) + ".SI"; }
  static Transaction transaction(int counter, int i) {
    Transaction t(code(counter), i % 3 == 2 ? TransactionKind::kSell : TransactionKind::kBuy, 1,
                  kStart + i * 3600);
    t.id = counter * kPerCounter + i + 1;
    t.shares = 100 + (i * 37) % 900;
    t.price = 1.0 + ((counter + i) % 50) / 10.0;
    t.fee = 5 + i % 7;
    return t;
  }

  // One record of counter `c`: a trade a second after the last one.
  void record(int c) {
    Instrument& r = records_[0];
    r.code = code(c);
    ++now_;
    r.last_price = price_ = price_ > 9 ? 1.0 : price_ + 0.01;
    r.volume += 100;
    r.change = price_ - 5;
    r.bid_price = price_ - 0.01;
    r.ask_price = price_ + 0.01;
    r.bid_size = r.ask_size = 1000;
    r.updated_time = now_;
    observers_[static_cast<std::size_t>(c)]->on_records(records_.begin(), records_.end(),
                                                        data_module::kRecordUpdated);
  }

  std::uint64_t rows_told() const { return counter_.rows; }
  const std::vector<std::unique_ptr<qv2::PortfolioRowObserver>>& observers() const {
    return observers_;
  }
  const std::shared_ptr<SimpleTransactions>& line(int c) const {
    return lines_[static_cast<std::size_t>(c)];
  }
  const Instrument& last_record() const { return records_[0]; }

 private:
  widget::ReportDataModel model_;
  RowCounter counter_;
  CCurrencyManager rates_;
  TransactionStatisticsContainer totals_;
  std::vector<std::shared_ptr<SimpleTransactions>> lines_;
  std::vector<std::unique_ptr<qv2::PortfolioRowObserver>> observers_;
  std::deque<Instrument> records_{Instrument()};
  std::int64_t now_ = kStart + 400 * 24 * 3600;
  double price_ = 1.0;
};

// Times `work(c)` (one record of counter c) once an iteration; sets the
// counters both benchmarks print and returns the seconds the work took.
template <class Work>
double MeasureRecords(benchmark::State& state, Work work) {
  Clock::duration ours{};
  int c = 0;
  for (auto _ : state) {
    c = (c + 1) % kCounters;
    const auto t0 = Clock::now();
    work(c);
    ours += Clock::now() - t0;
  }
  const double n = static_cast<double>(state.iterations());
  const double ours_s = std::chrono::duration<double>(ours).count();
  state.counters["record_ns"] = ours_s * 1e9 / n;
  state.counters["vs_budget"] = ours_s / n / 10e-6;
  state.counters["records_per_s"] = n / ours_s;
  return ours_s;
}

void BM_Record(benchmark::State& state) {
  Folder folder;
  for (std::int64_t q = 0; q < state.range(0); ++q) folder.record(static_cast<int>(q % kCounters));
  const std::uint64_t rows_before = folder.rows_told();
  const double seconds = MeasureRecords(state, [&](int c) { folder.record(c); });
  state.counters["rows_updated_per_s"] =
      static_cast<double>(folder.rows_told() - rows_before) / seconds;
}
BENCHMARK(BM_Record)->ArgName("records_seen")->Arg(1000)->Arg(1000000);

namespace th = qv2::transaction_history;

// "Portfolio View" over the folder: the history of counter 0 and the pie.
class PortfolioView {
 public:
  static constexpr int kFocused = 0;
  static constexpr int kRecordsPerTick = 50;

  explicit PortfolioView(Folder& folder) : folder_(folder), history_(th::kCellCount) {
    const Transactions& line = *folder.line(kFocused);
    folder.line(kFocused)->attach(&statistics_);
    std::vector<th::Row> rows;
    for (std::size_t i = 0; i < line.size(); ++i) {
      groups_.push_back(i % 2 ? "Long term" : th::kDefaultGroup);
      rows.push_back(th::MakeRow(line.GetAt(i), "Counter", "Broker", groups_.back()));
    }
    history_.set_rows(rows.begin(), rows.end(), false);
    captions_.Rebuild(line, groups_);
  }
  ~PortfolioView() { folder_.line(kFocused)->detach(&statistics_); }

  void record(int c) {
    folder_.record(c);
    pie_stale_ = true;  // the row changed
    if (c == kFocused) {
      const Instrument& r = folder_.last_record();
      statistics_.AddPricePoint(r.updated_time, r.last_price);
      if (captions_.Revalue(r.updated_time, r.last_price)) {
        for (std::size_t i = 0; i < groups_.size(); ++i) {
          if (captions_.Changed(groups_[i]))
            history_.set_cell(i, th::kGroup,
                              th::GroupCellText(groups_[i], captions_.CaptionOf(groups_[i])));
        }
      }
    }
    if (++since_tick_ == kRecordsPerTick) tick();
  }
  // The paint tick: the pie once, when rows changed since the last.
  void tick() {
    since_tick_ = 0;
    ++ticks_;
    if (!pie_stale_) return;
    pie_stale_ = false;
    ++pies_;
    static const TimeRange whole = make_whole_time_range();
    holdings_.clear();
    for (const auto& observer : folder_.observers()) {
      const StatisticsGroup& open = observer->GetOpenPosition(whole);
      holdings_.push_back({"Counter", open.shares, open.value});
    }
    slices_ = qv2::allocation::Slices(holdings_);
  }
  std::uint64_t ticks() const { return ticks_; }
  std::uint64_t pies() const { return pies_; }
  std::size_t slices() const { return slices_.size(); }

 private:
  Folder& folder_;
  CustomTransactionStatistics statistics_;
  widget::ReportDataModel history_;
  std::vector<std::string> groups_;
  th::GroupCaptions captions_;
  std::vector<qv2::allocation::Holding> holdings_;
  std::vector<qv2::allocation::Slice> slices_;
  bool pie_stale_ = false;
  int since_tick_ = 0;
  std::uint64_t ticks_ = 0;
  std::uint64_t pies_ = 0;
};

void BM_PortfolioView(benchmark::State& state) {
  Folder folder;
  PortfolioView view(folder);
  for (std::int64_t q = 0; q < state.range(0); ++q) view.record(static_cast<int>(q % kCounters));
  const std::uint64_t ticks_before = view.ticks();
  const std::uint64_t pies_before = view.pies();
  MeasureRecords(state, [&](int c) { view.record(c); });
  const auto ticks = static_cast<double>(view.ticks() - ticks_before);
  state.counters["pie_per_tick"] =
      ticks > 0 ? static_cast<double>(view.pies() - pies_before) / ticks : 0;
  state.counters["slices"] = static_cast<double>(view.slices());
}
BENCHMARK(BM_PortfolioView)->ArgName("records_seen")->Arg(1000)->Arg(1000000);

}  // namespace

BENCHMARK_MAIN();
