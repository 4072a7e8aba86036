// The record items: one per grid cell. An item holds one typed value, makes
// its caption, compares itself with the cell of another row for sorting,
// picks its text colour and, for the live quote columns, flashes its
// background for a while after the value changed. A column keeps one item as
// its prototype; every row gets clones.
//
// The class names are the system's own, odd spellings included
// (CDyncReportItem, CVolumnRecordItem, CPriceVolumeHightlightItem).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "kit/report_sort.h"
#include "qv_orbisk/session/appearance_manager.h"
#include "qv_orbisk/widgets/cell_paint.h"
#include "qv_orbisk/widgets/cell_value.h"

namespace widget {

// Where flashing items read the time: the steady clock for the flash, the
// wall clock for "recently changed". Tests install one they move by hand.
class FlashClock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  virtual ~FlashClock() = default;
  virtual TimePoint SteadyNow() const = 0;
  virtual std::int64_t WallNow() const = 0;  // seconds since 1970

  // The clock every item uses; the steady clock unless one was installed.
  static const FlashClock& Current();
  // Installs `clock` (nullptr: the steady clock again); returns the previous.
  static const FlashClock* Install(const FlashClock* clock);
};

// The marker prices that lists store for quotes without a real price.
inline constexpr double kMarketOrderPrice = 899999998.0;  // shown "MO"
inline constexpr double kNoPriceMarker = 899999999.0;     // shown as the formatted 0

// Captions shared by the price, volume and change columns.
std::string price_caption(double value, int decimals);
std::string volume_caption(double value, int decimals);
std::string change_caption(double value, int decimals);
// "All", "S", "B", ... by trade-type code; "UN" for every unknown code.
std::string quote_action_caption(std::int64_t code);
// The integer with "," between groups of three digits.
std::string integer_caption(std::int64_t value);

class CDyncReportItem {
 public:
  CDyncReportItem() = default;
  CDyncReportItem(const CDyncReportItem&) = default;
  virtual ~CDyncReportItem() = default;

  // A grid holds one item per cell, and a re-filled list makes and drops
  // them by the ten thousand: items live in blocks that each thread keeps
  // for its next items, off the general heap.
  static void* operator new(std::size_t size);
  static void operator delete(void* item, std::size_t size) noexcept;

  virtual void SetValue(const CellValue& value) = 0;
  virtual CellValue GetValue() const { return CellValue{}; }
  virtual std::unique_ptr<CDyncReportItem> Clone() const = 0;
  // Makes this item what Clone() of `prototype` makes, in place: a grid
  // reuses the items of the rows it drops for the rows it adds. False, with
  // the item left as it was, where the item's class does not say how or the
  // prototype is of another class: the grid clones then.
  virtual bool ResetTo(const CDyncReportItem& prototype) {
    static_cast<void>(prototype);
    return false;
  }

  // True where the item keeps nothing of the values it had: given one value
  // and then another, it is what it would be given only the other. A grid
  // writes a changed cell of such an item that it has not made yet into
  // the cell, and makes no item for it. Only a class that says so, not the
  // classes derived from it.
  virtual bool KeepsOnlyItsValue() const { return false; }

  // The shown text; the base gives the caption text set with SetCaption.
  virtual std::string GetCaption() const { return caption_; }
  // Sort order against the item of the same column in another row: -1, 0 or
  // 1, by the sort values (an item that sorts by its caption compares the
  // captions).
  int Compare(const CDyncReportItem& other) const;
  // What the item sorts by; a grid reads it once per cell before a sort.
  // The base sorts by the caption.
  virtual kit::ReportSortValue GetSortValue() const { return kit::ReportSortValue::OfCaption(); }
  // What an item made from this prototype and given `cell` would sort by,
  // where the class knows it from the cell alone (a text as a view into the
  // cell): a grid sorts rows whose items it has not made yet without making
  // them. False, with `value` untouched, otherwise. Only a class that says
  // so, not the classes derived from it.
  virtual bool SortValueOfCell(const CellValue& cell, kit::ReportSortValue& value) const {
    static_cast<void>(cell);
    static_cast<void>(value);
    return false;
  }
  // Describes the drawing of the cell; the base draws the caption in the
  // item's text colour.
  virtual void OnDrawCaption(const CellDrawArgs& args, CellPaint& paint) const;
  // What the item's column is to the grid (check boxes and images take
  // clicks and draw differently).
  virtual CellKind GetCellKind() const { return kTextCell; }
  // Appends what decides the cell's look (caption, a text value, colour,
  // bold): the grid repaints a cell whose key changed since its last paint.
  virtual void AppendLookKey(std::string& key) const;

  // An in-place edit of the cell ended with `text`.
  void OnEditChanged(std::string text) { edited_text_ = std::move(text); }
  const std::string& GetEditedText() const { return edited_text_; }

  void SetCaption(std::string caption) { caption_ = std::move(caption); }
  void SetTextColor(ThemeColor color) { text_color_ = color; }
  ThemeColor GetTextColor() const { return text_color_; }
  // Text colour = entry n of the appearance colour table.
  void SetThemeTextColor(int n) { text_color_ = get_theme_color(n); }
  // The caption in the grid's bold font.
  void SetBold(bool bold) { bold_ = bold; }
  bool IsBold() const { return bold_; }

 protected:
  // The base drawing: the caption in the text colour, inside the cell.
  void DrawText(const CellDrawArgs& args, CellPaint& paint) const;
  // For ResetTo: the classes copy their state over from the prototype. The
  // texts are nearly always empty on both sides, and skipped then.
  CDyncReportItem& operator=(const CDyncReportItem& other) {
    if (!caption_.empty() || !other.caption_.empty()) caption_ = other.caption_;
    if (!edited_text_.empty() || !other.edited_text_.empty()) edited_text_ = other.edited_text_;
    text_color_ = other.text_color_;
    bold_ = other.bold_;
    return *this;
  }
  // The ResetTo of class Self: only an item and a prototype of Self itself,
  // so that a derived class that does not say how is cloned.
  template <class Self>
  static bool ResetAs(Self& self, const CDyncReportItem& prototype) {
    if (typeid(self) != typeid(Self) || typeid(prototype) != typeid(Self)) return false;
    // The prototype's whole object is a Self: the cast through its address
    // crosses the virtual base, which a static_cast cannot.
    self = *static_cast<const Self*>(dynamic_cast<const void*>(&prototype));
    return true;
  }
  // The look key of an item whose caption follows from its class and the
  // given parts (its value and format) alone: those parts, then the text
  // colour and bold, without making the caption (a number or time
  // formatted for every cell in view at every look).
  template <class... Parts>
  void AppendValueLookKey(std::string& key, const Parts&... parts) const {
    key += '\x01';
    (key.append(reinterpret_cast<const char*>(&parts), sizeof parts), ...);
    AppendTextLookKey(key);
  }
  void AppendTextLookKey(std::string& key) const;

 private:
  std::string caption_;
  std::string edited_text_;
  ThemeColor text_color_ = 0;
  bool bold_ = false;
};

// What a grid's sort reads of one cell: the item's sort value, Missing
// without an item; the caption goes into `caption` when the item sorts by it.
kit::ReportSortValue report_sort_value(const CDyncReportItem* item, std::string& caption);
// The shown text of a cell for the sort; empty without an item.
std::string report_sort_caption(const CDyncReportItem* item);

// One value of type T: std::string, std::int64_t, double or CTime.
template <class T>
class CDynGeneralItem : public virtual CDyncReportItem {
 public:
  CDynGeneralItem() = default;
  CDynGeneralItem(const CDynGeneralItem&) = default;

  void SetValue(const CellValue& value) override;
  CellValue GetValue() const override { return CellValue(value_); }
  std::unique_ptr<CDyncReportItem> Clone() const override {
    return std::make_unique<CDynGeneralItem>(*this);
  }
  bool ResetTo(const CDyncReportItem& prototype) override { return ResetAs(*this, prototype); }
  bool KeepsOnlyItsValue() const override { return typeid(*this) == typeid(CDynGeneralItem); }
  std::string GetCaption() const override;
  // By the value; texts by their bytes.
  kit::ReportSortValue GetSortValue() const override;
  bool SortValueOfCell(const CellValue& cell, kit::ReportSortValue& value) const override;

  const T& value() const { return value_; }

 protected:
  T value_{};
};

extern template class CDynGeneralItem<std::string>;
extern template class CDynGeneralItem<std::int64_t>;
extern template class CDynGeneralItem<double>;
extern template class CDynGeneralItem<CTime>;

class CTextRecordItem : public CDynGeneralItem<std::string> {
 public:
  std::unique_ptr<CDyncReportItem> Clone() const override {
    return std::make_unique<CTextRecordItem>(*this);
  }
  bool ResetTo(const CDyncReportItem& prototype) override { return ResetAs(*this, prototype); }
  bool KeepsOnlyItsValue() const override { return typeid(*this) == typeid(CTextRecordItem); }
  // Numbers by value when both texts are numbers, else case-insensitive.
  kit::ReportSortValue GetSortValue() const override;
  bool SortValueOfCell(const CellValue& cell, kit::ReportSortValue& value) const override;
};

class CNumberRecordItem : public CDynGeneralItem<std::int64_t> {
 public:
  std::unique_ptr<CDyncReportItem> Clone() const override {
    return std::make_unique<CNumberRecordItem>(*this);
  }
  bool ResetTo(const CDyncReportItem& prototype) override { return ResetAs(*this, prototype); }
  bool KeepsOnlyItsValue() const override { return typeid(*this) == typeid(CNumberRecordItem); }
  std::string GetCaption() const override { return integer_caption(value_); }
  void AppendLookKey(std::string& key) const override;
  bool SortValueOfCell(const CellValue& cell, kit::ReportSortValue& value) const override;
};

class CQuoteActionRecordItem : public CNumberRecordItem {
 public:
  void SetValue(const CellValue& value) override;
  std::unique_ptr<CDyncReportItem> Clone() const override {
    return std::make_unique<CQuoteActionRecordItem>(*this);
  }
  bool ResetTo(const CDyncReportItem& prototype) override { return ResetAs(*this, prototype); }
  std::string GetCaption() const override { return quote_action_caption(value_); }
  // Keyed by the caption: codes of one caption look alike.
  void AppendLookKey(std::string& key) const override { CDyncReportItem::AppendLookKey(key); }
};

class CVolumnRecordItem : public CDynGeneralItem<double> {
 public:
  explicit CVolumnRecordItem(int decimals) : decimals_(decimals) {}
  std::unique_ptr<CDyncReportItem> Clone() const override {
    return std::make_unique<CVolumnRecordItem>(*this);
  }
  bool ResetTo(const CDyncReportItem& prototype) override { return ResetAs(*this, prototype); }
  std::string GetCaption() const override { return volume_caption(value_, decimals_); }
  void AppendLookKey(std::string& key) const override;
  int GetDecimals() const { return decimals_; }

 protected:
  int decimals_;
};

class CPriceRecordItem : public CDynGeneralItem<double> {
 public:
  explicit CPriceRecordItem(int decimals) : decimals_(decimals) {}
  std::unique_ptr<CDyncReportItem> Clone() const override {
    return std::make_unique<CPriceRecordItem>(*this);
  }
  bool ResetTo(const CDyncReportItem& prototype) override { return ResetAs(*this, prototype); }
  std::string GetCaption() const override { return price_caption(value_, decimals_); }
  void AppendLookKey(std::string& key) const override;
  bool SortValueOfCell(const CellValue& cell, kit::ReportSortValue& value) const override;
  virtual void SetDecimals(int decimals) { decimals_ = decimals; }
  int GetDecimals() const { return decimals_; }

 protected:
  int decimals_;
};

class CChangeRecordItem : public CDynGeneralItem<double> {
 public:
  explicit CChangeRecordItem(int decimals) : decimals_(decimals) {}
  // Stores, then colours by sign: up colour above 0, down colour below.
  void SetValue(const CellValue& value) override;
  std::unique_ptr<CDyncReportItem> Clone() const override {
    return std::make_unique<CChangeRecordItem>(*this);
  }
  bool ResetTo(const CDyncReportItem& prototype) override { return ResetAs(*this, prototype); }
  std::string GetCaption() const override { return change_caption(value_, decimals_); }

 protected:
  void ColorBySign();
  int decimals_;
};

// A time in the program's market-time form, shown with a strftime format;
// "-" before 1980 or when the time cannot be broken down.
class CTimeRecordItem : public CDynGeneralItem<CTime> {
 public:
  explicit CTimeRecordItem(std::string format) : format_(std::move(format)) {}
  std::unique_ptr<CDyncReportItem> Clone() const override {
    return std::make_unique<CTimeRecordItem>(*this);
  }
  bool ResetTo(const CDyncReportItem& prototype) override { return ResetAs(*this, prototype); }
  // Formatted once per value: a repaint, a sort and an export look at it
  // again and again.
  std::string GetCaption() const override;
  void AppendLookKey(std::string& key) const override;

 private:
  std::string format_;
  mutable std::int64_t captioned_time_ = 0;
  mutable bool captioned_ = false;
  mutable std::string caption_;
};

// The flash: an item that changed lately draws its background in its flash
// colour for GetHighlightDuration().
class CHighlightRecordItem : public virtual CDyncReportItem {
 public:
  CHighlightRecordItem() = default;
  CHighlightRecordItem(const CHighlightRecordItem&) = default;

  virtual bool IsHighlighting() const;
  virtual ThemeColor GetHighlightColor() const { return static_cast<ThemeColor>(-1); }
  virtual std::chrono::milliseconds GetHighlightDuration() const {
    return std::chrono::milliseconds(3000);
  }
  // true starts a flash now; false forgets it.
  void SetHighlight(bool on);
  void OnDrawCaption(const CellDrawArgs& args, CellPaint& paint) const override;
  // Whether it flashes is part of the look.
  void AppendLookKey(std::string& key) const override;

 protected:
  // The flash rectangles and the text colour, without the caption.
  void DrawHighlight(const CellDrawArgs& args, CellPaint& paint) const;

 private:
  std::optional<FlashClock::TimePoint> flash_start_;
};

class CVolumnHighlightItem : public CVolumnRecordItem, public CHighlightRecordItem {
 public:
  CVolumnHighlightItem() : CVolumnRecordItem(-1) {}
  void SetValue(const CellValue& value) override;
  std::unique_ptr<CDyncReportItem> Clone() const override {
    return std::make_unique<CVolumnHighlightItem>(*this);
  }
  bool ResetTo(const CDyncReportItem& prototype) override { return ResetAs(*this, prototype); }
  ThemeColor GetHighlightColor() const override { return get_theme_color(17); }
  // Keyed by the caption and the flash.
  void AppendLookKey(std::string& key) const override { CHighlightRecordItem::AppendLookKey(key); }
};

class CChangeHighlightItem : public CChangeRecordItem, public CHighlightRecordItem {
 public:
  explicit CChangeHighlightItem(int decimals) : CChangeRecordItem(decimals) {}
  void SetValue(const CellValue& value) override;
  std::unique_ptr<CDyncReportItem> Clone() const override {
    return std::make_unique<CChangeHighlightItem>(*this);
  }
  bool ResetTo(const CDyncReportItem& prototype) override { return ResetAs(*this, prototype); }
  ThemeColor GetHighlightColor() const override { return flash_color_; }

 private:
  ThemeColor flash_color_ = 0;
};

class CPriceHighlightItem : public CPriceRecordItem, public CHighlightRecordItem {
 public:
  explicit CPriceHighlightItem(int decimals) : CPriceRecordItem(decimals) {}
  void SetValue(const CellValue& value) override;
  std::unique_ptr<CDyncReportItem> Clone() const override {
    return std::make_unique<CPriceHighlightItem>(*this);
  }
  bool ResetTo(const CDyncReportItem& prototype) override { return ResetAs(*this, prototype); }
  ThemeColor GetHighlightColor() const override { return flash_color_; }
  // Keyed by the caption and the flash.
  void AppendLookKey(std::string& key) const override { CHighlightRecordItem::AppendLookKey(key); }
  bool SortValueOfCell(const CellValue& cell, kit::ReportSortValue& value) const override;

 private:
  ThemeColor flash_color_ = 0;
};

// A price with its volume in brackets and a change arrow before it.
class CPriceVolumeHightlightItem : public CPriceHighlightItem {
 public:
  CPriceVolumeHightlightItem() : CPriceHighlightItem(3) {}
  void SetValue(const CellValue& value) override;
  CellValue GetValue() const override { return PriceVolumeInfo(value_, volume_, 0.0); }
  std::unique_ptr<CDyncReportItem> Clone() const override {
    return std::make_unique<CPriceVolumeHightlightItem>(*this);
  }
  bool ResetTo(const CDyncReportItem& prototype) override { return ResetAs(*this, prototype); }
  std::string GetCaption() const override;
  void OnDrawCaption(const CellDrawArgs& args, CellPaint& paint) const override;
  int GetArrowKind() const { return arrow_kind_; }
  double GetVolume() const { return volume_; }

 private:
  double volume_ = 0.0;
  int arrow_kind_ = 0;
};

// Highlighted for ten minutes after its reference time (wall clock).
class CLatestRecordItem : public CHighlightRecordItem {
 public:
  bool IsHighlighting() const override;
  ThemeColor GetHighlightColor() const override { return get_theme_color(16); }
  void SetReferenceTime(std::int64_t time) { reference_time_ = time; }
  std::int64_t GetReferenceTime() const { return reference_time_; }

 private:
  std::int64_t reference_time_ = 0;
};

// The last 12 characters of a text of "U" (up), "D" (down) and others, drawn
// as a row of coloured boxes.
class CTrendRecordItem : public CDyncReportItem {
 public:
  void SetValue(const CellValue& value) override;
  CellValue GetValue() const override { return trend_; }
  std::unique_ptr<CDyncReportItem> Clone() const override {
    return std::make_unique<CTrendRecordItem>(*this);
  }
  bool ResetTo(const CDyncReportItem& prototype) override { return ResetAs(*this, prototype); }
  std::string GetCaption() const override { return std::string(); }
  void OnDrawCaption(const CellDrawArgs& args, CellPaint& paint) const override;

 private:
  std::string trend_;
};

class CArrowItem : public virtual CDyncReportItem {
 public:
  CArrowItem(int width, int height) : width_(width), height_(height) {}
  CArrowItem(const CArrowItem&) = default;
  void SetValue(const CellValue& value) override;
  CellValue GetValue() const override { return std::int64_t{kind_}; }
  std::unique_ptr<CDyncReportItem> Clone() const override {
    return std::make_unique<CArrowItem>(*this);
  }
  bool ResetTo(const CDyncReportItem& prototype) override { return ResetAs(*this, prototype); }
  std::string GetCaption() const override { return std::string(); }
  void OnDrawCaption(const CellDrawArgs& args, CellPaint& paint) const override;

 private:
  int kind_ = 0;
  int width_;
  int height_;
};

// The sizes of the images of an icon column, shared by its clones.
struct ReportIconList {
  struct Size {
    int width = 0;
    int height = 0;
  };
  std::vector<Size> icons;
};

class CIconRecordItem : public virtual CDyncReportItem {
 public:
  CIconRecordItem(std::shared_ptr<const ReportIconList> icons, std::int64_t index)
      : icons_(std::move(icons)), index_(index) {}
  CIconRecordItem(const CIconRecordItem&) = default;
  void SetValue(const CellValue& value) override { index_ = cell_value_as_int64(value); }
  CellValue GetValue() const override { return index_; }
  std::unique_ptr<CDyncReportItem> Clone() const override {
    return std::make_unique<CIconRecordItem>(*this);
  }
  bool ResetTo(const CDyncReportItem& prototype) override { return ResetAs(*this, prototype); }
  std::string GetCaption() const override { return std::string(); }
  void OnDrawCaption(const CellDrawArgs& args, CellPaint& paint) const override;
  CellKind GetCellKind() const override { return kIconCell; }
  std::int64_t GetIconIndex() const { return index_; }

 private:
  std::shared_ptr<const ReportIconList> icons_;
  std::int64_t index_;
};

class CCheckBoxRecordItem : public virtual CDyncReportItem {
 public:
  explicit CCheckBoxRecordItem(bool checked) : checked_(checked) {}
  CCheckBoxRecordItem(const CCheckBoxRecordItem&) = default;
  void SetValue(const CellValue& value) override { checked_ = cell_value_as_bool(value); }
  CellValue GetValue() const override { return checked_; }
  std::unique_ptr<CDyncReportItem> Clone() const override {
    return std::make_unique<CCheckBoxRecordItem>(*this);
  }
  bool ResetTo(const CDyncReportItem& prototype) override { return ResetAs(*this, prototype); }
  void OnDrawCaption(const CellDrawArgs& args, CellPaint& paint) const override;
  CellKind GetCellKind() const override { return kCheckBoxCell; }
  bool IsChecked() const { return checked_; }

 private:
  bool checked_;
};

// A small line chart of the numbers of a ";"-separated text; new texts only
// add the points past those already held.
class CChartItem : public virtual CDyncReportItem {
 public:
  CChartItem() = default;
  CChartItem(const CChartItem&) = default;
  void SetValue(const CellValue& value) override;
  CellValue GetValue() const override { return text_; }
  std::unique_ptr<CDyncReportItem> Clone() const override {
    return std::make_unique<CChartItem>(*this);
  }
  bool ResetTo(const CDyncReportItem& prototype) override { return ResetAs(*this, prototype); }
  void OnDrawCaption(const CellDrawArgs& args, CellPaint& paint) const override;
  const std::vector<double>& GetPoints() const { return points_; }

 private:
  int color_kind_ = 2;
  int pen_width_ = 1;
  int margin_ = 2;
  std::vector<double> points_;
  std::string text_;
};

// Ignores values and shows nothing: the cells of columns without a value.
class CEmptyReportItem : public CDyncReportItem {
 public:
  void SetValue(const CellValue&) override {}
  std::unique_ptr<CDyncReportItem> Clone() const override {
    return std::make_unique<CEmptyReportItem>();
  }
  // As Clone: a fresh item, whatever else the prototype holds.
  bool ResetTo(const CDyncReportItem& prototype) override {
    static const CEmptyReportItem kFresh;
    return typeid(prototype) == typeid(CEmptyReportItem) && ResetAs(*this, kFresh);
  }
  std::string GetCaption() const override { return std::string(); }
};

}  // namespace widget
