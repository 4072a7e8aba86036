/*
 * Filters direct deals and buying-in offers and turns those that pass into grid rows. Each filter
 * setter stores its value first and then has the base rebuild the rows from the kept records, so a
 * setter that skipped the rebuild would leave old rows in the model. The base applies the text
 * filter, then the list's own Passes, and calls MakeRow for what is left. The cells of a row are
 * found by position, so MakeRow has to follow the list's Cell enum.
 */
#include "qv_orbisk/widgets/deal_lists.h"

#include <algorithm>

#include "qv_orbisk/common/text_case.h"

namespace widget {

namespace detail {

// A substring match. The filter must come in folded already, since just the name and code are
// folded here; an empty filter returns before that work is done.
bool NameOrCodeMatches(const std::string& folded_filter, const std::string& name,
                       const std::string& code) {
  if (folded_filter.empty()) return true;
  return qv2::fold_case_utf8(name).find(folded_filter) != std::string::npos ||
         qv2::fold_case_utf8(code).find(folded_filter) != std::string::npos;
}

}  // namespace detail

template <class Record, class Derived>
void KeptRecordList<Record, Derived>::SetFilterText(const std::string& text) {
  filter_ = qv2::fold_case_utf8(text);
  RebuildRows();
}

// The setter's body is in this source file, so other sources can link to it just for the lists
// instantiated here; a further list needs its own line.
template class KeptRecordList<data_module::TimeSalesRecord, DirectDealList>;
template class KeptRecordList<data_module::BuyInOfferRecord, BuyingInList>;

// --- DirectDealList ---

void DirectDealList::SetTypeFilter(std::vector<int> types) {
  types_ = std::move(types);
  RebuildRows();
}

// Choice 1 gives {12}. A choice of -1 or 4 is out of range and gives an empty filter, which Passes
// takes as every type.
std::vector<int> DirectDealList::TypesOfChoice(int choice) {
  if (choice < 0 || choice >= static_cast<int>(std::size(kChoiceTypes))) return {};
  return {kChoiceTypes[choice]};
}

bool DirectDealList::Passes(const data_module::TimeSalesRecord& record) const {
  return types_.empty() || std::find(types_.begin(), types_.end(), record.type) != types_.end();
}

// The value cell is not a field of the record but price times volume; the type is widened to the
// integer alternative.
ReportDataModel::Row DirectDealList::MakeRow(const data_module::TimeSalesRecord& record) {
  return ReportDataModel::Row{CellValue(record.code),
                              CellValue(record.name),
                              CellValue(CTime(record.time)),
                              CellValue(record.volume),
                              CellValue(record.price * record.volume),
                              CellValue(static_cast<std::int64_t>(record.type)),
                              CellValue(record.description)};
}

// --- BuyingInList ---

void BuyingInList::SetOffersOnly(bool on) {
  offers_only_ = on;
  RebuildRows();
}

// A record with just a done volume, say 500, passes normally but drops out with offers only.
bool BuyingInList::Passes(const data_module::BuyInOfferRecord& record) const {
  if (offers_only_ && !(record.auto_volume_offer > 0 || record.manual_volume_offer > 0))
    return false;
  return record.auto_volume_offer > 0 || record.auto_volume_done > 0 ||
         record.manual_volume_offer > 0 || record.manual_volume_done > 0;
}

// Price and time come last here, after the four volumes, unlike the direct-deal rows.
ReportDataModel::Row BuyingInList::MakeRow(const data_module::BuyInOfferRecord& record) {
  return ReportDataModel::Row{CellValue(record.code),
                              CellValue(record.name),
                              CellValue(record.auto_volume_offer),
                              CellValue(record.auto_volume_done),
                              CellValue(record.manual_volume_offer),
                              CellValue(record.manual_volume_done),
                              CellValue(record.price),
                              CellValue(CTime(record.time))};
}

}  // namespace widget
