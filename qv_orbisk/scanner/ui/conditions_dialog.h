// The conditions picker: the catalogue of conditions the filter scanner
// offers, as a two-level tree of categories ("Basic", "Financials",
// "Warrant") and their conditions with a description each. Choosing a
// condition (a double click, or "Add") hands each listener a copy of its own;
// the dialog stays open so that several can be added in one visit.
#pragma once

#include <deque>
#include <memory>

#include <wx/dialog.h>

#include "qv_orbisk/common/link_object_container.h"
#include "qv_orbisk/common/ui/road_probe.h"
#include "qv_orbisk/scanner/stock_filter.h"

namespace kit {
class ReportControl;
}

namespace qv2 {

// Hears the conditions the picker hands out, each a copy the listener keeps.
class ConditionListener : public LinkableObject<0> {
 public:
  virtual ~ConditionListener() = default;
  virtual void on_condition_selected(FilterPtr condition) = 0;
};

class CConditionsDialog : public wxDialog, public SubjectSourceImpl<ConditionListener> {
 public:
  static constexpr int kGridId = 2164;
  static constexpr int kSelectButton = 2251;
  // The item data of a category row.
  static constexpr int kCategoryData = 0xFFFF;
  enum Column : int { kConditionColumn = 0, kDescriptionColumn = 1 };

  explicit CConditionsDialog(wxWindow* parent);
  ~CConditionsDialog() override;

  // The unit "Volume" counts in; read when the catalogue is built (as the
  // dialog opens).
  void SetVolumeScale(int scale) { volume_scale_ = scale; }
  int GetVolumeScale() const { return volume_scale_; }

  // Fills the grid from a fresh catalogue (the dialog's opening does it).
  void BuildConditionTree();
  // Hands the focused condition row's condition to the listeners; nothing
  // for a category row or no row.
  void OnSelectCondition();

  kit::ReportControl* Grid() const { return grid_; }
  // One entry per condition row, in display order.
  const std::deque<FilterPtr>& Conditions() const { return conditions_; }

 private:
  void SetupColumns();
  void AddConditionRecords(const CCompositeFilter& composite, void* parent);

  kit::ReportControl* grid_ = nullptr;
  std::deque<FilterPtr> conditions_;
  int volume_scale_ = 1;
  bool built_ = false;
  RoadProbeRegistration probe_;
};

}  // namespace qv2
