// The direct-deal and buying-in lists without a window: every record the
// market's store pushed, in arrival order, and the rows that pass the user's
// filters. A batch of new records adds to the kept records, a complete set
// replaces them; changes of one record come as complete sets, so single
// updates and removals are ignored. Every change of data or filter rebuilds
// the rows from the kept records (the grid sorts them). The window halves
// (listviews/deal_list_ctrls.h) put the rows on a grid.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "qv_orbisk/datacache/cache_records.h"
#include "qv_orbisk/datacache/market_data_records.h"
#include "qv_orbisk/datacache/monitor_group.h"
#include "qv_orbisk/widgets/report_data_model.h"

namespace widget {

namespace detail {
// Passes when the (folded) filter is empty or the folded name, else the
// folded code, holds it.
bool NameOrCodeMatches(const std::string& folded_filter, const std::string& name,
                       const std::string& code);
}  // namespace detail

// Keeps records of one kind and rebuilds the model's rows through Derived's
// Passes and MakeRow.
template <class Record, class Derived>
class KeptRecordList {
 public:
  explicit KeptRecordList(ReportDataModel& model) : model_(model) {}

  // The text is kept folded (case ignored); the rows follow at once.
  void SetFilterText(const std::string& text);
  const std::string& GetFilterText() const { return filter_; }

  template <class It>
  void OnData(It first, It last, int kind) {
    if (kind != data_module::kNewRecords && kind != data_module::kCompleteSet) return;
    if (kind == data_module::kCompleteSet) kept_.clear();
    kept_.insert(kept_.end(), first, last);
    RebuildRows();
  }

  void RebuildRows() {
    std::vector<ReportDataModel::Row> rows;
    const auto& self = static_cast<const Derived&>(*this);
    for (const Record& record : kept_)
      if (detail::NameOrCodeMatches(filter_, record.name, record.code) && self.Passes(record))
        rows.push_back(Derived::MakeRow(record));
    model_.set_rows(rows.begin(), rows.end(), false);
  }

  const std::deque<Record>& Kept() const { return kept_; }

 private:
  ReportDataModel& model_;
  std::deque<Record> kept_;
  std::string filter_;
};

class DirectDealList : public KeptRecordList<data_module::TimeSalesRecord, DirectDealList> {
 public:
  enum Cell : int {
    kCode = 0, kName, kDate, kVolume, kValue, kType, kRemark, kCellCount
  };
  // The trade types of the window's type choices, in their order; any other
  // choice shows every type.
  static constexpr int kChoiceTypes[] = {10, 12, 11, 13};

  using KeptRecordList::KeptRecordList;

  // Empty shows every type.
  void SetTypeFilter(std::vector<int> types);
  const std::vector<int>& GetTypeFilter() const { return types_; }
  // The type filter of a choice of the window's radio group.
  static std::vector<int> TypesOfChoice(int choice);

  bool Passes(const data_module::TimeSalesRecord& record) const;
  static ReportDataModel::Row MakeRow(const data_module::TimeSalesRecord& record);

 private:
  std::vector<int> types_;
};

class BuyingInList : public KeptRecordList<data_module::BuyInOfferRecord, BuyingInList> {
 public:
  enum Cell : int {
    kCode = 0, kName, kAutoOffer, kAutoDone, kManualOffer, kManualDone, kPrice, kDate, kCellCount
  };

  using KeptRecordList::KeptRecordList;

  // Only records with an auto or manual offer above zero.
  void SetOffersOnly(bool on);
  bool IsOffersOnly() const { return offers_only_; }

  // Records with no volume above zero never show.
  bool Passes(const data_module::BuyInOfferRecord& record) const;
  static ReportDataModel::Row MakeRow(const data_module::BuyInOfferRecord& record);

 private:
  bool offers_only_ = false;
};

}  // namespace widget
