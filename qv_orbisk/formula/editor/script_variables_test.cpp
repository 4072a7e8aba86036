// The variables grid's rules: rows added, deleted and moved, a type or
// option list filling its row, entries that are no number refused, and the
// rows turned into parameters and back.

#include "qv_orbisk/formula/editor/script_variables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace formula_editor;

namespace {

// A row as "name|default|min|max|type|options|description".
std::string Line(const VariableRow& row) {
  // Six bars part the seven cells, so empty ones stay visible: a line that ends in "integer||" has
  // neither options nor a description.
  std::string line;
  for (std::size_t i = 0; i < row.size(); ++i) line += (i ? "|" : "") + row[i];
  return line;
}

std::vector<std::string> Lines(const ScriptVariablesModel& model) {
  std::vector<std::string> lines;
  for (const VariableRow& row : model.Rows()) lines.push_back(Line(row));
  return lines;
}

TEST(ScriptVariablesTest, AddedRowsAreNumberedByTheRowCountAndMovesStopAtTheEnds) {
  ScriptVariablesModel model;
  for (int i = 0; i < 3; ++i) model.Add();
  // Each number is the row count before the call plus one, so three calls on an empty model give
  // In1 to In3.
  EXPECT_EQ(Lines(model),
            (std::vector<std::string>{"In1|10|0|10000|integer||", "In2|10|0|10000|integer||",
                                      "In3|10|0|10000|integer||"}));
  // Takes In2 out. Two rows are left, so index 2 is now past the end and the second call must
  // change nothing.
  EXPECT_TRUE(model.Delete(1));
  EXPECT_FALSE(model.Delete(2));
  model.Add();
  // The new row is named after the count again: In3 twice.
  EXPECT_EQ(model.Rows()[1][kVarName], "In3");
  EXPECT_EQ(model.Rows()[2][kVarName], "In3");

  // A name of its own lets the row be followed, as the two others are both called In3.
  model.Edit(0, kVarName, "First");
  // Already at the top: the answer is the row itself, and it has not moved.
  EXPECT_EQ(model.Move(0, true), 0);
  EXPECT_EQ(model.Rows()[0][kVarName], "First");
  // Row 0 changes places with row 1, and the returned index is where it now stands.
  EXPECT_EQ(model.Move(0, false), 1);
  EXPECT_EQ(model.Rows()[1][kVarName], "First");
  EXPECT_EQ(model.Move(2, false), 2);
  // No row is selected, so there is none to report; this differs from the ends, which return the
  // row.
  EXPECT_EQ(model.Move(-1, true), -1);
}

TEST(ScriptVariablesTest, TheTypeAndTheOptionsFillTheRowByTheirRules) {
  ScriptVariablesModel model;
  // A new row is an integer, so it has no choices and its options are shut until the type changes.
  model.Add();
  EXPECT_TRUE(model.CellChoices(0, kVarDefault).empty());
  EXPECT_FALSE(model.IsEditable(0, kVarOptions));

  ASSERT_TRUE(model.Edit(0, kVarType, kVarTypeEnum).changed);
  // The 10 and 10000 of the integer are gone: the enum rule sets default, limits and options
  // together.
  EXPECT_EQ(Line(model.Rows()[0]), "In1|Open|0|0|enum|" + std::string(kPriceFieldOptions) + "|");
  EXPECT_FALSE(model.IsEditable(0, kVarMin));
  EXPECT_FALSE(model.IsEditable(0, kVarMax));
  EXPECT_TRUE(model.IsEditable(0, kVarOptions));
  EXPECT_EQ(model.CellChoices(0, kVarDefault),
            (std::vector<std::string>{"Open", "High", "Low", "Close", "Median", "Typical",
                                      "Weighted Close"}));
  // Min. and Max. of an enum stay shut.
  EXPECT_FALSE(model.Edit(0, kVarMin, "5").changed);

  // "Open" is no period, so the new list must bring a default of its own.
  ASSERT_TRUE(model.Edit(0, kVarOptions, kPeriodOptions).changed);
  EXPECT_EQ(model.Rows()[0][kVarDefault], "Minute");
  EXPECT_EQ(model.CellChoices(0, kVarDefault),
            (std::vector<std::string>{"Minute", "Hour", "Day", "Week", "Month"}));
  // The collected options are split from the cell's text, while the choices come from the fixed
  // lists; here both must agree.
  EXPECT_EQ(model.Variables()[0].options, model.CellChoices(0, kVarDefault));
  // Moves the default off the value the rule set, so that the next type change has a user's choice
  // to replace.
  ASSERT_TRUE(model.Edit(0, kVarDefault, "Week").changed);

  ASSERT_TRUE(model.Edit(0, kVarType, kVarTypeInteger).changed);
  // Back to an integer: "Week" and the option list are gone, and the limits are those of an added
  // row.
  EXPECT_EQ(Line(model.Rows()[0]), "In1|10|0|10000|integer||");
  EXPECT_TRUE(model.CellChoices(0, kVarDefault).empty());

  ASSERT_TRUE(model.Edit(0, kVarType, kVarTypeString).changed);
  // A string starts with an empty default, and its limits are the text "0" that CollectVariables
  // also gives it.
  EXPECT_EQ(Line(model.Rows()[0]), "In1||0|0|string||");
  // The same text again is no change.
  EXPECT_FALSE(model.Edit(0, kVarType, kVarTypeString).changed);
}

TEST(ScriptVariablesTest, AValueThatIsNoNumberIsRefusedNamingTheVariableAndTheRowKeepsItsValue) {
  struct Case {
    const char* type;
    int cell;
    const char* text;
    const char* message;  // empty: taken
  };
  // Each text fails or passes for a reason of its own: "12ab" and "1.5" are read only in part,
  // 99999999999 does not fit an int, 1e400 does not fit a double, and "inf" and "0x10" use letters
  // the number test does not let through. The string row takes "abc" because its values are not
  // checked.
  const Case cases[] = {
      {kVarTypeInteger, kVarDefault, "12ab", "The default of \"In1\" must be a whole number."},
      {kVarTypeInteger, kVarDefault, "abc", "The default of \"In1\" must be a whole number."},
      {kVarTypeInteger, kVarMin, "", "The minimum of \"In1\" must be a whole number."},
      {kVarTypeInteger, kVarMax, "1.5", "The maximum of \"In1\" must be a whole number."},
      {kVarTypeInteger, kVarMax, "99999999999", "The maximum of \"In1\" must be a whole number."},
      {kVarTypeInteger, kVarDefault, " -7 ", ""},
      {kVarTypeDouble, kVarDefault, "1.5e2", ""},
      {kVarTypeDouble, kVarMin, "abc", "The minimum of \"In1\" must be a number."},
      {kVarTypeDouble, kVarMax, "inf", "The maximum of \"In1\" must be a number."},
      {kVarTypeDouble, kVarMax, "1e400", "The maximum of \"In1\" must be a number."},
      {kVarTypeDouble, kVarDefault, "0x10", "The default of \"In1\" must be a number."},
      {kVarTypeString, kVarDefault, "abc", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.text);
    ScriptVariablesModel model;
    // Names the variable In1, which the expected messages quote.
    model.Add();
    // For the integer cases this equals the cell and changes nothing; for the others it fills the
    // row anew.
    model.Edit(0, kVarType, c.type);
    // A copy taken after the type is set, so a difference later can come only from the entry under
    // test.
    const VariableRow before = model.Rows()[0];
    const ScriptVariablesModel::EditResult result = model.Edit(0, c.cell, c.text);
    EXPECT_EQ(result.message, c.message);
    // Tests the first character: an empty message means that the entry is taken.
    if (*c.message) {
      EXPECT_FALSE(result.changed);
      EXPECT_EQ(Line(model.Rows()[0]), Line(before));
    } else {
      // The cell holds the text as typed, so " -7 " keeps its blanks.
      EXPECT_EQ(model.Rows()[0][static_cast<std::size_t>(c.cell)], c.text);
    }
  }

  ScriptVariablesModel model;
  model.Add();
  model.Edit(0, kVarType, kVarTypeDouble);
  model.Edit(0, kVarDefault, "1.5e2");
  // The cell still reads "1.5e2"; the number is made on collecting. std::get throws if the value
  // is not a double, so the type is checked as well.
  EXPECT_EQ(std::get<double>(model.Variables()[0].defaultValue), 150.0);
}

TEST(ScriptVariablesTest, RowsBecomeParametersAndParametersRows) {
  // Rows as a stored script might hold them, values that were never typed
  // into the grid included: an integer reads from the start of its text.
  const VariableRows rows{
      {"N", "12ab", " 3", "abc", "integer", "", "periods"},
      {"F", "1.5e2", "x", "2.25", "double", "", ""},
      {"S", "hello", "", "", "string", "", ""},
      {"E", "Hour", "", "", "enum", ",Minute,,Hour,", ""},
      {"U", "1", "2", "3", "other", "", ""},
  };
  // None of these texts passes through Edit, so this covers the lenient reading alone.
  const FormulaParams params = CollectVariables(rows);
  ASSERT_EQ(params.size(), 5U);
  EXPECT_EQ(params[0].type, FormulaParam::kInteger);
  // "12ab" is read up to the first letter and gives 12, " 3" gives 3, and "abc" has no digits to
  // start with and gives 0.
  EXPECT_EQ(params[0].defaultValue, FormulaValue(12));
  EXPECT_EQ(params[0].minimum, FormulaValue(3));
  EXPECT_EQ(params[0].maximum, FormulaValue(0));
  EXPECT_EQ(params[0].description, "periods");
  EXPECT_EQ(params[1].type, FormulaParam::kDouble);
  EXPECT_EQ(params[1].defaultValue, FormulaValue(150.0));
  // "x" cannot be read, and the result is a double zero, not the integer zero of the row before.
  EXPECT_EQ(params[1].minimum, FormulaValue(0.0));
  EXPECT_EQ(params[2].type, FormulaParam::kText);
  EXPECT_EQ(params[2].defaultValue, FormulaValue(std::string("hello")));
  // The empty cells of a string row are not carried over; the limits become the text "0".
  EXPECT_EQ(params[2].maximum, FormulaValue(std::string("0")));
  EXPECT_EQ(params[3].type, FormulaParam::kText);
  // The commas at the ends and the doubled one leave no empty options behind.
  EXPECT_EQ(params[3].options, (std::vector<std::string>{"Minute", "Hour"}));
  EXPECT_EQ(params[4].type, FormulaParam::kText);
  // An unknown type leaves the cells unread: the row says 1, the parameter keeps its initial 0.
  EXPECT_EQ(params[4].defaultValue, FormulaValue(0));

  // Back: the integer and double texts, and an option list with type 0 shown
  // as "enum" and collected as text.
  FormulaParam withOptions("P", FormulaParam::kInteger);
  // A text default under an integer type code: LoadRows must show "Close" and not a number made
  // from it.
  withOptions.defaultValue = std::string("Close");
  withOptions.options = {"Open", "Close"};
  const VariableRows loaded = LoadRows({params[0], params[1], params[2], withOptions});
  // Loaded from the numbers and not from the first texts, so "12ab" comes back as 12 and "abc" as
  // 0.
  EXPECT_EQ(Line(loaded[0]), "N|12|3|0|integer||periods");
  EXPECT_EQ(Line(loaded[1]), "F|150.000|0.000|2.250|double||");
  // The minimum and maximum were empty in the first rows and are now "0", because collecting set
  // them.
  EXPECT_EQ(Line(loaded[2]), "S|hello|0|0|string||");
  EXPECT_EQ(Line(loaded[3]), "P|Close|0|0|enum|Open,Close|");
  // Copied out of a temporary list; a reference to the element would be left without its object.
  const FormulaParam again = CollectVariables(loaded)[3];
  // The integer code does not survive the round trip: an enum row is collected as text, while
  // default and options stay the same.
  EXPECT_EQ(again.type, FormulaParam::kText);
  EXPECT_EQ(again.defaultValue, FormulaValue(std::string("Close")));
  EXPECT_EQ(again.options, withOptions.options);
}

}  // namespace
