/*
 * Implements the cells of the report grid: an item takes a cell value in SetValue, keeps it typed,
 * and from it derives caption, sort value, look key and paint operations. Drawing only appends to
 * a CellPaint, so nothing here touches a device. Highlighting items compare the new value with the
 * held one inside SetValue and start a flash, whose end is worked out from the FlashClock whenever
 * it is asked for. Items are allocated from free lists kept per thread. Sorting can also read a
 * raw cell through SortValueOfCell, which must give the same order as an item filled from that
 * cell.
 */
#include "qv_orbisk/widgets/report_items.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <ctime>
#include <stdexcept>
#include <string_view>
#include <typeinfo>

#include "qv_orbisk/common/number_format.h"
#include "qv_orbisk/datacache/market_time.h"
#include "qv_orbisk/datacache/field_conversions.h"

namespace widget {
namespace {

// Flash durations use the steady clock, which does not jump when the system time is set; the wall
// clock, in whole seconds, serves the comparison with a reference time.
class SteadyFlashClock final : public FlashClock {
 public:
  TimePoint SteadyNow() const override { return std::chrono::steady_clock::now(); }
  std::int64_t WallNow() const override {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  }
};

const SteadyFlashClock g_steady_clock;
// This pointer is never null, so Current can dereference it without a check.
const FlashClock* g_flash_clock = &g_steady_clock;

// The typed reader of each value class.
template <class T>
T read_cell(const CellValue& value);
// The primary template has no body, so a new value class needs its own reader here before
// CDynGeneralItem can be built with it.
template <>
std::string read_cell<std::string>(const CellValue& value) {
  return cell_value_as_text(value);
}
template <>
std::int64_t read_cell<std::int64_t>(const CellValue& value) {
  return cell_value_as_int64(value);
}
template <>
double read_cell<double>(const CellValue& value) {
  return cell_value_as_double(value);
}
template <>
CTime read_cell<CTime>(const CellValue& value) {
  return cell_value_as_time(value);
}

// The up colour above zero, the down colour below, the text colour otherwise.
int sign_color(double value) { return value > 0 ? 5 : (value < 0 ? 6 : 1); }

}  // namespace

const FlashClock& FlashClock::Current() { return *g_flash_clock; }

// Returns null when the built-in clock was in place, and takes null to mean that clock. A caller
// can therefore hand the returned pointer back later to restore the former state. The clock is not
// owned and must outlive its installation.
const FlashClock* FlashClock::Install(const FlashClock* clock) {
  const FlashClock* previous = g_flash_clock == &g_steady_clock ? nullptr : g_flash_clock;
  g_flash_clock = clock ? clock : &g_steady_clock;
  return previous;
}

int CellDrawArgs::ScaleX(int pixels) const {
  // Rounds to the nearest pixel, halves away from zero: 1 pixel at a scale of 1.5 becomes 2.
  return static_cast<int>(std::lround(pixels * scale_x));
}
int CellDrawArgs::ScaleY(int pixels) const {
  return static_cast<int>(std::lround(pixels * scale_y));
}

std::string price_caption(double value, int decimals) {
  // The two special prices are tested before the dash. The order matters for the marker, which
  // shows as a formatted zero and not as "-".
  if (is_zero(value - kMarketOrderPrice)) return "MO";
  if (value == kNoPriceMarker) return format_number(0.0, decimals);
  if (std::isnan(value) || is_zero(value)) return "-";
  return format_number(value, decimals);
}

std::string volume_caption(double value, int decimals) {
  return is_zero(value) ? "-" : format_number(value, decimals);
}

std::string change_caption(double value, int decimals) {
  return is_zero(value) ? "-" : format_signed_number(value, decimals);
}

std::string quote_action_caption(std::int64_t code) {
  static constexpr std::array<const char*, 18> kTexts = {
      "All", "S", "B", "M", "PO", "PC", "UN", "AJ", "-", "-",
      "CN",  "MN", "CO", "MO", "TC", "SL", "CP", "TAC"};
  // Codes outside 0 to 17 show as "UN", the same text as code 6. The check on both ends must
  // precede the cast to an unsigned index.
  if (code < 0 || code >= static_cast<std::int64_t>(kTexts.size())) return "UN";
  return kTexts[static_cast<std::size_t>(code)];
}

std::string integer_caption(std::int64_t value) {
  return format_number(static_cast<double>(value), 0);
}

// --- item storage ---

namespace {

// Blocks in steps of 16 bytes up to 256 (every item class fits); a larger
// item goes to the heap as it is.
constexpr std::size_t kItemGrain = 16;
// 16 classes of 16 bytes reach the 256 bytes named above; class k holds blocks of (k + 1) * 16
// bytes.
constexpr std::size_t kItemSizeClasses = 16;

// The most a thread keeps in freed blocks: a 2,000-row list of 54 columns
// re-filled by half frees about 6 MiB of items and takes as many again. None
// under AddressSanitizer, so that a use of a freed item is still caught.
#if defined(__SANITIZE_ADDRESS__)
#define QV_ITEM_BLOCKS_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_ITEM_BLOCKS_UNDER_ASAN 1
#endif
#endif
#ifdef QV_ITEM_BLOCKS_UNDER_ASAN
// With a limit of 0 each freed block exceeds it, so operator delete passes them all on to the
// heap.
constexpr std::size_t kKeptItemBytes = 0;
#else
constexpr std::size_t kKeptItemBytes = std::size_t{8} << 20;
#endif

// The link is written into the freed block itself, so the lists need no memory of their own; the
// smallest block of 16 bytes has room for a pointer.
struct FreeItemBlock {
  FreeItemBlock* next;
};

// The thread's free blocks by size class; trivially destructible, so that it
// stays readable while the thread's other objects are destroyed. `open` once
// the hand-back at the thread's end is registered; `closed` after it ran.
struct ThreadItemBlocks {
  FreeItemBlock* heads[kItemSizeClasses];
  std::size_t kept_bytes;
  bool open;
  bool closed;
};

// Constant initialisation means that no constructor has to run before the first use: a new thread
// starts with empty lists, not open and not closed.
constinit thread_local ThreadItemBlocks t_item_blocks{};

// Gives the thread's kept blocks back to the heap when the thread ends;
// items dropped after that (by static destructors) go straight to the heap.
struct ItemBlocksCloser {
  ItemBlocksCloser() noexcept { t_item_blocks.open = true; }
  ~ItemBlocksCloser() {
    // The flags change before the blocks go, so that an item deleted from here on bypasses the
    // lists.
    t_item_blocks.open = false;
    t_item_blocks.closed = true;
    for (FreeItemBlock*& head : t_item_blocks.heads) {
      while (head != nullptr) {
        FreeItemBlock* block = head;
        // The link must be read before the block is released, as it lies inside it.
        head = block->next;
        ::operator delete(block);
      }
    }
    t_item_blocks.kept_bytes = 0;
  }
};

// Rounds up to the grain and counts from 0: sizes 1 to 16 give class 0, 17 gives 1, 256 gives 15,
// and 257 gives 16, the first that is not pooled.
std::size_t item_size_class(std::size_t size) { return (size + kItemGrain - 1) / kItemGrain - 1; }

}  // namespace

// Takes the first free block of the class if the thread has one, otherwise asks the heap. No lock
// is needed, because a list belongs to one thread.
void* CDyncReportItem::operator new(std::size_t size) {
  const std::size_t k = item_size_class(size);
  if (k >= kItemSizeClasses) return ::operator new(size);
  if (FreeItemBlock* block = t_item_blocks.heads[k]) {
    t_item_blocks.heads[k] = block->next;
    t_item_blocks.kept_bytes -= (k + 1) * kItemGrain;
    return block;
  }
  // Allocates the full size of the class, not the size asked for, so that the block can later
  // serve any item of that class: a 40-byte item gets 48 bytes.
  return ::operator new((k + 1) * kItemGrain);
}

// The size must be the one operator new received, since it alone selects the list. An item freed
// on another thread than its maker joins the list of the thread that frees it.
void CDyncReportItem::operator delete(void* item, std::size_t size) noexcept {
  if (item == nullptr) return;
  const std::size_t k = item_size_class(size);
  const std::size_t bytes = (k + 1) * kItemGrain;
  // Checks the limit with this block already counted, so the kept bytes never exceed it.
  if (k >= kItemSizeClasses || t_item_blocks.closed ||
      t_item_blocks.kept_bytes + bytes > kKeptItemBytes) {
    ::operator delete(item);
    return;
  }
  // Constructing the closer sets open, so later calls skip this block. Its destructor is thereby
  // registered to run at the thread's end.
  if (!t_item_blocks.open) {
    thread_local ItemBlocksCloser closer;  // the first kept block registers it
    static_cast<void>(closer);
  }
  auto* block = static_cast<FreeItemBlock*>(item);
  block->next = t_item_blocks.heads[k];
  t_item_blocks.heads[k] = block;
  t_item_blocks.kept_bytes += bytes;
}

// --- CDyncReportItem ---

int CDyncReportItem::Compare(const CDyncReportItem& other) const {
  // The kind of this item alone decides the path; with Caption both captions are compared as text,
  // and the result is reduced to -1, 0 or 1.
  const kit::ReportSortValue mine = GetSortValue();
  if (mine.kind == kit::ReportSortValue::Kind::Caption) {
    const int c = GetCaption().compare(other.GetCaption());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  return kit::CompareReportSortValues(mine, other.GetSortValue());
}

// The caption is written only when the kind is Caption; otherwise the caller's string keeps its
// old content and must not be read. A null item sorts as missing.
kit::ReportSortValue report_sort_value(const CDyncReportItem* item, std::string& caption) {
  if (!item) return kit::ReportSortValue::Missing();
  const kit::ReportSortValue value = item->GetSortValue();
  if (value.kind == kit::ReportSortValue::Kind::Caption) caption = item->GetCaption();
  return value;
}

std::string report_sort_caption(const CDyncReportItem* item) {
  return item ? item->GetCaption() : std::string();
}

void CDyncReportItem::DrawText(const CellDrawArgs& args, CellPaint& paint) const {
  paint.draw_text = true;
  paint.text_rect = args.rect;
  paint.text_color = text_color_;
  paint.caption = GetCaption();
}

void CDyncReportItem::OnDrawCaption(const CellDrawArgs& args, CellPaint& paint) const {
  DrawText(args, paint);
}

// --- CDynGeneralItem<T> ---

template <class T>
void CDynGeneralItem<T>::SetValue(const CellValue& value) {
  SetThemeTextColor(1);
  value_ = read_cell<T>(value);
}

template <class T>
std::string CDynGeneralItem<T>::GetCaption() const {
  if constexpr (std::is_same_v<T, std::string>) {
    return value_;
  } else if constexpr (std::is_same_v<T, std::int64_t>) {
    return std::to_string(value_);
  } else if constexpr (std::is_same_v<T, double>) {
    return format_number(value_, 3, false, false);
  } else {
    try {
      return data_module::time_to_timestamp_cstring(value_.GetTime());
    } catch (const std::invalid_argument&) {
      return std::string();  // a time the zone cannot break down has no stamp
    }
  }
}

template <class T>
kit::ReportSortValue CDynGeneralItem<T>::GetSortValue() const {
  if constexpr (std::is_same_v<T, double>) {
    return kit::ReportSortValue::OfNumber(value_);
  } else if constexpr (std::is_same_v<T, std::string>) {
    return kit::ReportSortValue::OfText(value_);
  } else if constexpr (std::is_same_v<T, CTime>) {
    return kit::ReportSortValue::OfTime(value_.GetTime());
  } else {
    return kit::ReportSortValue::OfInteger(value_);
  }
}

// Gives the sort value straight from a cell, without an item being filled first. It answers only
// for this exact class: a derived one may sort by something else, so it returns false and leaves
// the output untouched. The overrides below follow the same rule.
template <class T>
bool CDynGeneralItem<T>::SortValueOfCell(const CellValue& cell, kit::ReportSortValue& value) const {
  if (typeid(*this) != typeid(CDynGeneralItem)) return false;
  if constexpr (std::is_same_v<T, std::string>) {
    value = kit::ReportSortValue::OfText(cell_value_text_ref(cell));
  } else if constexpr (std::is_same_v<T, CTime>) {
    value = kit::ReportSortValue::OfTime(cell_value_as_time(cell).GetTime());
  } else if constexpr (std::is_same_v<T, double>) {
    value = kit::ReportSortValue::OfNumber(cell_value_as_double(cell));
  } else {
    value = kit::ReportSortValue::OfInteger(cell_value_as_int64(cell));
  }
  return true;
}

// The member bodies live in this source file, so other files can link only against the value
// classes instantiated here; a further one needs its line.
template class CDynGeneralItem<std::string>;
template class CDynGeneralItem<std::int64_t>;
template class CDynGeneralItem<double>;
template class CDynGeneralItem<CTime>;

// --- value classes ---

namespace {
kit::ReportSortValue numeric_text_sort_value(const std::string& text) {
  double number = 0;
  // The text is parsed only if it looks numeric; otherwise number stays 0 and the flag tells that
  // it does not count.
  const bool numeric = is_numeric_text(text) && parse_number(text, number);
  return kit::ReportSortValue::OfNumericText(text, numeric, number);
}
}  // namespace

kit::ReportSortValue CTextRecordItem::GetSortValue() const {
  return numeric_text_sort_value(value_);
}

bool CTextRecordItem::SortValueOfCell(const CellValue& cell, kit::ReportSortValue& value) const {
  if (typeid(*this) != typeid(CTextRecordItem)) return false;
  value = numeric_text_sort_value(cell_value_text_ref(cell));
  return true;
}

bool CNumberRecordItem::SortValueOfCell(const CellValue& cell, kit::ReportSortValue& value) const {
  if (typeid(*this) != typeid(CNumberRecordItem)) return false;
  value = kit::ReportSortValue::OfInteger(cell_value_as_int64(cell));
  return true;
}

// Both store the cell as a double and sort by it.
bool CPriceRecordItem::SortValueOfCell(const CellValue& cell, kit::ReportSortValue& value) const {
  if (typeid(*this) != typeid(CPriceRecordItem)) return false;
  value = kit::ReportSortValue::OfNumber(cell_value_as_double(cell));
  return true;
}

bool CPriceHighlightItem::SortValueOfCell(const CellValue& cell,
                                          kit::ReportSortValue& value) const {
  if (typeid(*this) != typeid(CPriceHighlightItem)) return false;
  value = kit::ReportSortValue::OfNumber(cell_value_as_double(cell));
  return true;
}

void CQuoteActionRecordItem::SetValue(const CellValue& value) {
  SetThemeTextColor(1);
  value_ = cell_value_as_int64(value);
  // The colour follows the low 32 bits only, while value_ keeps all 64: 4294967297 is coloured
  // like code 1.
  const auto code = static_cast<std::int32_t>(static_cast<std::uint64_t>(value_) & 0xFFFFFFFFu);
  if (code == 1) SetThemeTextColor(12);
  if (code == 2) SetThemeTextColor(11);
}

void CChangeRecordItem::SetValue(const CellValue& value) {
  // The value must be stored first, because ColorBySign reads it.
  value_ = cell_value_as_double(value);
  ColorBySign();
}

void CChangeRecordItem::ColorBySign() { SetThemeTextColor(sign_color(value_)); }

std::string CTimeRecordItem::GetCaption() const {
  // The flag is needed beside the stored time, since any time value could equal the initial one
  // before a caption was made.
  if (captioned_ && captioned_time_ == value_.GetTime()) return caption_;
  // Market times read the market's wall clock through the UTC calendar,
  // whatever the machine's zone.
  std::tm parts{};
  // tm_year counts from 1900, so the sum is the calendar year. Time 0 falls in 1970 and shows as
  // "-", as does a time the calendar cannot break down.
  if (!data_module::market_calendar(value_.GetTime(), parts) || parts.tm_year + 1900 < 1980) {
    caption_ = "-";
  } else {
    char buffer[128];
    // strftime returns 0 when the result does not fit, leaving the buffer undefined; assigning by
    // length then gives an empty caption.
    const std::size_t n = std::strftime(buffer, sizeof buffer, format_.c_str(), &parts);
    caption_.assign(buffer, n);
  }
  captioned_time_ = value_.GetTime();
  captioned_ = true;
  return caption_;
}

// --- flash ---

void CDyncReportItem::AppendLookKey(std::string& key) const {
  // The value counts for items drawn without a caption; only texts are
  // shown as they are.
  key += GetCaption();
  // The separator keeps neighbouring parts from running together: "1" and "23" must not give the
  // key of "12" and "3".
  key += '\x1f';
  const CellValue value = GetValue();
  key += cell_value_text_ref(value);
  AppendTextLookKey(key);
}

void CDyncReportItem::AppendTextLookKey(std::string& key) const {
  key += '\x1f';
  const auto colour = static_cast<std::int64_t>(GetTextColor());
  // The colour goes in as its eight raw bytes, so the key may contain zero bytes and has to be
  // handled by length.
  key.append(reinterpret_cast<const char*>(&colour), sizeof colour);
  // The literal is split because "b" is a hex digit and would otherwise be read as part of the
  // escape.
  if (IsBold())
    key +=
        "\x1f"
        "b";
}

// The items below know what their caption follows from; a class made from
// one of them may show more (a volume beside the price, a blank for 0), so
// its look is keyed by its caption, as any item's.

void CNumberRecordItem::AppendLookKey(std::string& key) const {
  if (typeid(*this) != typeid(CNumberRecordItem)) return CDyncReportItem::AppendLookKey(key);
  AppendValueLookKey(key, value_);
}

void CVolumnRecordItem::AppendLookKey(std::string& key) const {
  if (typeid(*this) != typeid(CVolumnRecordItem)) return CDyncReportItem::AppendLookKey(key);
  // The decimals belong to the key, since the same volume is written differently with 2 than with
  // 0.
  AppendValueLookKey(key, value_, decimals_);
}

void CPriceRecordItem::AppendLookKey(std::string& key) const {
  if (typeid(*this) != typeid(CPriceRecordItem)) return CDyncReportItem::AppendLookKey(key);
  AppendValueLookKey(key, value_, decimals_);
}

void CTimeRecordItem::AppendLookKey(std::string& key) const {
  if (typeid(*this) != typeid(CTimeRecordItem)) return CDyncReportItem::AppendLookKey(key);
  key += format_;  // before the parts: an item of another format never keys alike
  AppendValueLookKey(key, value_);
}

void CHighlightRecordItem::AppendLookKey(std::string& key) const {
  CDyncReportItem::AppendLookKey(key);
  // The flash state is part of the look, so the key changes when a flash runs out even though no
  // value was set.
  key += IsHighlighting() ? "\x1f"
                            "1"
                          : "\x1f"
                            "0";
}

bool CHighlightRecordItem::IsHighlighting() const {
  if (!flash_start_) return false;
  // No timer ends a flash; it is over once the elapsed time reaches the duration, and the start
  // stays stored until it is replaced or reset.
  return FlashClock::Current().SteadyNow() - *flash_start_ < GetHighlightDuration();
}

void CHighlightRecordItem::SetHighlight(bool on) {
  if (on) {
    // A change during a flash restarts it at full length.
    flash_start_ = FlashClock::Current().SteadyNow();
  } else {
    flash_start_.reset();
  }
}

void CHighlightRecordItem::DrawHighlight(const CellDrawArgs& args, CellPaint& paint) const {
  if (!IsHighlighting()) return;
  const int px1 = args.ScaleX(1);
  const int py1 = args.ScaleY(1);
  CellRect r = args.rect;
  r.Inset(px1, py1, px1, args.ScaleY(2));
  const ThemeColor color = GetHighlightColor();
  // The darker rectangle goes in first and the brighter one, a scaled pixel smaller on each side,
  // after it, which leaves the darker one showing as a border.
  PaintOp outer;
  outer.kind = PaintOp::kFill;
  outer.rect = r;
  outer.color = darken_color(color, 30);
  paint.ops.push_back(outer);
  r.Deflate(px1, py1);
  PaintOp inner;
  inner.kind = PaintOp::kFill;
  inner.rect = r;
  inner.color = color;
  paint.ops.push_back(inner);
}

void CHighlightRecordItem::OnDrawCaption(const CellDrawArgs& args, CellPaint& paint) const {
  // The highlight has to precede the text, which would otherwise be covered.
  DrawHighlight(args, paint);
  DrawText(args, paint);
}

void CVolumnHighlightItem::SetValue(const CellValue& value) {
  const double old_value = value_;
  const double new_value = cell_value_as_double(value);
  // An old value of zero means there was nothing to compare with, so the first fill of a cell does
  // not flash.
  if (!is_zero(old_value - new_value) && !is_zero(old_value)) SetHighlight(true);
  value_ = new_value;
  SetThemeTextColor(1);
}

void CChangeHighlightItem::SetValue(const CellValue& value) {
  const double old_value = value_;
  const double new_value = cell_value_as_double(value);
  if (old_value != new_value && old_value != 0) {
    // The flash colour shows the direction of the step, the text colour the sign: a change from -3
    // to -1 flashes in the rising colour with text in the falling one.
    flash_color_ = get_theme_color(old_value < new_value ? 8 : 9);
    SetHighlight(true);
  }
  value_ = new_value;
  ColorBySign();
}

void CPriceHighlightItem::SetValue(const CellValue& value) {
  const double old_value = value_;
  const double new_value = cell_value_as_double(value);
  // Steps of 0.001 or less do not flash, as from 10 to 10.0005, but the value is stored all the
  // same and becomes the base of the next comparison.
  if (std::fabs(old_value - new_value) > 0.001 && old_value != 0) {
    flash_color_ = get_theme_color(new_value > old_value ? 8 : 9);
    SetHighlight(true);
  }
  SetThemeTextColor(1);
  value_ = new_value;
}

void CPriceVolumeHightlightItem::SetValue(const CellValue& value) {
  const PriceVolumeInfo info = cell_value_as_price_volume(value);
  // The base call must come first: it compares with the old price to start the flash, and it
  // resets the text colour that the branches below then set.
  CPriceHighlightItem::SetValue(CellValue(info.price));
  volume_ = info.volume;
  // Without a price or a volume the direction is ignored, so no coloured arrow stands beside the
  // empty caption.
  const double direction = (is_zero(volume_) || is_zero(info.price)) ? 0.0 : info.value;
  if (direction > 0) {
    arrow_kind_ = 2;
    SetThemeTextColor(5);
  } else if (direction < 0) {
    arrow_kind_ = 4;
    SetThemeTextColor(6);
  } else {
    arrow_kind_ = 0;
    SetThemeTextColor(1);
  }
}

std::string CPriceVolumeHightlightItem::GetCaption() const {
  if (is_zero(value_) || is_zero(volume_)) return std::string();
  std::string volume = format_number(volume_, -1, false, false);
  // Pads short volumes with zeros to four characters: "50" becomes "0050", while longer ones stay
  // as they are.
  if (volume.size() < 4) volume.insert(0, 4 - volume.size(), '0');
  return price_caption(value_, decimals_) + " (" + volume + ")";
}

void CPriceVolumeHightlightItem::OnDrawCaption(const CellDrawArgs& args, CellPaint& paint) const {
  CellDrawArgs moved = args;
  const CellRect& r = args.rect;
  if (r.Width() > 8 && r.Height() > 8 && args.has_device) {
    PaintOp arrow;
    arrow.kind = PaintOp::kArrow;
    arrow.arrow_kind = arrow_kind_;
    const int left = r.left + 2;
    // Centres the arrow's 8 pixels and lifts it by one: in a row 20 high it starts at 6 - 1 = 5
    // below the top.
    const int top = r.top + (r.Height() - 8) / 2 - 1;
    arrow.rect = {left, top, left + 8, top + 8};
    paint.ops.push_back(arrow);
  }
  // Text and highlight start 10 pixels in, 2 of gap and 8 of arrow, even if no arrow was drawn, so
  // that captions line up.
  moved.rect.left += 10;
  CHighlightRecordItem::OnDrawCaption(moved, paint);
}

bool CLatestRecordItem::IsHighlighting() const {
  // Depends on the age of the reference time and not on a flash start: the highlight lasts through
  // second 599 and ends at 600.
  return FlashClock::Current().WallNow() - reference_time_ <= 599;
}

// --- drawn items ---

void CTrendRecordItem::SetValue(const CellValue& value) {
  trend_ = cell_value_as_text(value);
  // Keeps the last 12 characters, so a text of 15 loses its first three.
  if (trend_.size() > 12) trend_.erase(0, trend_.size() - 12);
}

void CTrendRecordItem::OnDrawCaption(const CellDrawArgs& args, CellPaint& paint) const {
  paint.draw_text = false;
  const int px2 = args.ScaleX(2);
  const int py1 = args.ScaleY(1);
  const int py2 = args.ScaleY(2);
  CellRect r = args.rect;
  r.Inset(args.ScaleX(1), py2, px2, py2);
  PaintOp frame;
  frame.kind = PaintOp::kFrame;
  frame.rect = r;
  frame.color = get_theme_color(1);
  paint.ops.push_back(frame);
  if (trend_.empty()) return;
  r.top += py1;
  r.bottom -= py1;
  // The 22 pixels are the 11 gaps of 2 between 12 boxes at scale 1. An inner width of 208 leaves
  // 186, which makes boxes of 15 and a remainder of 6; the first box starts 3 pixels in, and each
  // next one 17 further.
  const int w = r.right - r.left - 22;
  const int box = w / 12;
  const int remainder = w - 12 * box;
  CellRect cell{r.left + std::max(py1, remainder / 2), r.top, 0, r.bottom};
  cell.right = cell.left + box;
  for (const char c : trend_) {
    PaintOp fill;
    fill.kind = PaintOp::kFill;
    fill.rect = cell;
    // Any character other than U and D takes the third colour. Fewer than 12 characters leave the
    // right part of the frame empty.
    fill.color = get_theme_color(c == 'U' ? 5 : (c == 'D' ? 6 : 7));
    paint.ops.push_back(fill);
    cell.left += box + px2;
    cell.right += box + px2;
  }
}

namespace {

// The left edge of a picture of `width` in the cell by the column alignment.
int aligned_left(const CellDrawArgs& args, int width) {
  const CellRect& r = args.rect;
  // A picture 16 wide in a cell of 100 starts 42 from the left when centred; the other alignments
  // keep one pixel from their edge.
  if (args.alignment == kAlignCenter) return r.left + (r.Width() - width) / 2;
  if (args.alignment == kAlignRight) return r.right - width - 1;
  return r.left + 1;
}

}  // namespace

void CArrowItem::SetValue(const CellValue& value) {
  // Keeps the low 32 bits, going through unsigned types so that large values wrap in a defined
  // way: 4294967295 gives -1.
  kind_ = static_cast<int>(static_cast<std::uint32_t>(
      static_cast<std::uint64_t>(cell_value_as_int64(value)) & 0xFFFFFFFFu));
}

void CArrowItem::OnDrawCaption(const CellDrawArgs& args, CellPaint& paint) const {
  const int w = args.ScaleX(width_);
  const int h = args.ScaleY(height_);
  const CellRect& r = args.rect;
  // The arrow must be strictly smaller than the cell in both directions, otherwise only the text
  // is drawn.
  if (w < r.Width() && h < r.Height() && args.has_device) {
    PaintOp arrow;
    arrow.kind = PaintOp::kArrow;
    arrow.arrow_kind = kind_;
    const int left = aligned_left(args, w);
    const int top = r.top + (r.Height() - h) / 2;
    arrow.rect = {left, top, left + w, top + h};
    paint.ops.push_back(arrow);
  }
  CellDrawArgs moved = args;
  moved.rect.left = r.left + w + 1;
  DrawText(moved, paint);
}

void CIconRecordItem::OnDrawCaption(const CellDrawArgs& args, CellPaint& paint) const {
  paint.draw_text = false;
  paint.text_rect = args.rect;
  // The sign is checked before the cast to an unsigned size, where a negative index would turn
  // into a huge one.
  if (!icons_ || index_ < 0 || index_ >= static_cast<std::int64_t>(icons_->icons.size()) ||
      !args.has_device) {
    return;
  }
  const ReportIconList::Size size = icons_->icons[static_cast<std::size_t>(index_)];
  const CellRect& r = args.rect;
  if (size.width >= r.Width() || size.height >= r.Height()) return;
  PaintOp icon;
  icon.kind = PaintOp::kIcon;
  icon.icon = index_;
  const int left = aligned_left(args, size.width);
  const int top = r.top + (r.Height() - size.height) / 2;
  icon.rect = {left, top, left + size.width, top + size.height};
  paint.ops.push_back(icon);
  // No caption is drawn, but the text rectangle still reports the space left to the right of the
  // icon.
  paint.text_rect.left = left + size.width + 1;
}

void CCheckBoxRecordItem::OnDrawCaption(const CellDrawArgs& args, CellPaint& paint) const {
  PaintOp box;
  box.kind = PaintOp::kCheckBox;
  box.rect = args.rect;
  box.checked = checked_;
  paint.ops.push_back(box);
  DrawText(args, paint);
}

void CChartItem::SetValue(const CellValue& value) {
  const std::string& text = cell_value_text_ref(value);
  // A text that only grew past the one held adds its new points; any other
  // (the oldest prices dropped from its front) is read whole, so the line
  // shows the points of the current text.
  std::size_t begin = 0;
  // After "1;2;" the text "1;2;3;" adds only the 3, and an identical text adds nothing. The held
  // text must end in ";": after "1;2" a text "1;25" continues the last number, so everything is
  // read again.
  if (!text_.empty() && text.size() >= text_.size() && text.compare(0, text_.size(), text_) == 0 &&
      text_.back() == ';') {
    begin = text_.size();
  } else {
    points_.clear();
  }
  text_ = text;
  while (begin < text_.size()) {
    const std::size_t end = text_.find(';', begin);
    const double point =
        cstring_to_double(text_.substr(begin, end == std::string::npos ? end : end - begin));
    // Values that read as zero are left out, so they neither take a place on the line nor pull its
    // lower end down.
    if (!is_zero(point)) points_.push_back(point);
    if (end == std::string::npos) break;
    begin = end + 1;
  }
}

void CChartItem::OnDrawCaption(const CellDrawArgs& args, CellPaint& paint) const {
  paint.draw_text = true;
  paint.text_rect = args.rect;
  paint.text_color = GetTextColor();
  paint.caption = GetCaption();
  const CellRect& r = args.rect;
  // A line needs two points and some height between the margins; the caption set above remains in
  // either case.
  if (points_.size() < 2 || r.Height() < 2 * margin_) return;
  PaintOp line;
  line.kind = PaintOp::kPolyline;
  line.pen_width = pen_width_;
  line.color = get_theme_color(20 + std::clamp(color_kind_, 0, 3));
  auto [low_it, high_it] = std::minmax_element(points_.begin(), points_.end());
  double low = *low_it;
  double high = *high_it;
  // Equal prices would make the scale divide by zero. Widening the range by 0.5 each way puts the
  // flat line at mid-height.
  if (is_zero(high - low)) {
    low -= 0.5;
    high += 0.5;
  }
  // Divides by the number of points, not of intervals: four points in a width of 100 stand at 0,
  // 25, 50 and 75.
  const double step = static_cast<double>(r.Width()) / static_cast<double>(points_.size());
  const double scale = static_cast<double>(r.Height() - 2 * margin_) / (high - low);
  line.points.reserve(points_.size() + 1);
  line.points.push_back(
      {r.left, static_cast<int>(r.bottom - margin_ - (points_.front() - low) * scale + 0.5)});
  // Pixel rows grow downwards, so the height is subtracted from the bottom: with bottom 40, top 0
  // and margin 2 the lowest price lies at 38 and the highest at 2.
  for (std::size_t i = 0; i < points_.size(); ++i) {
    line.points.push_back({static_cast<int>(static_cast<double>(i) * step + r.left + 0.5),
                           static_cast<int>(r.bottom - margin_ - (points_[i] - low) * scale)});
  }
  paint.ops.push_back(std::move(line));
}

}  // namespace widget
