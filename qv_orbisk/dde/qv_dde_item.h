#pragma once
// What the quote service and its item table share: the field table every
// item offers, the topic and item classes, and what the table needs of the
// service that holds the items, which the service implements.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kit/wx/dde_server.h"

// One entry of the field table.
struct DdeFieldInfo {
  int field_id;         // the protocol field of the value
  std::string caption;  // what the user is shown
  std::string key;      // the sub-item name in items ("D05;Last")
};

// Empties the table and fills it with the service's 25 fields, in order.
void build_dde_item_table(std::vector<DdeFieldInfo>& table);

inline constexpr std::size_t kDdeFieldCount = 25;

// A topic: one market code, exactly as the client sent it.
class CQvDDETopic : public kit::CDDETopic {
 public:
  using kit::CDDETopic::CDDETopic;
};

// One instrument of a topic's market, with a value per field-table entry.
class CQvDDEItem : public kit::CDDEItem {
 public:
  // `name` is the code without its market suffix.
  explicit CQvDDEItem(std::string name);

  // The value of the key (any case); a key not in the table does nothing.
  void SetFieldText(std::string_view key, std::string_view text);
  void SetFieldNumber(std::string_view key, double number);

  // The sub-item of the field table's entry `index`, in table order.
  kit::CDDVariantSubItem& Field(std::size_t index) const { return *fields_[index]; }

  // The last update time written (so that an unchanged time is not formatted again).
  std::int64_t written_time = -1;

 private:
  void CreateSubItems();
  std::array<kit::CDDVariantSubItem*, kDdeFieldCount> fields_{};
};

// The service as the item table sees it: it holds the clients back while
// markets load, and it finds (or makes) the item of a code in a topic.
class DdeItemHost {
 public:
  virtual ~DdeItemHost() = default;
  // Off: what clients send waits; on again: it is answered.
  virtual void EnableCallbacks(bool enable) = 0;
  // The item of the code in the topic, made when missing; null when there is
  // no such topic.
  virtual CQvDDEItem* FindOrAddItem(std::string_view topic, std::string_view code) = 0;
};
