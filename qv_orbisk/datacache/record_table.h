#pragma once
// The one reader of the data cache's wire records. Each record kind has a
// table: for every wire field id it takes, the member the value goes into,
// converted as the member's type asks (a text, a double, a 64-bit or a
// 32-bit integer); a field whose value is computed (per-lot volumes, times
// moved into the market's zone) names its function instead. Fields the
// table does not name are passed over, and a repeated field is read again
// (the last value wins). A value that does not convert throws: readers work
// on a copy, so the record handed in changes only when all its fields read.
//
// A table is made once, at compile time, with an index by field id, so that
// a field finds its entry without a search.

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include "lib_qv_protocol/base/market.h"
#include "lib_qv_protocol/source/data_source.h"
#include "qv_orbisk/datacache/field_conversions.h"
#include "qv_orbisk/datacache/market_time.h"

namespace data_module {

// The context of a record whose fields need nothing but their values.
struct NoContext {};

// The conversion a member type gets when its table entry names none.
template <class T>
inline constexpr auto kFieldConversion = nullptr;
template <>
inline constexpr auto kFieldConversion<std::string> = &qv::field_value_to_cstring;
template <>
inline constexpr auto kFieldConversion<double> = &qv::field_value_to_double;
template <>
inline constexpr auto kFieldConversion<std::int64_t> = &qv::field_value_to_int64;
template <>
inline constexpr auto kFieldConversion<std::int32_t> = &qv::field_value_to_int;

namespace detail {
template <class M>
struct MemberOf;
template <class C, class T>
struct MemberOf<T C::*> {
  using Record = C;
  using Type = T;
};
}  // namespace detail

template <auto Member>
using MemberRecord = typename detail::MemberOf<decltype(Member)>::Record;
template <auto Member>
using MemberType = typename detail::MemberOf<decltype(Member)>::Type;

// Conversions that need more than the value: the record read so far and
// the reader's context.

// A time moved into the market of the code read so far.
inline constexpr auto kMarketTime = [](const qv::FieldValue& value, const auto& r, auto&) {
  std::int64_t time = qv::field_value_to_time(value);
  return shift_to_market_time(time, qv::market_of_instrument(r.code));
};
// A quantity in lots: the integer divided by the context's `lot_unit`.
inline constexpr auto kLots = [](const qv::FieldValue& value, const auto&, auto& context) {
  return static_cast<double>(qv::field_value_to_int64(value)) / context.lot_unit;
};
// A quantity in lots of the record's own `lot_unit` (0 divides as 1).
inline constexpr auto kOwnLots = [](const qv::FieldValue& value, const auto& r, auto&) {
  return static_cast<double>(qv::field_value_to_int64(value)) / (r.lot_unit == 0 ? 1 : r.lot_unit);
};

// Table entries, as written in a table; each names its field id and knows
// how to read the field.

// A member with its conversion: the member type's own unless one is named.
template <auto Member, auto Convert = kFieldConversion<MemberType<Member>>>
struct Field {
  static_assert(!std::is_same_v<decltype(Convert), std::nullptr_t>,
                "no conversion for this member type: name one");
  int id;
  template <class Context>
  static void read(MemberRecord<Member>& r, const qv::FieldValue& value, Context& context) {
    if constexpr (std::is_invocable_v<decltype(Convert), const qv::FieldValue&>) {
      r.*Member = static_cast<MemberType<Member>>(Convert(value));
    } else {
      r.*Member = static_cast<MemberType<Member>>(Convert(value, r, context));
    }
  }
};
template <auto Member, auto Convert = kFieldConversion<MemberType<Member>>>
constexpr Field<Member, Convert> field(int id) {
  return {id};
}

// A field the record computes: `void Read(Record&, const qv::FieldValue&, Context&)`.
template <auto Read>
struct Computed {
  int id;
  template <class Record, class Context>
  static void read(Record& r, const qv::FieldValue& value, Context& context) {
    Read(r, value, context);
  }
};
template <auto Read>
constexpr Computed<Read> computed(int id) {
  return {id};
}

// The context of a record whose quantities are divided by one lot unit.
struct UnitContext {
  double lot_unit = 1;
};

// A trade's volume as it came, for records whose value is worked out from
// it after all fields read.
struct RawVolume {
  double raw = 0;
  bool given = false;
};
template <class Record>
void read_raw_volume(Record&, const qv::FieldValue& value, RawVolume& volume) {
  volume.raw = static_cast<double>(qv::field_value_to_int64(value));
  volume.given = true;
}

// A lot unit of 0 divides as 1.
inline double per_lot(double quantity, double lot_unit) {
  return quantity / (lot_unit == 0 ? 1 : lot_unit);
}

template <class Record, class Context, std::size_t N>
class RecordTable {
 public:
  using Read = void (*)(Record&, const qv::FieldValue&, Context&);
  // Ids at or above this have no entry.
  static constexpr int kIdLimit = 256;

  template <class... Entries>
  constexpr explicit RecordTable(Entries... entries) : reads_{reader(entries)...} {
    const int ids[] = {entries.id...};
    slots_.fill(kNone);
    for (std::size_t i = 0; i < N; ++i) {
      if (ids[i] < 0 || ids[i] >= kIdLimit) throw std::logic_error("field id out of range");
      if (slots_[ids[i]] != kNone) throw std::logic_error("field id named twice");
      slots_[ids[i]] = static_cast<std::uint8_t>(i);
    }
  }

  // The entry of a field id, null for a field the record does not take.
  constexpr Read find(int id) const {
    if (id < 0 || id >= kIdLimit) return nullptr;
    const std::uint8_t slot = slots_[static_cast<std::size_t>(id)];
    return slot == kNone ? nullptr : reads_[slot];
  }

  // Reads the fields of `wire` onto `record` (in place: callers that must
  // keep their record on a failure read onto a copy, as read_record does).
  void read_fields(const qv::Records::Record& wire, Record& record, Context& context) const {
    for (const auto& [id, value] : wire.fields) {
      if (const Read read = find(static_cast<int>(id))) read(record, value, context);
    }
  }

 private:
  static_assert(N < 255, "a table indexes its entries by one byte");
  static constexpr std::uint8_t kNone = 0xff;

  template <class Entry>
  static constexpr Read reader(Entry) {
    return [](Record& r, const qv::FieldValue& value, Context& context) {
      Entry::read(r, value, context);
    };
  }

  std::array<Read, N> reads_{};
  std::array<std::uint8_t, kIdLimit> slots_{};
};

// The table of a record kind: `record_table<Record, Context>(entries...)`.
template <class Record, class Context = NoContext, class... Entries>
constexpr RecordTable<Record, Context, sizeof...(Entries)> record_table(Entries... entries) {
  return RecordTable<Record, Context, sizeof...(Entries)>(entries...);
}

// The record `start` with the fields of `wire` read onto it.
template <class Record, class Context, std::size_t N>
Record read_record(const RecordTable<Record, Context, N>& table, const qv::Records::Record& wire,
                   Record start, std::type_identity_t<Context>& context) {
  table.read_fields(wire, start, context);
  return start;
}
template <class Record, std::size_t N>
Record read_record(const RecordTable<Record, NoContext, N>& table, const qv::Records::Record& wire,
                   Record start) {
  NoContext none;
  return read_record(table, wire, std::move(start), none);
}

}  // namespace data_module
