// The cells of the depth and quote-movement lists that the general items do
// not offer: a volume bar, a volume with its change, and an integer that
// stays empty for zero. A volume with its change travels between a list and
// its grid as one text cell "change#size" without group separators.
#pragma once

#include <memory>
#include <string>

#include "qv_orbisk/widgets/report_items.h"

namespace widget {

// format_number (change, decimals) "#" format_number (size, decimals), both
// without plus sign and without grouping.
CellValue make_volume_change_text(double change, double size, int decimals);

// Reads a "change#size" text cell. False, and nothing written, when there is
// no "#", when it comes first or when the change is no number; false when the
// size is no number (the change is then already written).
bool parse_volume_change(const CellValue& value, double& change, double& size);

// A volume as a bar of `fraction` (0 to 1) of the cell: a buy bar grows from
// the right edge leftwards, a sell bar from the left edge rightwards.
class CPercentageVolRecordItem : public CDyncReportItem {
 public:
  explicit CPercentageVolRecordItem(bool buy_side) : buy_side_(buy_side) {}
  void SetValue(const CellValue& value) override { fraction_ = cell_value_as_double(value); }
  CellValue GetValue() const override { return fraction_; }
  std::unique_ptr<CDyncReportItem> Clone() const override {
    return std::make_unique<CPercentageVolRecordItem>(*this);
  }
  bool ResetTo(const CDyncReportItem& prototype) override { return ResetAs(*this, prototype); }
  std::string GetCaption() const override { return std::string(); }
  void OnDrawCaption(const CellDrawArgs& args, CellPaint& paint) const override;

 private:
  double fraction_ = 0.0;
  bool buy_side_;
};

// A size with the change since the previous update: "(+300) 1,500".
class CVolumnChangeItem : public CDynGeneralItem<double> {
 public:
  CVolumnChangeItem(bool color_by_change, bool show_change, int decimals)
      : decimals_(decimals), color_by_change_(color_by_change), show_change_(show_change) {}
  void SetValue(const CellValue& value) override;
  CellValue GetValue() const override {
    return make_volume_change_text(change_, value_, decimals_);
  }
  std::unique_ptr<CDyncReportItem> Clone() const override {
    return std::make_unique<CVolumnChangeItem>(*this);
  }
  bool ResetTo(const CDyncReportItem& prototype) override { return ResetAs(*this, prototype); }
  std::string GetCaption() const override;
  void AppendLookKey(std::string& key) const override;
  double GetChange() const { return change_; }
  double GetSize() const { return value_; }

 private:
  int decimals_;
  double change_ = 0.0;
  bool color_by_change_;
  bool show_change_;
};

// An item of class Base whose caption is empty for the value 0.
template <class Base>
class CBackgroundColorItem : public Base {
 public:
  std::unique_ptr<CDyncReportItem> Clone() const override {
    return std::make_unique<CBackgroundColorItem>(*this);
  }
  bool ResetTo(const CDyncReportItem& prototype) override {
    return CDyncReportItem::ResetAs(*this, prototype);
  }
  std::string GetCaption() const override {
    return this->value() == 0 ? std::string() : Base::GetCaption();
  }
};

}  // namespace widget
