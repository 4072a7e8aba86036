/*
 * Gives each quote item its sub-items and writes values into them by key. One shared field table
 * sets both the keys and their order, and the constructor walks it once to create the sub-items.
 */
#include "qv_orbisk/dde/qv_dde_item.h"

void build_dde_item_table(std::vector<DdeFieldInfo>& table) {
  // Row order is the index order of Field(): "Code" is 0, "Last" is 6. Adding or removing a row
  // means changing kDdeFieldCount too.
  table = {
      {30, "Code", "Code"},
      {32, "Short Name", "ShortName"},
      {31, "Full Name", "FullName"},
      {36, "Type", "Type"},
      {33, "Rem", "Status"},
      {34, "Currency", "Currency"},
      {41, "Last Done", "Last"},
      {42, "Last Done Volume", "LastDoneVolume"},
      {44, "Open", "Open"},
      {82, "High", "High"},
      {83, "Low", "Low"},
      {47, "Yesterday Close", "PrevClose"},
      {74, "Buy", "Bid"},
      {76, "Sell", "Ask"},
      {75, "Buy Vol", "BidSize"},
      {77, "Sell Vol", "AskSize"},
      {70, "Change", "Change"},
      {71, "% Change", "PctChange"},
      {80, "Turnover", "Turnover"},
      {81, "Volume", "Volume"},
      {35, "Last Traded Time", "UpdatedTime"},
      {90, "Pre-Session Price", "PreSessionPrice"},
      {91, "Pre-Session Volume", "PreSessionVolume"},
      {95, "Open Interest", "OpenInterest"},
      {96, "Sett Price", "SettPrice"},
  };
}

namespace {

// The field table the items are made with (the same for every item).
const std::vector<DdeFieldInfo>& FieldTable() {
  static const std::vector<DdeFieldInfo> table = [] {
    std::vector<DdeFieldInfo> fields;
    build_dde_item_table(fields);
    return fields;
  }();
  return table;
}

}  // namespace

CQvDDEItem::CQvDDEItem(std::string name) : kit::CDDEItem(std::move(name)) { CreateSubItems(); }

void CQvDDEItem::CreateSubItems() {
  const auto& table = FieldTable();
  // The second bound keeps a longer table from writing past the array; a shorter one would leave
  // null pointers that Field() dereferences.
  for (std::size_t i = 0; i < table.size() && i < fields_.size(); ++i) {
    fields_[i] = static_cast<kit::CDDVariantSubItem*>(
        AddSubItem(std::make_unique<kit::CDDVariantSubItem>(table[i].key)));
  }
}

void CQvDDEItem::SetFieldText(std::string_view key, std::string_view text) {
  // The downcast holds because CreateSubItems makes every sub-item with this type; an unknown key
  // stays null through it and is skipped.
  if (auto* field = static_cast<kit::CDDVariantSubItem*>(FindSubItem(key))) field->SetText(text);
}

void CQvDDEItem::SetFieldNumber(std::string_view key, double number) {
  if (auto* field = static_cast<kit::CDDVariantSubItem*>(FindSubItem(key))) {
    field->SetNumber(number);
  }
}
