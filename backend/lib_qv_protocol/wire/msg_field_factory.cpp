/*
 * Turns a static table of field ids into one prototype object per known id, then flattens the
 * prototypes into an array of 256 pointers indexed by the id byte. The factory's constructor
 * derives a second array from them, plain records of id, class and precision, which serves the
 * parser without touching the prototypes. Fresh field objects come from cloning a prototype, so
 * the prototypes stay unchanged after construction. The price scale is the one outside input, and
 * it has to be set before the first use of the factory.
 */
#include "lib_qv_protocol/wire/msg_field_factory.h"

#include <array>
#include <atomic>
#include <cmath>
#include <utility>
#include <vector>

#include "lib_qv_protocol/wire/sorted_id_table.h"

namespace qv {
namespace {

// Atomic, so one thread may store a scale while another reads it or builds the table. The default
// 10000.0 gives the price fields 4 decimals.
std::atomic<double> price_scale{10000.0};

// There is no value for unknown fields: an id is unknown by being absent from field_types.
enum class Wire { numeric, text, time_stamp };

// Precision marker for the fields that take the price precision.
constexpr int price = -1;

// One row of the table. The precision counts decimals and is read for numeric rows alone; the 0 in
// text and time_stamp rows is a filler.
struct FieldType {
  int id;
  Wire wire;
  int precision;
};

// The wire class of every field id the protocol knows. Id 115 is named by the
// dictionary but is not here: it travels as an unknown field.
constexpr FieldType field_types[] = {
    {9, Wire::numeric, 0},       {10, Wire::numeric, 0},      {11, Wire::text, 0},
    {14, Wire::numeric, 0},      {15, Wire::numeric, 0},      {16, Wire::text, 0},
    {17, Wire::time_stamp, 0},   {18, Wire::time_stamp, 0},   {19, Wire::text, 0},
    {20, Wire::numeric, 0},      {21, Wire::text, 0},         {22, Wire::numeric, 0},
    {23, Wire::text, 0},         {24, Wire::numeric, 0},      {25, Wire::numeric, 0},
    {26, Wire::numeric, 0},      {27, Wire::text, 0},         {28, Wire::text, 0},
    {29, Wire::numeric, 0},      {30, Wire::text, 0},         {31, Wire::text, 0},
    {32, Wire::text, 0},         {33, Wire::text, 0},         {34, Wire::text, 0},
    {35, Wire::time_stamp, 0},   {36, Wire::text, 0},         {37, Wire::text, 0},
    {38, Wire::text, 0},         {39, Wire::text, 0},         {40, Wire::numeric, 0},
    {41, Wire::numeric, price},  {42, Wire::numeric, 0},      {43, Wire::text, 0},
    {44, Wire::numeric, price},  {47, Wire::numeric, price},  {48, Wire::text, 0},
    {49, Wire::text, 0},         {50, Wire::numeric, 5},      {51, Wire::numeric, 5},
    {52, Wire::time_stamp, 0},   {53, Wire::numeric, price},  {54, Wire::numeric, price},
    {55, Wire::text, 0},         {56, Wire::text, 0},         {58, Wire::text, 0},
    {59, Wire::time_stamp, 0},   {64, Wire::numeric, price},  {65, Wire::numeric, price},
    {66, Wire::numeric, price},  {70, Wire::numeric, price},  {71, Wire::numeric, price},
    {74, Wire::numeric, price},  {75, Wire::numeric, 0},      {76, Wire::numeric, price},
    {77, Wire::numeric, 0},      {78, Wire::numeric, 0},      {79, Wire::numeric, 0},
    {80, Wire::numeric, price},  {81, Wire::numeric, 0},      {82, Wire::numeric, price},
    {83, Wire::numeric, price},  {84, Wire::numeric, price},  {85, Wire::numeric, price},
    {86, Wire::numeric, price},  {87, Wire::numeric, price},  {88, Wire::numeric, price},
    {89, Wire::numeric, price},  {90, Wire::numeric, price},  {91, Wire::numeric, 0},
    {95, Wire::numeric, 0},      {96, Wire::numeric, price},  {97, Wire::numeric, price},
    {101, Wire::text, 0},        {102, Wire::text, 0},        {103, Wire::text, 0},
    {104, Wire::text, 0},        {105, Wire::text, 0},        {106, Wire::text, 0},
    {107, Wire::time_stamp, 0},  {108, Wire::time_stamp, 0},  {109, Wire::numeric, 0},
    {110, Wire::numeric, 0},     {111, Wire::numeric, 0},     {112, Wire::numeric, 0},
    {113, Wire::numeric, 0},     {114, Wire::numeric, 0},     {125, Wire::numeric, 0},
    {126, Wire::numeric, 0},     {127, Wire::numeric, 0},     {128, Wire::numeric, 0},
    {130, Wire::numeric, 4},     {131, Wire::numeric, 4},     {132, Wire::numeric, 4},
    {133, Wire::numeric, 4},     {134, Wire::numeric, 4},     {135, Wire::numeric, 0},
    {136, Wire::numeric, 4},     {137, Wire::numeric, 4},     {138, Wire::numeric, 4},
    {139, Wire::numeric, 0},     {140, Wire::numeric, 0},     {141, Wire::numeric, 0},
    {142, Wire::numeric, price}, {145, Wire::numeric, price}, {146, Wire::numeric, 0},
    {147, Wire::text, 0},        {148, Wire::numeric, 0},     {149, Wire::numeric, 4},
    {150, Wire::numeric, 5},     {151, Wire::numeric, 5},     {152, Wire::numeric, 5},
    {153, Wire::numeric, 5},     {154, Wire::numeric, 5},     {155, Wire::numeric, 3},
    {156, Wire::numeric, 3},     {157, Wire::numeric, 0},     {158, Wire::numeric, 5},
    {159, Wire::numeric, 5},     {160, Wire::numeric, 5},     {161, Wire::numeric, 5},
    {162, Wire::numeric, 5},     {163, Wire::numeric, 5},     {164, Wire::numeric, 5},
    {165, Wire::numeric, price}, {166, Wire::numeric, 5},     {167, Wire::numeric, 5},
    {168, Wire::numeric, 5},     {169, Wire::numeric, 5},     {170, Wire::numeric, 5},
    {171, Wire::numeric, 6},     {172, Wire::numeric, 6},     {173, Wire::numeric, 6},
    {174, Wire::numeric, 6},     {175, Wire::numeric, 6},     {176, Wire::numeric, 6},
    {177, Wire::numeric, 6},     {178, Wire::numeric, 6},     {179, Wire::numeric, 6},
    {180, Wire::numeric, 6},     {181, Wire::numeric, 6},     {182, Wire::numeric, 6},
    {183, Wire::numeric, 6},     {184, Wire::numeric, 6},     {185, Wire::numeric, 6},
    {186, Wire::numeric, 6},     {187, Wire::numeric, 6},     {188, Wire::numeric, 0},
    {189, Wire::numeric, price}, {200, Wire::text, 0},        {201, Wire::numeric, 0},
    {202, Wire::numeric, 0},     {203, Wire::numeric, 0},     {204, Wire::numeric, 0},
    {209, Wire::numeric, 0},     {210, Wire::text, 0},        {211, Wire::text, 0},
    {212, Wire::text, 0},        {214, Wire::text, 0},        {215, Wire::text, 0},
    {216, Wire::text, 0},        {217, Wire::text, 0},        {218, Wire::text, 0},
    {219, Wire::text, 0},        {220, Wire::text, 0},        {221, Wire::text, 0},
    {229, Wire::numeric, 0},     {230, Wire::numeric, 0},     {231, Wire::text, 0},
    {232, Wire::numeric, 0},     {233, Wire::text, 0},        {234, Wire::numeric, 0},
    {235, Wire::numeric, 0},     {241, Wire::text, 0},        {242, Wire::text, 0},
    {244, Wire::numeric, 0},     {245, Wire::numeric, 0},     {246, Wire::numeric, 0},
    {247, Wire::numeric, 0},     {248, Wire::text, 0},        {249, Wire::numeric, 0},
    {250, Wire::text, 0},        {251, Wire::text, 0},        {252, Wire::numeric, 0},
    {253, Wire::text, 0},
};

}  // namespace

// Owns the prototypes and is held as const once built. All of its tables are filled in the
// constructor, so later lookups only read them.
class MsgFieldFactory::FieldFactoryImpl {
 public:
  // The unknown prototype is made first because it backs every byte value without a table entry.
  FieldFactoryImpl() : unknown_(new UnknownMsgField(unknown_field_id)) {
    // The cast drops the fraction of the logarithm: 10000.0 gives 4, and 5000.0 (about 3.7) gives
    // 3. The result has to lie in 0 to 6, otherwise the NumericMsgField constructor throws at the
    // first price row and no factory is made.
    const int price_precision = static_cast<int>(std::log10(price_scale.load()));
    for (const FieldType& type : field_types) {
      switch (type.wire) {
        case Wire::numeric:
          // The price marker is replaced here, before construction, because -1 is itself a
          // precision the field class refuses.
          add(new NumericMsgField(type.id,
                                  type.precision == price ? price_precision : type.precision));
          break;
        case Wire::text:
          add(new TextMsgField(type.id));
          break;
        case Wire::time_stamp:
          add(new TimeStampMsgField(type.id));
          break;
      }
    }
    // Ids travel as one byte: the prototype of each byte value, looked up
    // directly on every parsed field.
    for (int id = 0; id < 256; ++id) {
      // This runs after all rows are added, so a miss really means the id has no row. Byte 41
      // finds its numeric prototype, while byte 115 finds nothing and gets the unknown one.
      auto it = wire_detail::find_id(table_, id);
      by_byte_[static_cast<std::size_t>(id)] =
          it != table_.end() ? it->second.get() : unknown_.get();
    }
  }

  // The reader of each id byte, from the prototype's class.
  void fill_readers(std::array<MsgFieldFactory::Reader, 256>& readers) const {
    using Reader = MsgFieldFactory::Reader;
    // Sorts each prototype by its dynamic type once, so that parsing a field needs no cast.
    // Entries that aren't numeric keep the precision the caller's array was initialised with.
    for (std::size_t id = 0; id < readers.size(); ++id) {
      const MsgField* field = by_byte_[id];
      Reader& reader = readers[id];
      // The id is the prototype's, not the index: entry 115 carries 255, so a parsed field with
      // that byte reports 255.
      reader.id = static_cast<std::uint16_t>(field->id());
      if (const auto* numeric = dynamic_cast<const NumericMsgField*>(field)) {
        reader.wire = Reader::numeric;
        // The narrowing loses nothing, since a constructed numeric field has a precision of 0 to
        // 6.
        reader.precision = static_cast<std::uint8_t>(numeric->precision());
      } else if (dynamic_cast<const TextMsgField*>(field) != nullptr) {
        reader.wire = Reader::text;
      } else if (dynamic_cast<const TimeStampMsgField*>(field) != nullptr) {
        reader.wire = Reader::time_stamp;
      } else {
        reader.wire = Reader::unknown;
      }
    }
  }

  const MsgField& prototype(int id) const {
    // The range check comes before the cast because a negative id would turn into a huge index.
    // Ids such as -1 or 300 get the unknown prototype.
    return id >= 0 && id < 256 ? *by_byte_[static_cast<std::size_t>(id)] : *unknown_;
  }

 private:
  using Entry = std::pair<int, MsgFieldPtr>;

  // Keeps the table sorted; a second registration of an id keeps the first.
  void add(MsgField* field) {
    // The pointer takes ownership before the insert, so a field refused as a duplicate is deleted
    // when this function returns.
    MsgFieldPtr prototype(field);
    wire_detail::insert_id(table_, prototype->id(), prototype,
                           wire_detail::OnDuplicate::keep_first);
  }

  // Shared by all byte values without a row of their own.
  MsgFieldPtr unknown_;
  // Owns the known prototypes, as pairs of id and field.
  std::vector<Entry> table_;
  // Borrowed pointers into the fields held by unknown_ and table_. They stay valid because those
  // members keep their references for the life of the object.
  std::array<const MsgField*, 256> by_byte_{};
};

// The readers are copied into the factory itself, which lets the inline wire() answer from one
// array access without going through impl_.
MsgFieldFactory::MsgFieldFactory() : impl_(std::make_shared<const FieldFactoryImpl>()) {
  impl_->fill_readers(readers_);
}

MsgFieldFactory& MsgFieldFactory::instance() {
  // Function statics are initialised once, even when threads race to it.
  static MsgFieldFactory factory;
  return factory;
}

// Cloning gives the caller a field of its own; handing out the prototype would let one set_value
// change every field created later for that id.
MsgFieldPtr MsgFieldFactory::create(int id) const { return impl_->prototype(id).clone(); }

// Gives the last stored scale, which can differ from the one the factory was built with.
double price_scale_setting() { return price_scale.load(); }

void set_price_scale_setting(double scale) { price_scale.store(scale); }

}  // namespace qv
