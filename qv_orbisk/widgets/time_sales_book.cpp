/*
 * Turns one instrument's trades into grid rows, newest on top, and keeps the figures for the two
 * bars shown with them. SetInstrument comes before OnData, because rows are built with the unit
 * and decimals it stored and are not reformatted later. OnData also gathers the buy and sell sums
 * and the average that TradeSummaryBoxes lays out, while StatisticBoxes uses the values stored by
 * SetStatisticField. ItemMetrics chooses a cell's background from the row's age, its volume
 * against the threshold, and the price in the row under it.
 */
#include "qv_orbisk/widgets/time_sales_book.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/common/number_format.h"

namespace widget {

namespace {

// Put in the price cell of a trade that has a volume but no price. ItemMetrics compares it like
// any number, so such a row above an ordinary price counts as a move up.
constexpr double kZeroPriceMarker = 899999999.0;
// A price move smaller than this is no move.
constexpr double kPriceStep = 0.001;

// These numbers go to get_theme_color or out in a Box as colours, so they must match the theme's
// entries; their order here has no meaning.
enum ThemeEntry {
  kText = 1,
  kTextBackground = 2,
  kPriceUpBackground = 8,
  kPriceDownBackground = 9,
  kUp = 5,
  kDown = 6,
  kBuyText = 11,
  kSellText = 12,
  kBuyBackground = 13,
  kSellBackground = 14,
  kSignificant = 15,
  kRecent = 16,
};

}  // namespace

void TimeSalesBook::AddColumns(ReportCtrlBase& grid) {
  struct ColumnDef {
    int item;
    const char* caption;
    int width;
    bool sortable;
    bool visible;
    int alignment;
  };
  static constexpr ColumnDef kColumns[] = {
      {kDate, "Date", 70, true, false, kAlignLeft},
      {kTime, "Time", 80, true, true, kAlignLeft},
      {kType, "Type", 30, false, true, kAlignCenter},
      {kPrice, "Price", 60, true, true, kAlignRight},
      {kVolume, "Vol", 40, true, true, kAlignRight},
      {kTotal, "Total", 50, false, true, kAlignRight},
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
      case kType:
        prototype = std::make_unique<CQuoteActionRecordItem>();
        break;
      case kPrice:
        prototype = std::make_unique<CPriceRecordItem>(3);
        break;
      // Volume and total share this prototype. The prototypes have fixed decimals; the cells made
      // by MakeRecord carry the instrument's own.
      default:
        prototype = std::make_unique<CVolumnRecordItem>(-1);
        break;
    }
    grid.AddColumn(ReportColumn(std::move(prototype), c.item, c.caption, c.width, true, -1,
                                c.sortable, c.visible, true),
                   c.alignment, false);
  }
}

void TimeSalesBook::SetInstrument(int market, int volume_unit, int price_decimals,
                                  int volume_decimals) {
  market_ = market;
  // OnData divides the parts of a trade by the unit, so 0 or a negative unit is raised to 1.
  volume_unit_ = std::max(1, volume_unit);
  price_decimals_ = price_decimals;
  volume_decimals_ = volume_decimals;
}

std::unique_ptr<ReportRecord> TimeSalesBook::MakeRecord(std::int64_t time, std::int64_t type,
                                                        double price, double volume,
                                                        double total) const {
  auto record = std::make_unique<ReportRecord>();
  // The time and date cells hold the same moment and differ only in their format.
  auto time_item = std::make_unique<CTimeRecordItem>("%H:%M:%S");
  time_item->SetValue(CTime(time));
  auto date_item = std::make_unique<CTimeRecordItem>("%d/%m/%y");
  date_item->SetValue(CTime(time));
  auto type_item = std::make_unique<CQuoteActionRecordItem>();
  type_item->SetValue(type);
  auto price_item = std::make_unique<CPriceRecordItem>(price_decimals_);
  price_item->SetValue(price);
  auto volume_item = std::make_unique<CVolumnRecordItem>(volume_decimals_);
  volume_item->SetValue(volume);
  auto total_item = std::make_unique<CVolumnRecordItem>(volume_decimals_);
  total_item->SetValue(total);
  // Cells are looked up by position, as in GetItem(kTime) or ItemDouble with kPrice, so this order
  // must match the item constants. It is not the order of the columns on screen, where the date
  // comes first.
  record->AddItem(std::move(time_item));
  record->AddItem(std::move(date_item));
  record->AddItem(std::move(type_item));
  record->AddItem(std::move(price_item));
  record->AddItem(std::move(volume_item));
  record->AddItem(std::move(total_item));
  return record;
}

bool TimeSalesBook::OnData(Trades::const_iterator first, Trades::const_iterator last, int kind,
                           ReportRecordBackend& rows) {
  // Updates and deletions leave the rows and the sums as they are.
  if (kind == kUpdated || kind == kDeleted) return false;
  bool changed = false;
  if (kind == kComplete) {
    // Emptying a filled grid is a change in itself, and is reported even when no new row follows.
    changed = rows.GetRecordCount() > 0;
    rows.RemoveAllRecords();
    // The sums start over together with the rows; otherwise a complete reload would count the same
    // trades twice.
    Reset();
    // A Hong Kong day starts from its last four trades.
    if (market_ == static_cast<int>(qv::HK) && last - first > 4) first = last - 4;
  }
  batch_.clear();
  for (auto it = first; it != last; ++it) {
    const data_module::TimeSalesRecord& trade = *it;
    // A trade with neither price nor volume gives no row and does not touch the average either.
    if (is_zero(trade.price) && is_zero(trade.volume)) continue;
    const double price = is_zero(trade.price) ? kZeroPriceMarker : trade.price;
    std::unique_ptr<ReportRecord> record =
        MakeRecord(trade.time, trade.type, price, trade.volume, trade.cumulative_volume);
    if (!trade.sub_trade_volumes.empty()) {
      has_sub_trades_ = true;
      // Each part's running total counts down from the trade's, as the parts
      // come first to last; a token that is no number counts as 0.
      double total = trade.cumulative_volume;
      std::size_t from = 0;
      const std::string& parts = trade.sub_trade_volumes;
      // With unit 100, a total of 50 and parts "300,200", the children get volumes 3 and 2 and
      // totals 50 and 47. Empty parts, as in "300,,200", are skipped. A last comma leaves from at
      // the string's size, which costs one more pass that adds nothing.
      while (from <= parts.size()) {
        std::size_t comma = parts.find(',', from);
        if (comma == std::string::npos) comma = parts.size();
        if (comma > from) {
          const std::string token = parts.substr(from, comma - from);
          const double volume = std::strtod(token.c_str(), nullptr) / volume_unit_;
          record->AddChild(MakeRecord(trade.time, trade.type, price, volume, total));
          total -= volume;
        }
        from = comma + 1;
      }
    }
    // Other types count on neither side, so the two sums together can be less than the volume
    // traded.
    if (trade.type == 2) buy_ += trade.volume;
    if (trade.type == 1) sell_ += trade.volume;
    // Overwritten by each trade in turn, so the last one of the batch decides.
    average_ = trade.average_price;
    cumulative_ = trade.cumulative_volume;
    batch_.push_back(std::move(record));
  }
  if (batch_.empty()) return changed;
  // Newest first: the batch goes on top in reverse.
  std::reverse(batch_.begin(), batch_.end());
  rows.InsertRecords(0, batch_);
  batch_.clear();
  return true;
}

// After this TradeSummaryBoxes shows a dash for both shares until a buy or a sell is counted.
void TimeSalesBook::Reset() {
  buy_ = 0;
  sell_ = 0;
  average_ = 0;
}

// A missing cell reads as 0.
double TimeSalesBook::ItemDouble(const ReportRecord& record, int item) {
  const CDyncReportItem* i = record.GetItem(static_cast<std::size_t>(item));
  return i ? cell_value_as_double(i->GetValue()) : 0.0;
}

void TimeSalesBook::ItemMetrics(ReportRecordBackend& rows, int record, int item, int child,
                                std::int64_t now, ReportItemMetrics& metrics) const {
  if (record < 0 || record >= rows.GetRecordCount()) return;
  const ReportRecord& trade = rows.GetRecord(record);
  const ReportRecord* row = &trade;
  // A child row is judged by its own time and volume, but its price cell further down takes the
  // colour of the parent's move.
  if (child >= 0) {
    row = trade.GetChild(static_cast<std::size_t>(child));
    if (!row) return;
  }
  const CDyncReportItem* time = row->GetItem(kTime);
  const std::int64_t when = time ? cell_value_as_time(time->GetValue()).GetTime() : 0;
  // Age goes before size: a large trade gets the significant colour only once it is no longer
  // recent. A trade exactly kRecentSeconds old still counts as recent, and a row without a time
  // cell reads as time 0.
  if (now - when > kRecentSeconds) {
    if (ItemDouble(*row, kVolume) >= threshold_) {
      metrics.has_background = true;
      metrics.background = get_theme_color(kSignificant);
    }
  } else {
    metrics.has_background = true;
    metrics.background = get_theme_color(kRecent);
  }
  // Done last so that a price move replaces the colour chosen above. The bottom row has nothing to
  // compare with. 12.50 over 12.49 is a move up; a difference of 0.0005 is none and keeps the
  // earlier colour.
  if (item != kPrice || record + 1 >= rows.GetRecordCount()) return;
  const double price = ItemDouble(trade, kPrice);
  const double below = ItemDouble(rows.GetRecord(record + 1), kPrice);
  if (price - below > kPriceStep) {
    metrics.has_background = true;
    metrics.background = get_theme_color(kPriceUpBackground);
  } else if (below - price > kPriceStep) {
    metrics.has_background = true;
    metrics.background = get_theme_color(kPriceDownBackground);
  }
}

std::string TimeSalesBook::MarkCaption(int threshold, int volume_unit) {
  std::string unit;
  // Threshold 50 with unit 100 gives "Greater Than 50 (x 100) Shares"; with unit 1 the bracket is
  // left out.
  if (volume_unit != 1) unit = " (x " + std::to_string(volume_unit) + ")";
  return "Greater Than " + std::to_string(threshold) + unit + " Shares";
}

int TimeSalesBook::CheckedMark() const {
  for (int i = 0; i < 4; ++i) {
    if (kMarkThresholds[i] == threshold_) return i;
  }
  // No preset matches, so the threshold was entered by hand; ThresholdEditText relies on this -1
  // to show it.
  return -1;
}

std::string TimeSalesBook::ThresholdEditText() const {
  return CheckedMark() >= 0 ? std::to_string(kDefaultThreshold) : std::to_string(threshold_);
}

std::optional<int> TimeSalesBook::ParseThreshold(const std::string& text) {
  const std::size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return std::nullopt;
  const std::size_t end = text.find_last_not_of(" \t") + 1;
  const std::string number = text.substr(begin, end - begin);
  std::size_t digits = number[0] == '-' || number[0] == '+' ? 1 : 0;
  if (digits == number.size()) return std::nullopt;
  // Only digits may follow the one optional sign, so strtoll below reads the whole text: " +250 "
  // gives 250, while "2.5" and "-" are refused.
  for (std::size_t i = digits; i < number.size(); ++i) {
    if (number[i] < '0' || number[i] > '9') return std::nullopt;
  }
  // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would be
  // taken for a new one.
  errno = 0;
  const long long value = std::strtoll(number.c_str(), nullptr, 10);
  // Negative numbers become 0, even those too small for long long, since strtoll then returns its
  // lowest value. Numbers that are too large, such as 3000000000, become INT_MAX.
  if (value < 0) return 0;
  if (errno == ERANGE || value > INT_MAX) return INT_MAX;
  return static_cast<int>(value);
}

std::vector<TimeSalesBook::Box> TimeSalesBook::TradeSummaryBoxes(
    int bar_width, const std::function<int(const std::string&)>& text_width, int least_text_width,
    bool coloured_backgrounds) const {
  const double total = buy_ + sell_;
  // With no buy or sell counted there is no share to compute; the two boxes split the space evenly
  // and show dashes.
  double buy_share = 0.5;
  double sell_share = 0.5;
  std::string buy_text = "-";
  std::string sell_text = "-";
  if (!is_zero(total)) {
    buy_share = buy_ / total;
    sell_share = sell_ / total;
    buy_text = format_number(buy_share * 100, 1, false, true) + "%";
    sell_text = format_number(sell_share * 100, 1, false, true) + "%";
  }
  const std::string average = format_number(average_, price_decimals_, false, true);
  const int available = bar_width - text_width(average) - least_text_width;
  const int buy_width = static_cast<int>(std::lround(available * buy_share));
  const int sell_width = static_cast<int>(std::lround(available * sell_share));
  std::vector<Box> boxes(3);
  boxes[0] = {buy_text, buy_width, kBuyText,
              coloured_backgrounds ? kBuyBackground : kTextBackground};
  boxes[1] = {sell_text, sell_width, kSellText,
              coloured_backgrounds ? kSellBackground : kTextBackground};
  // The average takes what is left, so the widths add up to the bar whatever the rounding. With a
  // bar of 301, an average 40 wide and a least width of 20, 241 is split evenly into 121 and 121,
  // and 59 remain.
  boxes[2] = {average, bar_width - buy_width - sell_width, kText, kTextBackground};
  return boxes;
}

std::vector<TimeSalesBook::Box> TimeSalesBook::StatisticBoxes(
    int bar_width, const std::function<int(const std::string&)>& text_width,
    int least_text_width) const {
  const std::string signed_change = format_signed_number(change_, price_decimals_);
  const std::string change_text = is_zero(change_) ? "-" : signed_change;
  // The boxes keep their widths whether the change shows or not.
  const int l = (bar_width - text_width(signed_change) - least_text_width) / 2;
  // Colours the high and the low by their side of the reference value; a value equal to it gets
  // the plain text colour.
  auto colour_against = [this](double value) {
    if (is_zero(value - reference_)) return static_cast<int>(kText);
    return static_cast<int>(value > reference_ ? kUp : kDown);
  };
  auto price = [this](double value) {
    return is_zero(value) ? std::string("-") : format_number(value, price_decimals_, false, true);
  };
  const int change_colour = is_zero(change_) ? kText : change_ > 0 ? kUp : kDown;
  std::vector<Box> boxes(3);
  // The odd pixel of the halving goes to the change: a bar of 301 less 40 and 20 gives l = 120,
  // and this box gets 61.
  boxes[0] = {change_text, bar_width - 2 * l, change_colour, kTextBackground};
  boxes[1] = {"H: " + price(high_), l, colour_against(high_), kTextBackground};
  boxes[2] = {"L: " + price(low_), l, colour_against(low_), kTextBackground};
  return boxes;
}

// Stores the values that StatisticBoxes reads. Other field numbers are ignored, so a caller need
// not filter them out.
void TimeSalesBook::SetStatisticField(int field, double value) {
  switch (field) {
    case 47:
      reference_ = value;
      break;
    case 70:
      change_ = value;
      break;
    case 82:
      high_ = value;
      break;
    case 83:
      low_ = value;
      break;
    default:
      break;
  }
}

// Says whether to ask again for the statistics, and each true uses up one of kStatisticRetries.
// One nonzero value among change, high and low is enough to stop; the reference value is not
// looked at.
bool TimeSalesBook::TakeStatisticRetry() {
  if (!is_zero(change_) || !is_zero(high_) || !is_zero(low_)) return false;
  if (retries_ >= kStatisticRetries) return false;
  ++retries_;
  return true;
}

}  // namespace widget
