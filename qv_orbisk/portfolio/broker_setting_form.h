// What a broker's settings dialog does, without a window: the fields of the
// broker's kind in the order they are read, each shown as text (rates in
// percent, amounts and the name as stored), the name's lock, and OK: every
// text read in that order, and only when all of them are numbers are they
// written into the broker (rates divided by 100). A refused OK leaves the
// broker exactly as it was, so a later Cancel has nothing to undo.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

class CBrokerBase;

namespace qv2 {

class BrokerSettingForm {
 public:
  // The dialogs' controls.
  static constexpr int kCommissionRate = 2148;
  static constexpr int kMinCommission = 2141;
  static constexpr int kClearingFeeRate = 2146;
  static constexpr int kGstRate = 2144;
  static constexpr int kAccessFeeRate = 2128;
  static constexpr int kStampDutyRate = 3182;
  static constexpr int kMaxStampDuty = 2142;
  static constexpr int kMaxClearingFee = 2143;
  static constexpr int kName = 2150;
  static constexpr int kInfoButton = 1250;
  // The layouts of the three kinds.
  static constexpr int kSingaporeResource = 1284;
  static constexpr int kMalaysiaResource = 1317;
  static constexpr int kOverseasResource = 1336;

  static constexpr const char* kNotANumberText = "Please enter a number.";
  static constexpr const char* kNegativeText = "Please enter a number that is not negative.";
  static constexpr const char* kNoNameText = "Please enter a name for the broker.";

  enum class Kind { kPercent, kAmount, kName };
  struct Field {
    int control;
    Kind kind;
  };
  struct Refusal {
    int control;
    std::string message;
  };

  explicit BrokerSettingForm(CBrokerBase& broker);

  // 0 for a broker of no known kind (the form then has no fields).
  int Resource() const { return resource_; }
  // The super-tooltip text of the information button.
  int TooltipType() const { return tooltip_type_; }
  // The broker directory's bit that locks the name is set.
  bool NameLocked() const;
  // In the order OK reads them.
  std::vector<Field> Fields() const;

  // The text a field shows for the broker as it is; empty for a control the
  // kind lacks.
  std::string Text(int control) const;
  // The names of the user's other brokers: a new name may be none of them.
  void SetTakenNames(std::vector<std::string> names) { taken_names_ = std::move(names); }

  // Reads every field's text through `text_of` in order. The first text
  // that is no number (or a negative one), a blank name or a changed name
  // another broker has (ignoring case and the blanks around it) is refused
  // and nothing is written; otherwise the broker takes them all, the name
  // without the blanks around it.
  std::optional<Refusal> Apply(const std::function<std::string(int control)>& text_of);

 private:
  struct Slot {
    Field field;
    double* value;  // the broker's member; null for the name
  };
  const Slot* Find(int control) const;

  CBrokerBase& broker_;
  int resource_ = 0;
  int tooltip_type_ = 3;
  int lock_bit_ = 0;
  std::vector<Slot> slots_;
  std::vector<std::string> taken_names_;
};

}  // namespace qv2
