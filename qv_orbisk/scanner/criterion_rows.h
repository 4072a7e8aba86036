#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "qv_orbisk/scanner/screener_types.h"

class ScreenerConfig;

// The texts a criterion's rows are read into; the criterion XML is written
// from them. Kept apart from any window so that both can be tested alone.
struct CriterionWorkingTexts {
  std::string value1;
  std::string sellValue;
  std::string value2;
  std::string lastValue2;  // the "To" value kept across Range switches
  std::string years;
  std::string comparison;
  std::string maType1;
  std::string maType2;
  std::string param1;
  std::string param2;
  std::string param3;
  std::string param4;
  bool between = false;
  std::vector<std::string> scriptParams;
};

// One value row of a criterion; its id says what it holds.
struct CriterionRow {
  enum Id : int {
    kRange = 1000,
    kValue = 1001,
    kSecondValue = 1002,
    kParam1 = 1003,
    kParam4 = 1006,
    kBuy = 1007,
    kSell = 1008,
    kTo = 1009,
    kYears = 1010,
    kLowWithin = 1011,
    kLowMoreThan = 1012,
    kHighWithin = 1013,
    kHighLessThan = 1014,
    kMaType1 = 1015,
    kMaType2 = 1016,
    kHighRange = 1017,
    kLowRange = 1018,
    kYesNo = 1019,
    kSgxCategory = 1020,
    kBursaCategory = 1021,
    kScriptParam = 1022,
  };

  // How a row is shown and edited.
  enum class Kind {
    kText,         // typed text
    kChoice,       // one of `choices`
    kCaptionLine,  // a line of text only, never a value
    kGroup,        // a nested group of `children`
    kSpin,         // a whole number between `minimum` and `maximum`
    kDecimal,      // a decimal number
    kList,         // one of `choices` without data (an indicator's options)
  };

  int id = 0;
  std::string caption;
  std::string value;
  bool shown = true;
  bool decimal = false;                              // a number row (also integer spins)
  std::vector<std::pair<std::string, int>> choices;  // choice text -> data number
  std::vector<CriterionRow> children;
  Kind kind = Kind::kText;
  double minimum = 0;  // the spin's limits and step
  double maximum = 0;
  double step = 1;
};

// Shows an input problem to the user (a box captioned "Error").
using CriterionMessage = std::function<void(const std::string& text)>;

// Checks that the text is one number: an optional leading "-", digits and at
// most one "."; then, when asked, that it is whole and not negative. An empty
// text passes. A failure is shown and empties the text.
bool check_number_input(std::string& text, bool whole_number, bool positive,
                        const CriterionMessage& message);

// Reads a criterion's rows into its working texts and its template criterion.
class CriterionReader {
 public:
  CriterionReader(CriterionWorkingTexts& texts, CriterionMessage message,
                  const ScreenerConfig* config = nullptr)
      : texts_(texts), message_(std::move(message)), config_(config) {}

  // The validation kinds ("positiveInteger", "integer", "positiveFloat",
  // "float") in order; true at once for none.
  bool CheckValueKinds(const std::vector<std::string>& kinds, std::string& text) const;

  // Walks the rows depth first, applying each row's rule. `changed` is the
  // row the user edited (or null). The script parameters are read afresh.
  void ReadItems(const CriterionRow* changed, std::vector<CriterionRow>& rows,
                 const std::vector<std::string>& kinds, TemplateCriterion& values);

  // Set when a rule showed or hid rows (the grid must lay itself out again).
  bool resize_requested() const { return resize_requested_; }

 private:
  void ReadRow(const CriterionRow* changed, CriterionRow& row, std::vector<CriterionRow>& category,
               const std::vector<std::string>& kinds, TemplateCriterion& values);
  void Show(std::vector<CriterionRow>& category, int id, bool shown);

  CriterionWorkingTexts& texts_;
  CriterionMessage message_;
  const ScreenerConfig* config_;
  bool resize_requested_ = false;
};

// The plain text-to-number reading: the leading number, 0 when there is none.
double criterion_text_to_double(const std::string& text);
