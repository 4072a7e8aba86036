#pragma once
// The process-wide table that gives each field id its wire class.

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "lib_qv_protocol/wire/msg_field.h"

namespace qv {

class MsgFieldFactory {
 public:
  // The one factory of the process, made on first use (thread-safe) and kept
  // until exit.
  static MsgFieldFactory& instance();

  // A fresh field for the id, holding the integer 0: a clone of the table's
  // prototype, or an UnknownMsgField with id 255 for an id not in the table.
  MsgFieldPtr create(int id) const;
  // How the fields of the id travel (the prototype's id, class and
  // precision). Inline: the parser looks up every field through it.
  FieldWire wire(int id) const noexcept {
    return id >= 0 && id < 256 ? readers_[static_cast<std::size_t>(id)]
                               : readers_[unknown_field_id];
  }

  class FieldFactoryImpl;

  using Reader = FieldWire;

 private:
  MsgFieldFactory();
  std::shared_ptr<const FieldFactoryImpl> impl_;
  std::array<Reader, 256> readers_{};
};

// The price scale the price precision is taken from (log10, so 10000.0 gives
// 4). Read once, when the factory table is built; later changes have no effect.
double price_scale_setting();
void set_price_scale_setting(double scale);

}  // namespace qv
