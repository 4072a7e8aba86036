/*
 * Checks ScreenerResults in three steps of use: column titles for attribute names, rows built from
 * answers, and live quotes applied to those rows. The fixture gives each test its own empty
 * results_ and a configuration of three criteria; Answer and Reply build the input without a
 * service. The quote cases share one results_ and run in order, so the texts a case expects
 * include what earlier cases left, and moving or removing one can change what the later ones must
 * expect.
 */
#include "qv_orbisk/scanner/screener_results.h"

#include <cmath>

#include <gtest/gtest.h>

#include "lib_qv_protocol/source/data_source.h"
#include "qv_orbisk/scanner/screener_config.h"

namespace {

// attribute_names keeps the order given, which decides the column order, while values are reached
// by name.
ScreenResultRow Answer(std::string code, std::vector<std::pair<std::string, std::string>> values) {
  ScreenResultRow row;
  row.counter = std::move(code);
  for (auto& [name, value] : values) {
    row.attribute_names.push_back(name);
    row.values[name] = value;
  }
  return row;
}

CriterionDefinition Def(std::string key, std::string display, std::string tmpl,
                        std::string value = {}) {
  CriterionDefinition d;
  d.key = std::move(key);
  d.title = d.key;
  d.display_name = std::move(display);
  d.form_tmpl = std::move(tmpl);
  d.form_val = std::move(value);
  return d;
}

class ScreenerResultsTest : public ::testing::Test {
 protected:
  // One definition for each way a display name becomes a title: as it stands, with "[%]" because
  // the template contains "perc", and with form_val appended for "Current Price".
  ScreenerResultsTest() {
    config_.SetDefinitions({Def("faPE", "P/E", "tmpl_value_range"),
                            Def("taGain", "Gain", "tmpl_perc_for_now"),
                            Def("quotePrice", "Current Price", "tmpl_price", "50-day MA")});
  }
  // Knows a single code; for others the empty name makes RowName fall back on the code without its
  // suffix.
  ScreenerResults::NameLookup names_ = [](const std::string& code) {
    return code == "D05.SI" ? std::string("DBS") : std::string();
  };
  ScreenerConfig config_;
  ScreenerResults results_;
};

TEST_F(ScreenerResultsTest, AttributeTitlesTable) {
  struct Case {
    const char* name;
    const char* title;
  };
  // The names from xDiff_5_20_y to plain are not defined in config_, so their titles are built
  // from the name itself.
  for (const auto& c : {
           Case{"faPE", "P/E"},
           Case{"taGain", "Gain [%]"},
           Case{"quotePrice", "Current Price vs 50-day MA"},
           Case{"xDiff_5_20_y", "xDiff(20,5,y)"},
           Case{"xSignal__5___20_y_z",
                "xSignal(20,5,y)"},  // runs of '_' are one; a fifth part goes
           Case{"abc_1_2", "abc(1,2)"},
           Case{"xDiff_5_20", "xDiff(5,20)"},  // fewer than four parts keep their order
           Case{"xSignal", "xSignal"},
           Case{"plain", "plain"},
           Case{"groupStockStatus", ""},
           Case{"groupStockStatusShariah", ""},
           Case{"quoteLastDonePrice", ""},
       })
    EXPECT_EQ(ScreenerResults::AttributeTitle(c.name, config_), c.title) << c.name;
}

TEST_F(ScreenerResultsTest, RowsFollowTheAnswerWithTheMostAttributes) {
  std::vector<std::pair<std::string, std::string>> many;
  // a0 to a22, three more than kAttributeColumns, so a20 to a22 have to be dropped.
  for (int i = 0; i < 23; ++i) many.emplace_back("a" + std::to_string(i), std::to_string(i));
  // The second row has the most names and so sets the columns: faPE, groupStockStatus, taGain. The
  // third lists taGain first, yet its 3 belongs under faPE at position 0 and its 7 at position 2.
  const std::vector<ScreenResultRow> answer = {
      Answer("D05.SI", {{"faPE", "12"}}),
      Answer("ZZZ.SI", {{"faPE", "9"}, {"groupStockStatus", "S"}, {"taGain", "5"}}),
      Answer("NODOT", {{"taGain", "7"}, {"faPE", "3"}}),
  };
  EXPECT_EQ(results_.Append(answer, config_, names_), 0u);
  const auto& rows = results_.Rows();
  ASSERT_EQ(rows.size(), 3u);
  const auto& cols = results_.Columns();
  EXPECT_EQ(cols[0].title, "P/E");
  EXPECT_FALSE(cols[1].shown);  // the status column stays hidden; the next keeps position 2
  EXPECT_EQ(cols[2].title, "Gain [%]");
  EXPECT_FALSE(cols[3].shown);
  struct Want {
    std::int64_t number;
    const char* name;
    std::array<const char*, 3> attributes;
  };
  // The S of the hidden status column is still stored, at position 1.
  const Want want[] = {
      {1, "DBS", {"12", "", ""}}, {2, "ZZZ", {"9", "S", "5"}}, {3, "NODOT", {"3", "", "7"}}};
  for (std::size_t r = 0; r < 3; ++r) {
    EXPECT_EQ(rows[r].number, want[r].number);
    EXPECT_EQ(rows[r].name, want[r].name);
    for (int a = 0; a < 3; ++a) EXPECT_EQ(rows[r].attributes[a], want[r].attributes[a]) << r;
  }
  // A second answer without a reset goes on numbering and renames the columns;
  // past twenty attributes there is neither column nor value.
  EXPECT_EQ(results_.Append({Answer("A.SI", many)}, config_, names_), 3u);
  EXPECT_EQ(results_.Rows()[3].number, 4);
  EXPECT_EQ(results_.Columns()[19].title, "a19");
  EXPECT_EQ(results_.Rows()[3].attributes[19], "19");
  results_.Reset();
  EXPECT_TRUE(results_.Empty());
  EXPECT_FALSE(results_.Columns()[0].shown);
}

// Each inner list becomes one record with its fields in the order given; the code has to stand
// before the volume, or the board size is not looked up.
qv::Records Reply(std::vector<std::vector<std::pair<int, qv::FieldValue>>> records) {
  qv::Records reply;
  for (auto& fields : records) {
    qv::Records::Record record;
    for (auto& [id, value] : fields) record.fields.emplace_back(qv::FieldID(id), value);
    reply.items.push_back(std::move(record));
  }
  return reply;
}

TEST_F(ScreenerResultsTest, QuoteRepliesTable) {
  results_.Append({Answer("D05.SI", {}), Answer("NOLOT.SI", {}), Answer("D05.SI", {})}, config_,
                  names_);
  const BoardSizeLookup boards = [](const std::string& code) {
    return code == "D05.SI" ? 100 : code == "NOLOT.SI" ? 0 : -5;
  };
  using R = ScreenerResults;
  struct Case {
    const char* name;
    qv::Records reply;
    int row;  // -1: no row changes
    std::uint32_t cells;
    const char* rem;
    const char* price;
    const char* vol;
  };
  // In the first case 1500 units at board size 100 show as 15. In the last the volume goes from
  // NaN to NaN, which counts as no change, so the row is found but cells is 0.
  const Case cases[] = {
      {"every field", Reply({{{30, "D05.SI"}, {33, " X "}, {41, 1.5}, {81, 1500LL}}}), 0,
       1u << R::kRem | 1u << R::kLastDone | 1u << R::kVol, "X", "1.500", "15"},
      {"status NULL keeps the cell; nothing else differs",
       Reply({{{30, "D05.SI"}, {33, "NULL"}, {41, 1.5}}}), 0, 0, "X", "1.500", "15"},
      {"later records overwrite", Reply({{{30, "D05.SI"}, {41, 1.0}}, {{41, 2.25}}}), 0,
       1u << R::kLastDone, "X", "2.250", "15"},
      {"no code changes no row", Reply({{{33, "Y"}, {41, 9.0}}}), -1, 0, "X", "2.250", "15"},
      {"an unknown code", Reply({{{30, "ELSE.SI"}, {41, 9.0}}}), -1, 0, "X", "2.250", "15"},
      {"a value of the wrong type is skipped", Reply({{{30, "D05.SI"}, {41, "abc"}, {81, 2e30}}}),
       0, 1u << R::kLastDone, "X", "0.000", "15"},
      {"board size 0 shows no volume", Reply({{{30, "NOLOT.SI"}, {81, 1500LL}}}), 1, 0, "", "",
       "-"},
  };
  for (const auto& c : cases) {
    const auto change = results_.Apply(read_screener_quote(c.reply, boards));
    if (c.row < 0) {
      EXPECT_FALSE(change) << c.name;
    } else {
      // Fatal on failure, because change is dereferenced right after.
      ASSERT_TRUE(change) << c.name;
      EXPECT_EQ(change->row, static_cast<std::size_t>(c.row)) << c.name;
      EXPECT_EQ(change->cells, c.cells) << c.name;
    }
    // Without a matching row, row 0 is checked to show that the dropped quote left it untouched.
    const auto& row = results_.Rows()[c.row < 0 ? 0 : c.row];
    EXPECT_EQ(R::CellText(row, R::kRem), c.rem) << c.name;
    EXPECT_EQ(R::CellText(row, R::kLastDone), c.price) << c.name;
    EXPECT_EQ(R::CellText(row, R::kVol), c.vol) << c.name;
  }
  // The second row of a code is never the one a quote finds.
  EXPECT_EQ(R::CellText(results_.Rows()[2], R::kLastDone), "");
  // A negative board size gives no volume either.
  EXPECT_TRUE(
      std::isnan(*read_screener_quote(Reply({{{30, "NEG.SI"}, {81, 10LL}}}), boards).volume));
}

}  // namespace
