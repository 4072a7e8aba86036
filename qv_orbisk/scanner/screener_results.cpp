/*
 * Turns screen answers and live quote replies into the rows, column titles and cell texts of a
 * result list. Append adds an answer's rows and notes in byCode_ where a code first appears;
 * read_screener_quote reduces a reply to one ScreenerQuote, which Apply writes into the row found
 * through that index, reporting changed cells as a bit mask. CellText renders a cell from the
 * stored row. Rows have to be appended before their quotes come, since Apply drops a quote whose
 * code has no row.
 */
#include "qv_orbisk/scanner/screener_results.h"

#include <cmath>
#include <cstdio>

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>
#include <boost/algorithm/string/trim.hpp>

#include "lib_qv_protocol/source/data_source.h"
#include "qv_orbisk/scanner/screener_config.h"

namespace {

constexpr int kCodeField = 30;
constexpr int kStatusField = 33;
constexpr int kPriceField = 41;
constexpr int kVolumeField = 81;

bool IsStatusAttribute(const std::string& name) {
  return name == "groupStockStatus" || name == "groupStockStatusShariah" ||
         name == "quoteLastDonePrice";
}

// Same value, NaN equal to NaN: a cell that stays without a number is no change.
bool Same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

}  // namespace

ScreenerQuote read_screener_quote(const qv::Records& records, const BoardSizeLookup& boardSize) {
  ScreenerQuote quote;
  for (const auto& record : records) {
    for (const auto& [field, value] : record.fields) {
      try {
        switch (static_cast<int>(field)) {
          case kCodeField:
            quote.code = qv::field_value_to_string(value);
            break;
          case kStatusField: {
            std::string status = boost::trim_copy(qv::field_value_to_string(value));
            // Trimming comes first, so a padded NULL counts too; status then keeps what an earlier
            // record set, or stays unset and changes no cell.
            if (status != "NULL") quote.status = std::move(status);
            break;
          }
          case kPriceField:
            quote.price = qv::field_value_to_double(value);
            break;
          case kVolumeField: {
            const auto units = static_cast<double>(qv::field_value_to_int64(value));
            // The lookup needs the code, so field 30 has to be read before field 81, in this
            // record or an earlier one; otherwise the volume becomes NaN. With a board size of
            // 100, 1500 units give 15.
            const std::int32_t board = boardSize && !quote.code.empty() ? boardSize(quote.code) : 0;
            quote.volume = board > 0 ? units / board : std::numeric_limits<double>::quiet_NaN();
            break;
          }
          default:
            break;
        }
      } catch (const std::exception&) {
        // A value of another type than the field's: that field only is skipped.
      }
    }
  }
  return quote;
}

std::vector<std::string> ScreenerResults::AttributeNames(const std::vector<ScreenResultRow>& rows) {
  const ScreenResultRow* most = nullptr;
  for (const auto& row : rows)
    if (!most || row.attribute_names.size() > most->attribute_names.size()) most = &row;
  return most ? most->attribute_names : std::vector<std::string>{};
}

std::string ScreenerResults::AttributeTitle(const std::string& name, const ScreenerConfig& config) {
  if (IsStatusAttribute(name)) return {};
  const CriterionForm form = config.FindCriterionForm(name);
  std::string title;
  if (!form.display_name.empty()) {
    title = form.display_name;
    // Tested first, so a "Current Price" whose template contains "perc" gets "[%]" and not
    // form_val.
    if (form.form_tmpl.find("perc") != std::string::npos)
      title += " [%]";
    else if (title == "Current Price")
      title += " vs " + form.form_val;
    return title;
  }
  title = name;
  if (name.find("Diff") != std::string::npos || name.find("Signal") != std::string::npos) {
    std::vector<std::string> parts;
    // Runs of '_' count as one separator here: xSignal__5___20_y_z gives xSignal, 5, 20, y and z,
    // from which xSignal_20_5_y is built and, further down, xSignal(20,5,y).
    boost::split(parts, name, boost::is_any_of("_"), boost::token_compress_on);
    // Four parts or more: the two periods change places and the rest is
    // dropped; fewer keep their order.
    if (parts.size() >= 4) title = parts[0] + "_" + parts[2] + "_" + parts[1] + "_" + parts[3];
  }
  const auto first = title.find('_');
  if (first != std::string::npos) {
    title[first] = '(';
    for (auto i = first + 1; i < title.size(); ++i)
      if (title[i] == '_') title[i] = ',';
    title += ')';
  }
  return title;
}

std::string ScreenerResults::RowName(const std::string& code, const NameLookup& names) {
  std::string name = names ? names(code) : std::string();
  if (!name.empty()) return name;
  const auto dot = code.rfind('.');
  return dot == std::string::npos ? code : code.substr(0, dot);
}

std::size_t ScreenerResults::Append(const std::vector<ScreenResultRow>& rows,
                                    const ScreenerConfig& config, const NameLookup& names) {
  const std::vector<std::string> attributes = AttributeNames(rows);
  for (std::size_t i = 0; i < attributes.size() && i < kAttributeColumns; ++i) {
    columns_[i].title = AttributeTitle(attributes[i], config);
    columns_[i].shown = !columns_[i].title.empty();
  }
  const std::size_t first = rows_.size();
  rows_.reserve(rows_.size() + rows.size());
  for (const auto& answer : rows) {
    Row row;
    row.number = static_cast<std::int64_t>(rows_.size()) + 1;
    row.name = RowName(answer.counter, names);
    row.code = answer.counter;
    // Values are found by name, not by the row's own order, so attributes[i] belongs to
    // columns_[i] even when a row lists its names differently or lacks some.
    for (std::size_t i = 0; i < attributes.size() && i < kAttributeColumns; ++i) {
      const auto value = answer.values.find(attributes[i]);
      if (value != answer.values.end()) row.attributes[i] = value->second;
    }
    // Done before push_back, while rows_.size() is still the new row's index and row.code has not
    // been moved away; emplace leaves an existing entry alone, so the first row of a code wins.
    byCode_.emplace(row.code, rows_.size());
    rows_.push_back(std::move(row));
  }
  return first;
}

void ScreenerResults::Reset() {
  rows_.clear();
  // byCode_ holds indices into rows_; kept past the clearing, they would send Apply beyond the
  // end.
  byCode_.clear();
  columns_ = {};
}

std::optional<ScreenerResults::Change> ScreenerResults::Apply(const ScreenerQuote& quote) {
  if (quote.code.empty()) return std::nullopt;
  const auto found = byCode_.find(quote.code);
  if (found == byCode_.end()) return std::nullopt;
  Change change{found->second, 0};
  Row& row = rows_[found->second];
  if (quote.status && *quote.status != row.status) {
    row.status = *quote.status;
    change.cells |= 1u << kRem;
  }
  // A NaN price never replaces a known one, while a NaN volume below does.
  if (quote.price && !std::isnan(*quote.price) && !Same(*quote.price, row.price)) {
    row.price = *quote.price;
    change.cells |= 1u << kLastDone;
  }
  if (quote.volume && !Same(*quote.volume, row.volume)) {
    row.volume = *quote.volume;
    change.cells |= 1u << kVol;
  }
  return change;
}

std::string ScreenerResults::CellText(const Row& row, int cell) {
  char text[64];
  switch (cell) {
    case kNumber:
      return std::to_string(row.number);
    case kName:
      return row.name;
    case kRem:
      return row.status;
    case kLastDone:
      if (std::isnan(row.price)) return {};
      std::snprintf(text, sizeof text, "%.3f", row.price);
      return text;
    case kVol:
      if (!std::isfinite(row.volume)) return "-";
      // %.15g drops trailing zeros: 15.0 shows as 15, 1.5 as 1.5.
      std::snprintf(text, sizeof text, "%.15g", row.volume);
      return text;
    case kCode:
      return row.code;
    default:
      // Cell 6 reads attributes[0] and cell 25 the last one; numbers outside the range give an
      // empty text.
      if (cell >= kFirstAttribute && cell < kCells) return row.attributes[cell - kFirstAttribute];
      return {};
  }
}
