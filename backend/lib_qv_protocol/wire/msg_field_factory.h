#pragma once
// The process-wide table that gives each field id its wire class.

#include <array>
#include <cstdint>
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
  // (MsgField::read_copy of the prototype). Inline, and made by the field
  // class directly: the parser reads every field through it.
  MsgFieldPtr read(int id, std::string_view rest, std::size_t& length) const {
    const Reader reader = id >= 0 && id < 256 ? readers_[static_cast<std::size_t>(id)]
                                              : readers_[unknown_field_id];
    switch (reader.wire) {
      case Reader::numeric:
        return NumericMsgField::read(reader.id, reader.precision, rest, length);
      case Reader::text:
        return TextMsgField::read(reader.id, rest, length);
      case Reader::time_stamp:
        return TimeStampMsgField::read(reader.id, rest, length);
      default:
        return UnknownMsgField::read(reader.id, rest, length);
    }
  }

  class FieldFactoryImpl;

  // How the fields of one id byte are read: the class, id and precision of
  // its prototype.
  struct Reader {
    enum Wire : std::uint8_t { unknown, numeric, text, time_stamp };
    std::uint16_t id = unknown_field_id;
    Wire wire = unknown;
    std::uint8_t precision = 0;
  };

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
