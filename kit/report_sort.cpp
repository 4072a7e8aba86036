#include "kit/report_sort.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <iterator>
#include <numeric>
#include <utility>

namespace kit {
namespace {

using Kind = ReportSortValue::Kind;

template <class T>
int ThreeWay(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// Equal, else greater, else less: what the number cells always did, NaN
// included.
int CompareNumbers(double a, double b) {
  if (a == b) return 0;
  return a > b ? 1 : -1;
}

// Bytes ignoring ASCII case.
int CompareTextsIgnoringCase(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const int x = std::tolower(static_cast<unsigned char>(a[i]));
    const int y = std::tolower(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return ThreeWay(a.size(), b.size());
}

int CompareBytes(std::string_view a, std::string_view b) {
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int CompareNumericTexts(const ReportSortValue& a, const ReportSortValue& b) {
  if (a.numeric && b.numeric) return CompareNumbers(a.number, b.number);
  return CompareTextsIgnoringCase(a.text, b.text);
}

// The rows of one column with the keys side by side, sorted stably by
// `less` on the keys: the path of a sort by one column of texts.
template <class Key, class Less>
void SortByKeys(const std::vector<ReportSortValue>& values, std::vector<std::uint32_t>& order,
                Key (*key)(const ReportSortValue&), Less less) {
  std::vector<std::pair<Key, std::uint32_t>> keyed(values.size());
  for (std::size_t row = 0; row < values.size(); ++row) {
    keyed[row] = {key(values[row]), static_cast<std::uint32_t>(row)};
  }
  std::stable_sort(keyed.begin(), keyed.end(),
                   [&less](const auto& a, const auto& b) { return less(a.first, b.first); });
  for (std::size_t k = 0; k < keyed.size(); ++k) order[k] = keyed[k].second;
}

std::string_view TextKey(const ReportSortValue& v) { return v.text; }

constexpr std::uint64_t kSignBit = std::uint64_t{1} << 63;

// A double as unsigned bits that order as the numbers do: negative numbers
// have every bit turned, the rest only the sign. -0 is made 0 first, as the
// two are equal cells. Not for NaN.
std::uint64_t OrderedBits(double v) {
  const auto bits = std::bit_cast<std::uint64_t>(v + 0.0);
  return bits & kSignBit ? ~bits : bits | kSignBit;
}

// Sorts rows by unsigned 64-bit keys, ascending and stable. Many rows go
// through a radix sort of six passes of 11 bits, least significant first,
// each moving the rows stably by its digit; a digit all keys share (the top
// bits of prices of one range, say) costs no pass, and the last pass writes
// the rows alone. Few rows, for which clearing and summing the digit counts
// would cost more than the sort, are merged as usual.
class RadixRows {
 public:
  struct Keyed {
    std::uint64_t key;
    std::uint32_t row;
  };

  // The rows to sort with their keys, filled by the caller.
  std::vector<Keyed>& Keys(std::size_t rows) {
    keyed_.resize(rows);
    return keyed_;
  }

  void Sort(std::vector<std::uint32_t>& order) {
    const std::size_t n = keyed_.size();
    if (n < kFewRows) {
      std::stable_sort(keyed_.begin(), keyed_.end(),
                       [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
      for (std::size_t k = 0; k < n; ++k) order[k] = keyed_[k].row;
      return;
    }
    std::fill(std::begin(counts_), std::end(counts_), 0u);
    for (const Keyed& k : keyed_) {
      for (int pass = 0; pass < kPasses; ++pass) ++Counts(pass)[Digit(k.key, pass)];
    }
    int passes[kPasses];
    int used = 0;
    for (int pass = 0; pass < kPasses; ++pass) {
      std::uint32_t* counts = Counts(pass);
      if (counts[Digit(keyed_.front().key, pass)] == n) continue;
      passes[used++] = pass;
      // The counts become each digit's first place.
      std::uint32_t place = 0;
      for (std::size_t d = 0; d < kBuckets; ++d) place += std::exchange(counts[d], place);
    }
    spare_.resize(n);
    for (int u = 0; u < used; ++u) {
      const int pass = passes[u];
      std::uint32_t* places = Counts(pass);
      if (u + 1 == used) {
        for (const Keyed& k : keyed_) order[places[Digit(k.key, pass)]++] = k.row;
        return;
      }
      for (const Keyed& k : keyed_) spare_[places[Digit(k.key, pass)]++] = k;
      keyed_.swap(spare_);
    }
    for (std::size_t k = 0; k < n; ++k) order[k] = keyed_[k].row;
  }

 private:
  static constexpr std::size_t kFewRows = 256;
  static constexpr int kBits = 11;
  static constexpr std::size_t kBuckets = std::size_t{1} << kBits;
  static constexpr int kPasses = (64 + kBits - 1) / kBits;
  static std::size_t Digit(std::uint64_t key, int pass) {
    return static_cast<std::size_t>(key >> (pass * kBits)) & (kBuckets - 1);
  }
  std::uint32_t* Counts(int pass) { return counts_ + static_cast<std::size_t>(pass) * kBuckets; }

  std::vector<Keyed> keyed_;
  std::vector<Keyed> spare_;
  std::uint32_t counts_[kPasses * kBuckets];
};

// Sorts the rows by the keys `key(value, bits)` makes of the values; a
// descending sort turns every key's bits, so that equal keys keep their order
// either way. False, with the order untouched, when `key` refuses a value.
template <class MakeKey>
bool SortByOrderedBits(const std::vector<ReportSortValue>& values, bool ascending,
                       std::vector<std::uint32_t>& order, MakeKey key) {
  // Kept by the thread rather than the sorter: 48 KB of counts, used by
  // whichever grid sorts, and the key arrays grow to the longest sort.
  thread_local RadixRows radix;
  std::vector<RadixRows::Keyed>& keyed = radix.Keys(values.size());
  const std::uint64_t flip = ascending ? 0 : ~std::uint64_t{0};
  bool all = true;
  for (std::size_t row = 0; row < values.size(); ++row) {
    std::uint64_t bits = 0;
    all &= key(values[row], bits);
    keyed[row] = {bits ^ flip, static_cast<std::uint32_t>(row)};
  }
  if (!all) return false;
  radix.Sort(order);
  return true;
}

}  // namespace

int CompareReportSortValues(const ReportSortValue& a, const ReportSortValue& b) {
  switch (a.kind) {
    case Kind::Number:
      return b.kind == Kind::Number ? CompareNumbers(a.number, b.number) : 0;
    case Kind::Integer:
    case Kind::Time:
      return b.kind == a.kind ? ThreeWay(a.integer, b.integer) : 0;
    case Kind::Text:
      return b.kind == Kind::Text || b.kind == Kind::NumericText ? CompareBytes(a.text, b.text) : 0;
    case Kind::NumericText:
      return b.kind == Kind::NumericText ? CompareNumericTexts(a, b) : 0;
    case Kind::Caption:
      return b.kind == Kind::Caption ? CompareBytes(a.text, b.text) : 0;
    case Kind::Missing:
      break;
  }
  return 0;
}

void ReportRowSorter::Begin(std::size_t rows) {
  rows_ = rows;
  used_ = 0;
}

ReportRowSorter::Column& ReportRowSorter::NewColumn(bool ascending, MissingCell missing) {
  if (used_ == columns_.size()) columns_.emplace_back();
  Column& column = columns_[used_++];
  column.ascending = ascending;
  column.missing = missing;
  column.has_missing = column.has_caption = column.mixed = false;
  column.kind = Kind::Missing;
  column.values.resize(rows_);
  column.captions.clear();
  return column;
}

void ReportRowSorter::KeepCaption(Column& column, std::size_t row, std::string_view caption) {
  if (column.captions.size() != rows_) column.captions.resize(rows_);
  column.captions[row].assign(caption);
}

void ReportRowSorter::FinishColumn(Column& column) {
  // Caption cells compare by the sorter's copies, which no longer move.
  if (!column.has_caption) return;
  for (std::size_t row = 0; row < column.values.size(); ++row) {
    if (column.values[row].kind == Kind::Caption) column.values[row].text = column.captions[row];
  }
}

int ReportRowSorter::CompareRows(const Column& column, std::uint32_t a, std::uint32_t b) {
  const ReportSortValue& x = column.values[a];
  const ReportSortValue& y = column.values[b];
  if (x.kind == Kind::Missing || y.kind == Kind::Missing) {
    if (column.missing == MissingCell::Equal || x.kind == y.kind) return 0;
    return x.kind == Kind::Missing ? -1 : 1;
  }
  // A caption cell reads the other cell's caption, whatever its kind.
  if (x.kind == Kind::Caption) return CompareBytes(column.captions[a], column.captions[b]);
  return CompareReportSortValues(x, y);
}

bool ReportRowSorter::SortSingleColumn() {
  const Column& column = columns_[0];
  if (column.mixed || column.has_missing) return false;
  const std::vector<ReportSortValue>& values = column.values;
  const bool up = column.ascending;
  // Numbers and integers sort by keys whose unsigned order is theirs; each
  // `less` of the texts is the general comparison's "c < 0" (ascending) or
  // "c > 0" (descending). Either way the order is the general path's.
  switch (column.kind) {
    case Kind::Number:
      // NaN is "less" than whatever it meets either way round: no key
      // orders it so, and where it lands follows from the merge.
      return SortByOrderedBits(values, up, order_,
                               [](const ReportSortValue& v, std::uint64_t& bits) {
                                 bits = OrderedBits(v.number);
                                 return !std::isnan(v.number);
                               });
    case Kind::Integer:
    case Kind::Time:
      return SortByOrderedBits(values, up, order_,
                               [](const ReportSortValue& v, std::uint64_t& bits) {
                                 bits = std::bit_cast<std::uint64_t>(v.integer) ^ kSignBit;
                                 return true;
                               });
    case Kind::Text:
    case Kind::Caption:
      if (up) {
        SortByKeys(values, order_, TextKey,
                   [](std::string_view a, std::string_view b) { return a < b; });
      } else {
        SortByKeys(values, order_, TextKey,
                   [](std::string_view a, std::string_view b) { return b < a; });
      }
      return true;
    default:
      return false;
  }
}

const std::vector<std::uint32_t>& ReportRowSorter::Sort() {
  order_.resize(rows_);
  std::iota(order_.begin(), order_.end(), 0u);
  if (used_ == 0 || rows_ < 2) return order_;
  if (used_ == 1 && SortSingleColumn()) return order_;
  const Column* begin = columns_.data();
  const Column* end = begin + used_;
  std::stable_sort(order_.begin(), order_.end(), [begin, end](std::uint32_t a, std::uint32_t b) {
    for (const Column* column = begin; column != end; ++column) {
      const int c = CompareRows(*column, a, b);
      if (c != 0) return column->ascending ? c < 0 : c > 0;
    }
    return false;
  });
  return order_;
}

}  // namespace kit
