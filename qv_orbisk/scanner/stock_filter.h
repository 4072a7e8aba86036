#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "lib_qv_protocol/query/expr.h"

namespace kit {
class PropExchange;
}

class CFilterBase;
using FilterPtr = std::shared_ptr<CFilterBase>;

// A saved filter that cannot be read (an expression that is not one).
class FilterFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One condition of the filter scanner (or a composite of them): it describes
// itself, says whether it is complete, copies and saves itself and becomes a
// query expression.
class CFilterBase {
 public:
  CFilterBase(std::string name, std::string description)
      : name_(std::move(name)), description_(std::move(description)) {}
  virtual ~CFilterBase() = default;

  // Loads or stores the filter in the section (a load may throw FilterFormatError).
  virtual void DoPropExchange(kit::PropExchange& px);
  virtual bool IsValid() const { return false; }
  virtual std::string GetFilterText() const { return name_; }
  // Empty when the filter states no condition.
  virtual qv::ExprPtr CreateExpr() const = 0;
  // The same condition, whatever its values.
  virtual bool IsSameCondition(const CFilterBase& other) const = 0;
  virtual FilterPtr Clone() const = 0;
  // The name the factory knows the class by.
  virtual const char* TypeName() const = 0;

  const std::string& GetName() const { return name_; }
  const std::string& GetDescription() const { return description_; }
  const std::string& GetNotes() const { return notes_; }
  void SetName(std::string name) { name_ = std::move(name); }
  void SetDescription(std::string text) { description_ = std::move(text); }
  void SetNotes(std::string notes) { notes_ = std::move(notes); }
  bool IsActive() const { return active_ == 1; }
  void SetActive(bool active) { active_ = active ? 1 : 0; }

 protected:
  CFilterBase(const CFilterBase&) = default;

 private:
  std::string notes_;
  std::string name_;
  std::string description_;
  int active_ = 0;
};

// A numeric bound: stored in the field's unit, shown divided by the scale.
class DoubleParameter {
 public:
  DoubleParameter(std::string name, double scale, int precisions, std::string posfix,
                  std::string desc = {});

  void DoPropExchange(kit::PropExchange& px);
  std::string GetValueText() const;  // empty while unset
  void SetValueText(const std::string& text);

  bool HasValue() const;
  double GetValue() const { return value_; }
  void SetValue(double value) { value_ = value; }
  void ClearValue();
  const std::string& GetPosfix() const { return posfix_; }
  const std::string& GetName() const { return name_; }
  // The decimals the value text shows.
  int GetPrecision() const { return precisions_; }

 private:
  std::string name_;
  std::string desc_;
  std::string posfix_;
  double value_;
  double scale_;
  int precisions_;
};

// The children of a composite are its own sequence.
class CCompositeFilter : public CFilterBase, public std::deque<FilterPtr> {
 public:
  static constexpr const char* kTypeName = "class CCompositeFilter";
  explicit CCompositeFilter(std::string name = {}, std::string description = {})
      : CFilterBase(std::move(name), std::move(description)) {}

  void DoPropExchange(kit::PropExchange& px) override;
  bool IsValid() const override;
  qv::ExprPtr CreateExpr() const override;
  bool IsSameCondition(const CFilterBase& other) const override;
  FilterPtr Clone() const override;
  const char* TypeName() const override { return kTypeName; }

 private:
  void Exchange(kit::PropExchange& px, int depth);
};

class CRangeFilter : public CFilterBase {
 public:
  static constexpr const char* kTypeName = "class CRangeFilter";
  CRangeFilter(std::string name = {}, std::string description = {}, qv::ExprPtr field = {},
               double scale = 1.0, int precisions = 3, std::string posfix = {});

  void DoPropExchange(kit::PropExchange& px) override;
  bool IsValid() const override;
  std::string GetFilterText() const override;
  qv::ExprPtr CreateExpr() const override;
  bool IsSameCondition(const CFilterBase& other) const override;
  FilterPtr Clone() const override;
  const char* TypeName() const override { return kTypeName; }

  DoubleParameter& GetLowerBound() { return lower_; }
  DoubleParameter& GetUpperBound() { return upper_; }
  const DoubleParameter& GetLowerBound() const { return lower_; }
  const DoubleParameter& GetUpperBound() const { return upper_; }
  const qv::ExprPtr& GetFieldExpr() const { return field_; }
  bool IsInvertRange() const { return invert_ == 1; }
  void SetInvertRange(bool invert) { invert_ = invert ? 1 : 0; }

 private:
  qv::ExprPtr field_;
  DoubleParameter upper_;
  DoubleParameter lower_;
  int invert_ = 0;
};

class CSelectionFilter : public CFilterBase {
 public:
  static constexpr const char* kTypeName = "class CSelectionFilter";
  struct SelectionItem {
    qv::ExprPtr expr;
    std::string description;
  };

  explicit CSelectionFilter(std::string name = {}, std::string description = {})
      : CFilterBase(std::move(name), std::move(description)) {}

  void DoPropExchange(kit::PropExchange& px) override;
  bool IsValid() const override;
  std::string GetFilterText() const override;
  qv::ExprPtr CreateExpr() const override;
  bool IsSameCondition(const CFilterBase& other) const override;
  FilterPtr Clone() const override;
  const char* TypeName() const override { return kTypeName; }

  void AddSelection(qv::ExprPtr expr, std::string description);
  int GetSelectionCount() const { return static_cast<int>(selections_.size()); }
  std::string GetSelectionText(int index) const;
  int GetSelectIndex() const { return select_index_; }
  // Keeps the index when it makes the filter valid, else -1; returns IsValid.
  bool SetSelectIndex(int index);

 private:
  std::vector<SelectionItem> selections_;
  int select_index_ = -1;
};

class CStringFilter : public CFilterBase {
 public:
  static constexpr const char* kTypeName = "class CStringFilter";
  static constexpr int kNoField = 255;
  explicit CStringFilter(std::string name = {}, std::string description = {}, int field = kNoField)
      : CFilterBase(std::move(name), std::move(description)), field_(field) {}

  void DoPropExchange(kit::PropExchange& px) override;
  bool IsValid() const override;
  std::string GetFilterText() const override;
  qv::ExprPtr CreateExpr() const override;
  bool IsSameCondition(const CFilterBase& other) const override;
  FilterPtr Clone() const override;
  const char* TypeName() const override { return kTypeName; }

  int GetField() const { return field_; }
  const std::string& GetSearchStr() const { return search_; }
  void SetSearchStr(std::string text) { search_ = std::move(text); }

 private:
  int field_;
  std::string search_;
};

// The filter factory: a new default filter of the class a saved type name
// names, or null for a name nobody registered.
using FilterCreator = std::function<FilterPtr()>;
bool register_serializable(const std::string& type_name, FilterCreator creator);
FilterPtr create_serializable(const std::string& type_name);

// The leading number of a text (blanks skipped), 0 when there is none.
void parse_double_into(double& value, const std::string& text);
