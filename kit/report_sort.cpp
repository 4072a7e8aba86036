#include "kit/report_sort.h"

#include <algorithm>
#include <cctype>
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
// `less` on the keys: the fast path of a sort by one column whose cells are
// all of one kind.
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

double NumberKey(const ReportSortValue& v) { return v.number; }
std::int64_t IntegerKey(const ReportSortValue& v) { return v.integer; }
std::string_view TextKey(const ReportSortValue& v) { return v.text; }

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

void ReportRowSorter::Store(Column& column, std::size_t row, const ReportSortValue& value) {
  column.values[row] = value;
  if (value.kind == Kind::Missing) {
    column.has_missing = true;
    return;
  }
  if (value.kind == Kind::Caption) column.has_caption = true;
  if (column.kind == Kind::Missing) {
    column.kind = value.kind;
  } else if (column.kind != value.kind) {
    column.mixed = true;
  }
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
  // Each `less` is the general comparison's "c < 0" (ascending) or "c > 0"
  // (descending) for the one kind, so the order is the general path's.
  switch (column.kind) {
    case Kind::Number:
      if (up) {
        SortByKeys(values, order_, NumberKey,
                   [](double a, double b) { return !(a == b) && !(a > b); });
      } else {
        SortByKeys(values, order_, NumberKey,
                   [](double a, double b) { return !(a == b) && a > b; });
      }
      return true;
    case Kind::Integer:
    case Kind::Time:
      if (up) {
        SortByKeys(values, order_, IntegerKey,
                   [](std::int64_t a, std::int64_t b) { return a < b; });
      } else {
        SortByKeys(values, order_, IntegerKey,
                   [](std::int64_t a, std::int64_t b) { return b < a; });
      }
      return true;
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
