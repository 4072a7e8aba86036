#pragma once
// The process-wide table that gives each field id its wire class.

#include <memory>
#include <string_view>

#include "lib_qv_protocol/wire/msg_field.h"

namespace qv {

// Id of the fields made for ids the table does not know.
inline constexpr int unknown_field_id = 255;

class MsgFieldFactory {
 public:
  // The one factory of the process, made on first use (thread-safe) and kept
  // until exit.
  static MsgFieldFactory& instance();

  // A fresh field for the id, holding the integer 0: a clone of the table's
  // prototype, or an UnknownMsgField with id 255 for an id not in the table.
  MsgFieldPtr create(int id) const;
  // The field create(id) gives, holding the value at the start of `rest`
  // (MsgField::read_copy).
  MsgFieldPtr read(int id, std::string_view rest, std::size_t& length) const;

  class FieldFactoryImpl;

 private:
  MsgFieldFactory();
  std::shared_ptr<const FieldFactoryImpl> impl_;
};

// The price scale the price precision is taken from (log10, so 10000.0 gives
// 4). Read once, when the factory table is built; later changes have no effect.
double price_scale_setting();
void set_price_scale_setting(double scale);

}  // namespace qv
