/*
 * Moves scanner filters to and from a settings store and turns them into query expressions. One
 * DoPropExchange per class serves both directions: storing writes the members, loading overwrites
 * them and then corrects some values that are out of range. A composite saves each child's type
 * name beside the child's own values; on loading, the factory makes a default filter from that
 * name, which then fills itself from the same section. Expressions are built from the bottom up,
 * with composites joining what their active children return. A formula that cannot be read raises
 * FilterFormatError, which composites and selection lists catch to skip the entry.
 */
#include "qv_orbisk/scanner/stock_filter.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <sstream>

#include "kit/prop_exchange.h"
#include "lib_qv_protocol/query/expr_xml_converter.h"
#include "lib_qv_protocol/query/xml_expr_converter.h"

namespace {

// Whether a handle holds an expression. The expression builders overload "!"
// and "&&" for handles, so a handle is never tested with those.
bool Has(const qv::ExprPtr& expr) { return expr.get() != nullptr; }

// Saved composites nest; a file nesting deeper than this is refused.
constexpr int kMaxDepth = 64;

// The shortest text that reads back to the same double: six fixed decimals
// would save a small scale as 0, which the next load refuses, and round the
// bounds.
std::string NumberText(double value) {
  // NAN is the stored mark for an unset number. TextNumber looks for exactly this spelling, so it
  // is not left to to_chars.
  if (std::isnan(value)) return "NAN";
  // The shortest form of a double takes at most 24 characters, as in -2.2250738585072014e-308, so
  // 64 are ample.
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return error == std::errc() ? std::string(buffer, end) : std::string("NAN");
}

// Text that holds no number reads as 0, not as unset. For a scale, DoubleParameter then keeps the
// one it had.
double TextNumber(const std::string& text) {
  return text == "NAN" ? std::nan("") : std::atof(text.c_str());
}

// The expression of a saved "Formula"; empty text gives none.
qv::ExprPtr ReadFormula(kit::PropExchange& px) {
  std::string xml;
  px.Exchange("Formula", xml);
  if (xml.empty()) return {};
  try {
    qv::ExprPtr expr = qv::expr_from_xml(xml);
    if (!Has(expr)) throw FilterFormatError("a saved formula is empty");
    return expr;
  } catch (const FilterFormatError&) {
    // FilterFormatError is itself a std::exception, so without this handler the next one would
    // wrap its message a second time.
    throw;
  } catch (const std::exception& e) {
    throw FilterFormatError(std::string("a saved formula cannot be read: ") + e.what());
  }
}

// A missing expression is stored as empty text, which ReadFormula turns back into a missing
// expression.
void WriteFormula(kit::PropExchange& px, const qv::ExprPtr& expr) {
  std::string xml = Has(expr) ? qv::expr_to_xml(expr) : std::string();
  px.Exchange("Formula", xml);
}

// The four filter classes are known from the start.
struct Factory {
  // Held for every access to creators, so registering and looking up may happen on different
  // threads.
  std::mutex mutex;
  std::map<std::string, FilterCreator> creators{
      {CCompositeFilter::kTypeName, [] { return std::make_shared<CCompositeFilter>(); }},
      {CRangeFilter::kTypeName, [] { return std::make_shared<CRangeFilter>(); }},
      {CSelectionFilter::kTypeName, [] { return std::make_shared<CSelectionFilter>(); }},
      {CStringFilter::kTypeName, [] { return std::make_shared<CStringFilter>(); }},
  };
};

// The factory is built on first use, so register_serializable also works while static objects of
// other files are still being initialised.
Factory& TheFactory() {
  static Factory factory;
  return factory;
}

}  // namespace

// Registering a name again replaces its creator, including one of the four built in. The result is
// true either way.
bool register_serializable(const std::string& type_name, FilterCreator creator) {
  auto& factory = TheFactory();
  std::lock_guard lock(factory.mutex);
  factory.creators[type_name] = std::move(creator);
  return true;
}

FilterPtr create_serializable(const std::string& type_name) {
  auto& factory = TheFactory();
  FilterCreator creator;
  {
    // The creator is copied under the lock and called after its release, so it may use the factory
    // itself without locking the same mutex twice.
    std::lock_guard lock(factory.mutex);
    const auto found = factory.creators.find(type_name);
    if (found == factory.creators.end()) return {};
    creator = found->second;
  }
  return creator();
}

// Reading stops at the first character that does not fit, so 2.5abc gives 2.5. A number too large
// for a double, such as 1e999, sets the failure flag and gives 0.
void parse_double_into(double& value, const std::string& text) {
  std::istringstream in(text);
  double read = 0;
  in >> read;
  value = in.fail() ? 0 : read;
}

// --- base and parameter

void CFilterBase::DoPropExchange(kit::PropExchange& px) {
  px.Exchange("Name", name_);
  px.Exchange("Notes", notes_);
  px.Exchange("Description", description_);
  px.Exchange("Active", active_, 0);
  // IsActive accepts only 1. Without this step a stored 7 would count as inactive and yet be saved
  // again as 7.
  if (px.IsLoading()) active_ = active_ == 1 ? 1 : 0;
}

DoubleParameter::DoubleParameter(std::string name, double scale, int precisions, std::string posfix,
                                 std::string desc)
    : name_(std::move(name)),
      desc_(std::move(desc)),
      posfix_(std::move(posfix)),
      value_(std::nan("")),
      scale_(scale),
      precisions_(precisions) {}

// Scale and value travel as text, which can express NAN. The locals are filled from the members
// first, so storing writes them; only loading converts the locals back.
void DoubleParameter::DoPropExchange(kit::PropExchange& px) {
  px.Exchange("Name", name_);
  px.Exchange("Desc", desc_);
  std::string scale = NumberText(scale_);
  px.Exchange("Scale", scale, "NAN");
  px.Exchange("Precisions", precisions_, precisions_);
  std::string value = NumberText(value_);
  px.Exchange("CurValue", value, "NAN");
  px.Exchange("Posfix", posfix_);
  if (px.IsLoading()) {
    const double readScale = TextNumber(scale);
    // A scale of 0 or none would make every shown value infinite.
    if (std::isfinite(readScale) && readScale != 0) scale_ = readScale;
    value_ = TextNumber(value);
    precisions_ = std::clamp(precisions_, 0, 20);
  }
}

std::string DoubleParameter::GetValueText() const {
  if (!HasValue()) return {};
  // The largest double has 309 digits before the point; with a sign, the point and the 20 decimals
  // a load allows, that makes 331 characters.
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, "%.*f", precisions_, value_ / scale_);
  return buffer;
}

void DoubleParameter::SetValueText(const std::string& text) {
  double value = 0;
  parse_double_into(value, text);
  value_ = value * scale_;
}

bool DoubleParameter::HasValue() const { return !std::isnan(value_); }
void DoubleParameter::ClearValue() { value_ = std::nan(""); }

// --- composite

void CCompositeFilter::DoPropExchange(kit::PropExchange& px) { Exchange(px, 0); }

// The depth is 0 for the filter DoPropExchange was called on and grows by one with each composite
// inside it.
void CCompositeFilter::Exchange(kit::PropExchange& px, int depth) {
  if (depth > kMaxDepth) throw FilterFormatError("saved filters nest too deeply");
  CFilterBase::DoPropExchange(px);
  auto list = px.GetEnumerator("Filter");
  if (px.IsStoring()) {
    list.Begin(size());
    for (std::size_t i = 0; i < size(); ++i) {
      auto section = list.Item(i);
      std::string type = (*this)[i]->TypeName();
      section->Exchange("FilterType", type);
      (*this)[i]->DoPropExchange(*section);
    }
    return;
  }
  clear();
  const std::size_t count = list.Begin();
  for (std::size_t i = 0; i < count; ++i) {
    auto section = list.Item(i);
    if (!section) continue;
    std::string type;
    section->Exchange("FilterType", type);
    // A type name the factory does not know gives null, and that child is skipped.
    FilterPtr child = create_serializable(type);
    if (!child) continue;
    // A child that cannot be read is left out; its siblings still load.
    try {
      // Nested composites are entered through Exchange, because their DoPropExchange would start
      // the depth at 0 again and the limit would never be reached.
      if (auto* composite = dynamic_cast<CCompositeFilter*>(child.get()))
        composite->Exchange(*section, depth + 1);
      else
        child->DoPropExchange(*section);
    } catch (const FilterFormatError&) {
      if (depth + 1 > kMaxDepth) throw;
      continue;
    }
    push_back(std::move(child));
  }
}

// One active, valid child is enough. A nested composite must be active itself before its own
// children count.
bool CCompositeFilter::IsValid() const {
  for (const auto& child : *this)
    if (child && child->IsActive() && child->IsValid()) return true;
  return false;
}

qv::ExprPtr CCompositeFilter::CreateExpr() const {
  if (!IsValid()) return {};
  qv::ExprPtr built;
  for (const auto& child : *this) {
    if (!child || !child->IsActive()) continue;
    qv::ExprPtr expr = child->CreateExpr();
    if (!Has(expr)) continue;
    // The Term wrapper selects the overloaded operator that builds an expression. Children a, c
    // and d become (a && c) && d, and a lone child is returned unjoined.
    built = Has(built) ? qv::ExprPtr(qv::Term(built) && expr) : expr;
  }
  return built;
}

// Children are compared position by position, so the same conditions in another order do not
// match. Two empty composites do match.
bool CCompositeFilter::IsSameCondition(const CFilterBase& other) const {
  const auto* o = dynamic_cast<const CCompositeFilter*>(&other);
  if (!o || o->size() != size()) return false;
  for (std::size_t i = 0; i < size(); ++i)
    if (!(*this)[i] || !(*o)[i] || !(*this)[i]->IsSameCondition(*(*o)[i])) return false;
  return true;
}

// The copy constructor copies only the pointers. Until the loop replaces them, both composites
// share their children, and a bound changed in one would change in the other.
FilterPtr CCompositeFilter::Clone() const {
  auto copy = std::make_shared<CCompositeFilter>(*this);
  for (auto& child : *copy)
    if (child) child = child->Clone();
  return copy;
}

// --- range

CRangeFilter::CRangeFilter(std::string name, std::string description, qv::ExprPtr field,
                           double scale, int precisions, std::string posfix)
    : CFilterBase(std::move(name), std::move(description)),
      field_(std::move(field)),
      upper_("UpperBound", scale, precisions, posfix),
      lower_("LowerBound", scale, precisions, posfix) {}

// The formula comes last, so a load that throws has already changed the name and bounds. A
// composite discards such a child as a whole.
void CRangeFilter::DoPropExchange(kit::PropExchange& px) {
  CFilterBase::DoPropExchange(px);
  px.Exchange("InvertRange", invert_, 0);
  if (px.IsLoading()) invert_ = invert_ == 1 ? 1 : 0;
  lower_.DoPropExchange(*px.GetSection("MinVal"));
  upper_.DoPropExchange(*px.GetSection("MaxVal"));
  if (px.IsStoring())
    WriteFormula(px, field_);
  else
    field_ = ReadFormula(px);
}

// Equal bounds are valid and mean a single value; a lower bound above the upper one is not.
bool CRangeFilter::IsValid() const {
  if (lower_.HasValue() && upper_.HasValue()) return upper_.GetValue() >= lower_.GetValue();
  return lower_.HasValue() || upper_.HasValue();
}

// The text does not depend on IsValid: bounds 3 and 2 are still described, though CreateExpr gives
// no expression for them.
std::string CRangeFilter::GetFilterText() const {
  const bool invert = IsInvertRange();
  const std::string a = lower_.GetValueText() + " " + lower_.GetPosfix();
  const std::string b = upper_.GetValueText() + " " + upper_.GetPosfix();
  std::string text = GetName() + " : ";
  if (lower_.HasValue() && upper_.HasValue() && lower_.GetValue() == upper_.GetValue())
    return text + (invert ? " <> " : " = ") + a;
  if (lower_.HasValue()) text += (invert ? " <= " : " >= ") + a;
  if (upper_.HasValue()) {
    if (lower_.HasValue()) text += invert ? " or" : " and";
    text += (invert ? " >= " : " <= ") + b;
  }
  return text;
}

qv::ExprPtr CRangeFilter::CreateExpr() const {
  if (!IsValid() || !Has(field_)) return {};
  const bool invert = IsInvertRange();
  // Equal bounds need their own case: inverted, 5 and 5 would otherwise become "<= 5 or >= 5",
  // which lets every number through instead of excluding 5.
  if (lower_.HasValue() && upper_.HasValue() && lower_.GetValue() == upper_.GetValue()) {
    const auto lo = qv::make_double_expr(lower_.GetValue());
    return invert ? (field_ != lo) : (field_ == lo);
  }
  qv::ExprPtr low;
  qv::ExprPtr up;
  if (lower_.HasValue()) {
    const auto lo = qv::make_double_expr(lower_.GetValue());
    low = invert ? (field_ <= lo) : (field_ >= lo);
  }
  if (upper_.HasValue()) {
    const auto hi = qv::make_double_expr(upper_.GetValue());
    up = invert ? (field_ >= hi) : (field_ <= hi);
  }
  // Bounds 1 and 2 give ">= 1 and <= 2"; inverted they give "<= 1 or >= 2", so the bounds
  // themselves match both ways.
  if (Has(low) && Has(up)) return invert ? qv::Term(low) || up : qv::Term(low) && up;
  return Has(low) ? low : up;
}

// Bounds and inversion do not count, only the field expression. A range without one matches
// nothing, not even itself.
bool CRangeFilter::IsSameCondition(const CFilterBase& other) const {
  const auto* o = dynamic_cast<const CRangeFilter*>(&other);
  return o && Has(field_) && Has(o->field_) && qv::same_expr(field_, o->field_);
}

FilterPtr CRangeFilter::Clone() const { return std::make_shared<CRangeFilter>(*this); }

// --- selection

void CSelectionFilter::DoPropExchange(kit::PropExchange& px) {
  CFilterBase::DoPropExchange(px);
  px.Exchange("SelectIndex", select_index_, -1);
  auto list = px.GetEnumerator("Selection");
  if (px.IsStoring()) {
    list.Begin(selections_.size());
    for (std::size_t i = 0; i < selections_.size(); ++i) {
      auto section = list.Item(i);
      std::string description = selections_[i].description;
      section->Exchange("Description", description);
      WriteFormula(*section, selections_[i].expr);
    }
    return;
  }
  selections_.clear();
  const std::size_t count = list.Begin();
  for (std::size_t i = 0; i < count; ++i) {
    auto section = list.Item(i);
    if (!section) continue;
    SelectionItem item;
    section->Exchange("Description", item.description);
    try {
      item.expr = ReadFormula(*section);
    } catch (const FilterFormatError&) {
      continue;  // an item that cannot be read is left out
    }
    if (Has(item.expr)) selections_.push_back(std::move(item));
  }
  // This must follow the reading of the list, since IsValid measures the index against its size:
  // index 2 with two items becomes -1.
  if (!IsValid()) select_index_ = -1;
}

bool CSelectionFilter::IsValid() const {
  return !selections_.empty() && select_index_ >= 0 &&
         select_index_ < static_cast<int>(selections_.size());
}

std::string CSelectionFilter::GetFilterText() const {
  std::string text = GetName() + " : ";
  if (IsValid()) text += selections_[select_index_].description;
  return text;
}

// Whether the filter is active is not asked here; the composite that holds it decides that.
qv::ExprPtr CSelectionFilter::CreateExpr() const {
  return IsValid() ? selections_[select_index_].expr : qv::ExprPtr();
}

bool CSelectionFilter::IsSameCondition(const CFilterBase& other) const {
  const auto* o = dynamic_cast<const CSelectionFilter*>(&other);
  if (!o || o->selections_.size() != selections_.size()) return false;
  for (std::size_t i = 0; i < selections_.size(); ++i) {
    const auto& a = selections_[i].expr;
    const auto& b = o->selections_[i].expr;
    if (Has(a) && Has(b) && !qv::same_expr(a, b)) return false;
  }
  return true;
}

FilterPtr CSelectionFilter::Clone() const { return std::make_shared<CSelectionFilter>(*this); }

// Loading drops empty expressions as well, so each stored item has one.
void CSelectionFilter::AddSelection(qv::ExprPtr expr, std::string description) {
  if (Has(expr)) selections_.push_back({std::move(expr), std::move(description)});
}

std::string CSelectionFilter::GetSelectionText(int index) const {
  if (index < 0 || index >= GetSelectionCount()) return {};
  return selections_[index].description;
}

// The index is stored before the check because IsValid reads the member.
bool CSelectionFilter::SetSelectIndex(int index) {
  select_index_ = index;
  if (!IsValid()) select_index_ = -1;
  return IsValid();
}

// --- string

void CStringFilter::DoPropExchange(kit::PropExchange& px) {
  CFilterBase::DoPropExchange(px);
  px.Exchange("Field", field_, kNoField);
  px.Exchange("SearchStr", search_);
  // Field ids travel in one byte; anything else names no field.
  if (px.IsLoading() && (field_ < 0 || field_ > 255)) field_ = kNoField;
}

bool CStringFilter::IsValid() const { return field_ != kNoField && !search_.empty(); }

std::string CStringFilter::GetFilterText() const {
  std::string text = GetName() + " : ";
  if (IsValid()) text += "contains '" + search_ + "'";
  return text;
}

// The search text is put between wildcards: BANK becomes %BANK%, which finds it anywhere in the
// field.
qv::ExprPtr CStringFilter::CreateExpr() const {
  return qv::like(qv::make_field_expr(field_), qv::make_string_expr("%" + search_ + "%"));
}

// The search text is a value, not part of the condition, so only the field decides.
bool CStringFilter::IsSameCondition(const CFilterBase& other) const {
  const auto* o = dynamic_cast<const CStringFilter*>(&other);
  return o && o->field_ == field_;
}

FilterPtr CStringFilter::Clone() const { return std::make_shared<CStringFilter>(*this); }
