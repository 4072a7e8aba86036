/*
 * Turns bid, ask and trade records into grid rows, newest on top, and decides their tints. OnData
 * cuts a delivery to the row limit, lets a complete set either continue the present list or
 * restart it, builds the new rows oldest first through EntryRows and Side, and inserts them in
 * reverse. marks_ and figures_ run beside the model's rows, so whatever adds or removes rows there
 * must do the same to both. held_ remembers the entries behind the rows, which is how a later
 * complete set is recognised as the same list moved on.
 */
#include "qv_orbisk/widgets/quote_movement_book.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>

#include "qv_orbisk/common/number_format.h"
#include "qv_orbisk/common/theme_color_table.h"
#include "qv_orbisk/widgets/depth_items.h"

namespace widget {

namespace {

// These are indexes into the theme colour table, read by ItemMetrics.
constexpr int kSignificant = 15;
constexpr int kPriceUpBackground = 8;
constexpr int kPriceDownBackground = 9;

}  // namespace

void QuoteMovementBook::AddColumns(ReportCtrlBase& grid, int price_decimals,
                                   int volume_decimals) {
  struct ColumnDef {
    int item;
    const char* caption;
    int width;
    int alignment;
    bool sortable;
    bool visible;
  };
  // The item numbers are also the cell positions in a model row, so they must stay in step with
  // the Item enum. The date column starts hidden, though its cell is filled in every row.
  static constexpr ColumnDef kColumns[] = {
      {kDate, "Date", 65, kAlignCenter, true, false},
      {kTime, "Time", 65, kAlignCenter, true, true},
      {kBuyVol, "Buy Vol", 75, kAlignRight, false, true},
      {kBuyPrice, "Buy Price", 75, kAlignRight, false, true},
      {kVolDone, "Vol Done", 60, kAlignRight, false, true},
      {kPriceDone, "Price Done", 75, kAlignRight, false, true},
      {kType, "Type", 40, kAlignCenter, false, true},
      {kSellPrice, "Sell Price", 75, kAlignRight, false, true},
      {kSellVol, "Sell Vol", 75, kAlignRight, false, true},
  };
  for (const ColumnDef& c : kColumns) {
    std::unique_ptr<CDyncReportItem> prototype;
    switch (c.item) {
      case kDate:
        prototype = std::make_unique<CTimeRecordItem>("%d/%m/%y");
        break;
      case kTime:
        prototype = std::make_unique<CTimeRecordItem>("%H:%M:%S");
        break;
      case kBuyVol:
      case kSellVol:
        prototype = std::make_unique<CVolumnChangeItem>(true, true, volume_decimals);
        break;
      case kVolDone:
        prototype = std::make_unique<CVolumnRecordItem>(volume_decimals);
        break;
      case kType:
        prototype = std::make_unique<CQuoteActionRecordItem>();
        break;
      default:
        prototype = std::make_unique<CPriceRecordItem>(price_decimals);
        break;
    }
    grid.AddColumn(ReportColumn(std::move(prototype), c.item, c.caption, c.width, true, -1,
                                c.sortable, c.visible, true),
                   c.alignment, false);
  }
}

// The rows on show and the last quotes are left alone here. With held_ empty, the next complete
// set cannot be matched and so starts from an empty list; a batch delivered before that would
// still go on top of the old rows.
void QuoteMovementBook::SetInstrument(int market, int price_decimals, int volume_decimals,
                                      bool show_all) {
  price_decimals_ = price_decimals;
  volume_decimals_ = volume_decimals;
  if (market == 2) {
    row_limit_ = 4;
    market_orders_ = false;
  } else {
    row_limit_ = show_all ? INT_MAX : kDefaultRowLimit;
    market_orders_ = market == 0 || market == 1;
  }
  // Rows made under other settings are not those a complete set would make.
  held_.clear();
  held_rows_ = 0;
}

void QuoteMovementBook::Reset(ReportDataModel& model) {
  model.clear();
  marks_.clear();
  figures_.clear();
  last_bid_ = {};
  last_ask_ = {};
  bid_mark_price_ = ask_mark_price_ = 0;
  held_.clear();
  held_rows_ = 0;
}

// Example: with A B C D held and B C D E delivered, the match starts at B, three entries are kept,
// the rows of A leave the bottom and `first` moves on to E. An empty delivery returns false, so
// the caller empties the list.
bool QuoteMovementBook::DropEntriesGone(Records::const_iterator& first,
                                        Records::const_iterator last, ReportDataModel& model) {
  if (held_.empty() || first == last) return false;
  const auto start =
      std::find_if(held_.begin(), held_.end(), [&](const Held& h) { return h.entry == *first; });
  if (start == held_.end()) return false;
  const auto kept = std::distance(start, held_.end());
  // The length is tested first because std::equal reads as many delivered records as there are
  // kept entries, and would otherwise run past `last`.
  if (std::distance(first, last) < kept ||
      !std::equal(start, held_.end(), first,
                  [](const Held& h, const data_module::QuoteMovementRecord& r) {
                    return h.entry == r;
                  })) {
    return false;
  }
  for (auto it = held_.begin(); it != start; ++it) held_rows_ -= it->rows;
  held_.erase(held_.begin(), start);
  // The rows of the entries that went are the bottom ones.
  if (model.row_count() > held_rows_) {
    model.remove_rows(held_rows_, model.row_count());
    marks_.resize(held_rows_);
    figures_.resize(held_rows_);
  }
  first += kept;
  return true;
}

// Compares a quote with the previous one of its side. `last` and `mark_price` are references to
// the members of that side; the mark price is the last price that was not zero, so it outlives
// quotes without a price.
void QuoteMovementBook::Side(const data_module::QuoteMovementRecord& r, bool ask) {
  data_module::QuoteMovementRecord& last = ask ? last_ask_ : last_bid_;
  double& mark_price = ask ? ask_mark_price_ : bid_mark_price_;
  const int price_item = ask ? kSellPrice : kBuyPrice;
  const int volume_item = ask ? kSellVol : kBuyVol;
  const CellValue when = CTime(r.time);
  // The returned reference holds only until the next call, which may move the batch's storage. The
  // removal row is therefore filled completely before the row of the quote itself is started.
  auto fresh = [&]() -> ReportDataModel::Row& {
    batch_.emplace_back(kColumnCount, CellValue(std::int64_t{0}));
    batch_marks_.push_back(kNone);
    ReportDataModel::Row& row = batch_.back();
    row[kDate] = when;
    row[kTime] = when;
    row[kType] = std::int64_t{r.type};
    return row;
  };
  // False for the first priced quote of a side, whose mark price is still 0; its whole volume then
  // counts as the change.
  const bool moved = !is_zero(r.price - last.price) && !is_zero(mark_price);
  // The best ask rising or the best bid falling takes the old level away.
  if (moved && !is_zero(last.price) && (ask ? r.price > last.price : last.price > r.price)) {
    ReportDataModel::Row& removed = fresh();
    removed[static_cast<std::size_t>(price_item)] = last.price;
    removed[static_cast<std::size_t>(volume_item)] =
        make_volume_change_text(-last.volume, 0, volume_decimals_);
  }
  ReportDataModel::Row& row = fresh();
  if (is_zero(r.price)) {
    row[static_cast<std::size_t>(price_item)] = market_orders_ ? kMarketOrderPrice : kNoPriceMarker;
  } else {
    row[static_cast<std::size_t>(price_item)] = r.price;
    int mark = kNone;
    // Compared with the mark price, not the last quote: bids at 10, 0 and 10.05 still mark the
    // third as up. The first priced quote is measured against 0 and so is marked up too.
    if (!is_zero(r.price - mark_price)) {
      mark = r.price > mark_price ? (ask ? kAskUp : kBidUp) : (ask ? kAskDown : kBidDown);
    }
    batch_marks_.back() = mark;
    mark_price = r.price;
  }
  // At an unchanged price the change is the difference in volume, so 500 then 800 shows +300 of
  // 800. At a moved price it would compare two different levels, so it is 0.
  row[static_cast<std::size_t>(volume_item)] =
      make_volume_change_text(moved ? 0 : r.volume - last.volume, r.volume, volume_decimals_);
  // This must come last, since everything above still reads the previous quote through `last`.
  last = r;
}

void QuoteMovementBook::EntryRows(const data_module::QuoteMovementRecord& r) {
  // An entry without price and volume makes no row, but OnData still holds it with a count of 0,
  // so that the next complete set can match it.
  if (is_zero(r.price) && is_zero(r.volume)) return;
  if (r.type == kAskType) {
    Side(r, true);
  } else if (r.type == kBidType) {
    Side(r, false);
  } else {
    batch_.emplace_back(kColumnCount, CellValue(std::int64_t{0}));
    batch_marks_.push_back(kNone);
    ReportDataModel::Row& row = batch_.back();
    row[kDate] = CTime(r.time);
    row[kTime] = CTime(r.time);
    row[kType] = std::int64_t{r.type};
    row[kVolDone] = r.volume;
    row[kPriceDone] = is_zero(r.price) ? kNoPriceMarker : r.price;
  }
}

void QuoteMovementBook::OnData(Records::const_iterator first, Records::const_iterator last,
                               int kind, ReportDataModel& model) {
  if (kind == kUpdated || kind == kDeleted) return;
  const auto count = std::distance(first, last);
  // Cut before the comparison, because held_ too keeps no more entries than the limit: of ten
  // records in market 2 the last four are compared and shown.
  if (count > row_limit_) first = last - row_limit_;
  if (kind == kComplete && !DropEntriesGone(first, last, model)) Reset(model);
  batch_.clear();
  batch_marks_.clear();
  for (auto it = first; it != last; ++it) {
    const std::size_t rows_before = batch_.size();
    EntryRows(*it);
    const std::size_t rows = batch_.size() - rows_before;
    held_.push_back({*it, rows});
    held_rows_ += rows;
  }
  // Batches too come back to the row limit: a list left open all day under
  // live quotes would otherwise grow without end. What would fall past the
  // limit goes before the batch is inserted: the oldest rows of the batch
  // (a quote move can make two rows of one record, so a complete set may
  // still be over), then the oldest rows of the list. The grid then never
  // gets rows that leave again in the same delivery.
  const auto limit = static_cast<std::size_t>(row_limit_);
  // Example for market 2, starting empty: four rising asks make 1 + 2 + 2 + 2 = 7 rows, and the
  // three oldest go.
  if (batch_.size() > limit) {
    const auto over = static_cast<std::ptrdiff_t>(batch_.size() - limit);
    batch_.erase(batch_.begin(), batch_.begin() + over);
    batch_marks_.erase(batch_marks_.begin(), batch_marks_.begin() + over);
  }
  if (model.row_count() + batch_.size() > limit) {
    // This cannot go below zero, as the batch was cut to the limit just above. With 4 rows, a
    // limit of 4 and a batch of 2, the top 2 rows stay.
    const std::size_t kept = limit - batch_.size();
    model.remove_rows(kept, model.row_count());
    marks_.resize(kept);
    figures_.resize(kept);
  }
  // What the tint of each row goes by, read once as the row is made rather
  // than at every look at one of its cells.
  batch_figures_.clear();
  // This has to happen before the insertion, which moves the cells out of the batch.
  for (const ReportDataModel::Row& row : batch_) batch_figures_.push_back(RowFigure(row));
  // Built oldest first; the newest goes on top. The rows move into the
  // model: nothing of them stays to be freed at the next delivery.
  model.insert_rows(0, std::make_move_iterator(batch_.rbegin()),
                    std::make_move_iterator(batch_.rend()));
  batch_.clear();
  marks_.insert(marks_.begin(), batch_marks_.rbegin(), batch_marks_.rend());
  figures_.insert(figures_.begin(), batch_figures_.rbegin(), batch_figures_.rend());
  // Long runs of batches would otherwise grow this record too. Each entry that goes takes its row
  // count out of held_rows_.
  while (held_.size() > static_cast<std::size_t>(row_limit_)) {
    held_rows_ -= held_.front().rows;
    held_.pop_front();
  }
}

double QuoteMovementBook::RowFigure(const ReportDataModel::Row& cells) {
  // A quote row's size change, else a trade's volume.
  double change = 0, size = 0;
  if (parse_volume_change(cells[kSellVol], change, size) ||
      parse_volume_change(cells[kBuyVol], change, size)) {
    return change;
  }
  return cell_value_as_double(cells[kVolDone]);
}

void QuoteMovementBook::ItemMetrics(const ReportDataModel& model, int row, int item,
                                    ReportItemMetrics& metrics) const {
  if (row < 0 || static_cast<std::size_t>(row) >= model.row_count()) return;
  const auto at = static_cast<std::size_t>(row);
  // The stored figure is used only when figures_ matches the model row for row. If the model is
  // asked about in the middle of a change, before figures_ has followed, the figure is worked out
  // from the cells.
  const double figure = at < figures_.size() && figures_.size() == model.row_count()
                            ? figures_[at]
                            : RowFigure(model.get_row(at));
  // The size counts, not the sign, so a removal of 1000 is tinted like an addition. A figure equal
  // to the threshold is enough, and a threshold of 0 tints every row.
  if (std::fabs(figure) >= threshold_) {
    metrics.has_background = true;
    metrics.background = get_theme_color(kSignificant);
  }
  const int mark =
      static_cast<std::size_t>(row) < marks_.size() ? marks_[static_cast<std::size_t>(row)] : 0;
  // Set after the row's tint, so the direction colour wins in the price cell of the side that
  // moved; the other cells keep the tint of the row.
  if ((item == kSellPrice && mark == kAskUp) || (item == kBuyPrice && mark == kBidUp)) {
    metrics.has_background = true;
    metrics.background = get_theme_color(kPriceUpBackground);
  } else if ((item == kSellPrice && mark == kAskDown) || (item == kBuyPrice && mark == kBidDown)) {
    metrics.has_background = true;
    metrics.background = get_theme_color(kPriceDownBackground);
  }
}

}  // namespace widget
