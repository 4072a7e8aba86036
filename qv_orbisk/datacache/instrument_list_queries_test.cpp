/*
 * Compares each named list with a complete statement document and then checks the names and keys
 * that must not produce a statement. The table drives the first test: the kind in a row selects
 * the builder through list_query, and the market and the translated text are compared with the
 * row. The later tests look at near misses of the names, at the scanner query as its key is filled
 * step by step, and at the monitor group that sits above the builders. The expected documents
 * contain a row limit of 40 for the top lists, so they also depend on the limit that
 * UserPrivileges reports.
 */
#include "qv_orbisk/datacache/instrument_list_queries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib_qv_protocol/query/query_translator.h"
#include "qv_orbisk/datacache/instrument_query_group.h"

namespace data_module {
namespace {

// One expected result. The rows hold only numbers and text literals, so nothing is built before
// the test runs, and a failing builder affects the row being checked instead of the table.
struct Golden {
  // Chooses the builder in list_query: in the table 0 stands for the index groups, 1 for the
  // corporate actions, 2 for the fundamental screens and 3 for the built-in market lists. The
  // number matters because the same name means different things to different builders: a "_REM_"
  // name is unknown to the market lists, for instance.
  int kind;
  // Passed on as it is, including the suffix that sets the market. The market lists are covered
  // with three suffixes: MY for the top lists, MD for the digit list and the fixed lists, and HK
  // for the initial letters. The suffix does not change the conditions of these lists; only the
  // index groups choose their condition by market.
  const char* name;
  // The numeric value of the market, compared after a cast. The rows use 0 for SI, 1 for MY, 2 for
  // HK, 3 for WLD and 5 for MD; 2046 belongs to the S&P 500 row, which goes to all markets. It
  // needs a column of its own because the document does not contain the market.
  int market;
  // The whole document, compared character by character. It therefore also fixes the nesting of
  // the conditions: in "_TOP_G_SHARIAH.MY" the close and price checks are innermost, followed by
  // the type, the volume and, outermost, the mark in the short name. Rewriting a condition into an
  // equivalent one with other brackets makes the comparison fail. The first element after Query
  // tells whether the list is a subscription or a plain select.
  const char* xml;
};

// Every built-in list, index group, corporate-action list and fundamental
// screen (and the fallbacks of the last two) with the market of its query
// and its statement document.
const Golden kGolden[] = {
{3, "_TOP_A_COUNTERS.MY", 1,
 R"(<Query><Subscribe><Return><FieldID>30</FieldID></Return><Domain>0</Domain><Where><NEQ><FieldID>36</FieldID><StrVal>I</StrVal></NEQ></Where><OrderBy><MINUS><IntVal>0</IntVal><FieldID>81</FieldID></MINUS></OrderBy><Limit><IntVal>40</IntVal></Limit></Subscribe></Query>)"},
{3, "_TOP_V_COUNTERS.MY", 1,
 R"(<Query><Subscribe><Return><FieldID>30</FieldID></Return><Domain>0</Domain><Where><NEQ><FieldID>36</FieldID><StrVal>I</StrVal></NEQ></Where><OrderBy><MINUS><IntVal>0</IntVal><FieldID>80</FieldID></MINUS></OrderBy><Limit><IntVal>40</IntVal></Limit></Subscribe></Query>)"},
{3, "_TOP_G_COUNTERS.MY", 1,
 R"(<Query><Subscribe><Return><FieldID>30</FieldID></Return><Domain>0</Domain><Where><AND><AND><AND><NEQ><FieldID>47</FieldID><IntVal>0</IntVal></NEQ><NEQ><FieldID>41</FieldID><IntVal>0</IntVal></NEQ></AND><NEQ><FieldID>36</FieldID><StrVal>I</StrVal></NEQ></AND><NEQ><FieldID>81</FieldID><IntVal>0</IntVal></NEQ></AND></Where><OrderBy><MINUS><IntVal>0</IntVal><FieldID>70</FieldID></MINUS><MINUS><IntVal>0</IntVal><FieldID>81</FieldID></MINUS></OrderBy><Limit><IntVal>40</IntVal></Limit></Subscribe></Query>)"},
{3, "_TOP_L_COUNTERS.MY", 1,
 R"(<Query><Subscribe><Return><FieldID>30</FieldID></Return><Domain>0</Domain><Where><AND><AND><AND><NEQ><FieldID>47</FieldID><IntVal>0</IntVal></NEQ><NEQ><FieldID>41</FieldID><IntVal>0</IntVal></NEQ></AND><NEQ><FieldID>36</FieldID><StrVal>I</StrVal></NEQ></AND><NEQ><FieldID>81</FieldID><IntVal>0</IntVal></NEQ></AND></Where><OrderBy><MINUS><FieldID>70</FieldID><IntVal>0</IntVal></MINUS><MINUS><IntVal>0</IntVal><FieldID>81</FieldID></MINUS></OrderBy><Limit><IntVal>40</IntVal></Limit></Subscribe></Query>)"},
{3, "_TOP_GAPUP_COUNTERS.MY", 1,
 R"(<Query><Subscribe><Return><FieldID>30</FieldID></Return><Domain>4</Domain><Where><AND><AND><AND><AND><NEQ><FieldID>88</FieldID><IntVal>0</IntVal></NEQ><NEQ><FieldID>83</FieldID><IntVal>0</IntVal></NEQ></AND><GT><FieldID>83</FieldID><FieldID>88</FieldID></GT></AND><NEQ><FieldID>41</FieldID><IntVal>0</IntVal></NEQ></AND><NEQ><FieldID>36</FieldID><StrVal>I</StrVal></NEQ></AND></Where><OrderBy><MINUS><FieldID>88</FieldID><FieldID>83</FieldID></MINUS><MINUS><IntVal>0</IntVal><FieldID>81</FieldID></MINUS></OrderBy><Limit><IntVal>40</IntVal></Limit></Subscribe></Query>)"},
{3, "_TOP_GAPDOWN_COUNTERS.MY", 1,
 R"(<Query><Subscribe><Return><FieldID>30</FieldID></Return><Domain>4</Domain><Where><AND><AND><AND><AND><NEQ><FieldID>89</FieldID><IntVal>0</IntVal></NEQ><NEQ><FieldID>82</FieldID><IntVal>0</IntVal></NEQ></AND><LT><FieldID>82</FieldID><FieldID>89</FieldID></LT></AND><NEQ><FieldID>41</FieldID><IntVal>0</IntVal></NEQ></AND><NEQ><FieldID>36</FieldID><StrVal>I</StrVal></NEQ></AND></Where><OrderBy><MINUS><FieldID>82</FieldID><FieldID>89</FieldID></MINUS><MINUS><IntVal>0</IntVal><FieldID>81</FieldID></MINUS></OrderBy><Limit><IntVal>40</IntVal></Limit></Subscribe></Query>)"},
{3, "_TOP_PG_COUNTERS.MY", 1,
 R"(<Query><Subscribe><Return><FieldID>30</FieldID></Return><Domain>0</Domain><Where><AND><AND><AND><NEQ><FieldID>47</FieldID><IntVal>0</IntVal></NEQ><NEQ><FieldID>41</FieldID><IntVal>0</IntVal></NEQ></AND><NEQ><FieldID>36</FieldID><StrVal>I</StrVal></NEQ></AND><NEQ><FieldID>81</FieldID><IntVal>0</IntVal></NEQ></AND></Where><OrderBy><MINUS><IntVal>0</IntVal><FieldID>71</FieldID></MINUS><MINUS><IntVal>0</IntVal><FieldID>81</FieldID></MINUS></OrderBy><Limit><IntVal>40</IntVal></Limit></Subscribe></Query>)"},
{3, "_TOP_PL_COUNTERS.MY", 1,
 R"(<Query><Subscribe><Return><FieldID>30</FieldID></Return><Domain>0</Domain><Where><AND><AND><AND><NEQ><FieldID>47</FieldID><IntVal>0</IntVal></NEQ><NEQ><FieldID>41</FieldID><IntVal>0</IntVal></NEQ></AND><NEQ><FieldID>36</FieldID><StrVal>I</StrVal></NEQ></AND><NEQ><FieldID>81</FieldID><IntVal>0</IntVal></NEQ></AND></Where><OrderBy><MINUS><FieldID>71</FieldID><IntVal>0</IntVal></MINUS><MINUS><IntVal>0</IntVal><FieldID>81</FieldID></MINUS></OrderBy><Limit><IntVal>40</IntVal></Limit></Subscribe></Query>)"},
{3, "_TOP_PGAPUP_COUNTERS.MY", 1,
 R"(<Query><Subscribe><Return><FieldID>30</FieldID></Return><Domain>4</Domain><Where><AND><AND><AND><AND><NEQ><FieldID>88</FieldID><IntVal>0</IntVal></NEQ><NEQ><FieldID>83</FieldID><IntVal>0</IntVal></NEQ></AND><GT><FieldID>83</FieldID><FieldID>88</FieldID></GT></AND><NEQ><FieldID>41</FieldID><IntVal>0</IntVal></NEQ></AND><NEQ><FieldID>36</FieldID><StrVal>I</StrVal></NEQ></AND></Where><OrderBy><DIVIDE><MINUS><FieldID>88</FieldID><FieldID>83</FieldID></MINUS><FieldID>88</FieldID></DIVIDE><MINUS><IntVal>0</IntVal><FieldID>81</FieldID></MINUS></OrderBy><Limit><IntVal>40</IntVal></Limit></Subscribe></Query>)"},
{3, "_TOP_PGAPDOWN_COUNTERS.MY", 1,
 R"(<Query><Subscribe><Return><FieldID>30</FieldID></Return><Domain>4</Domain><Where><AND><AND><AND><AND><NEQ><FieldID>89</FieldID><IntVal>0</IntVal></NEQ><NEQ><FieldID>82</FieldID><IntVal>0</IntVal></NEQ></AND><LT><FieldID>82</FieldID><FieldID>89</FieldID></LT></AND><NEQ><FieldID>41</FieldID><IntVal>0</IntVal></NEQ></AND><NEQ><FieldID>36</FieldID><StrVal>I</StrVal></NEQ></AND></Where><OrderBy><DIVIDE><MINUS><FieldID>82</FieldID><FieldID>89</FieldID></MINUS><FieldID>89</FieldID></DIVIDE><MINUS><IntVal>0</IntVal><FieldID>81</FieldID></MINUS></OrderBy><Limit><IntVal>40</IntVal></Limit></Subscribe></Query>)"},
{3, "_TOP_A_STOCKS.MY", 1,
 R"(<Query><Subscribe><Return><FieldID>30</FieldID></Return><Domain>0</Domain><Where><EQ><FieldID>36</FieldID><StrVal>S</StrVal></EQ></Where><OrderBy><MINUS><IntVal>0</IntVal><FieldID>81</FieldID></MINUS></OrderBy><Limit><IntVal>40</IntVal></Limit></Subscribe></Query>)"},
{3, "_TOP_V_STOCKS.MY", 1,
 R"(<Query><Subscribe><Return><FieldID>30</FieldID></Return><Domain>0</Domain><Where><EQ><FieldID>36</FieldID><StrVal>S</StrVal></EQ></Where><OrderBy><MINUS><IntVal>0</IntVal><FieldID>80</FieldID></MINUS></OrderBy><Limit><IntVal>40</IntVal></Limit></Subscribe></Query>)"},
{3, "_TOP_G_STOCKS.MY", 1,
 R"(<Query><Subscribe><Return><FieldID>30</FieldID></Return><Domain>0</Domain><Where><AND><AND><AND><NEQ><FieldID>47</FieldID><IntVal>0</IntVal></NEQ><NEQ><FieldID>41</FieldID><IntVal>0</IntVal></NEQ></AND><EQ><FieldID>36</FieldID><StrVal>S</StrVal></EQ></AND><NEQ><FieldID>81</FieldID><IntVal>0</IntVal></NEQ></AND></Where><OrderBy><MINUS><IntVal>0</IntVal><FieldID>70</FieldID></MINUS><MINUS><IntVal>0</IntVal><FieldID>81</FieldID></MINUS></OrderBy><Limit><IntVal>40</IntVal></Limit></Subscribe></Query>)"},
{3, "_TOP_L_STOCKS.MY", 1,
 R"(<Query><Subscribe><Return><FieldID>30</FieldID></Return><Domain>0</Domain><Where><AND><AND><AND><NEQ><FieldID>47</FieldID><IntVal>0</IntVal></NEQ><NEQ><FieldID>41</FieldID><IntVal>0</IntVal></NEQ></AND><EQ><FieldID>36</FieldID><StrVal>S</StrVal></EQ></AND><NEQ><FieldID>81</FieldID><IntVal>0</IntVal></NEQ></AND></Where><OrderBy><MINUS><FieldID>70</FieldID><IntVal>0</IntVal></MINUS><MINUS><IntVal>0</IntVal><FieldID>81</FieldID></MINUS></OrderBy><Limit><IntVal>40</IntVal></Limit></Subscribe></Query>)"},
{3, "_TOP_GAPUP_STOCKS.MY", 1,
 R"(<Query><Subscribe><Return><FieldID>30</FieldID></Return><Domain>4</Domain><Where><AND><AND><AND><AND><NEQ><FieldID>88</FieldID><IntVal>0</IntVal></NEQ><NEQ><FieldID>83</FieldID><IntVal>0</IntVal></NEQ></AND><GT><FieldID>83</FieldID><FieldID>88</FieldID></GT></AND><NEQ><FieldID>41</FieldID><IntVal>0</IntVal></NEQ></AND><EQ><FieldID>36</FieldID><StrVal>S</StrVal></EQ></AND></Where><OrderBy><MINUS><FieldID>88</FieldID><FieldID>83</FieldID></MINUS><MINUS><IntVal>0</IntVal><FieldID>81</FieldID></MINUS></OrderBy><Limit><IntVal>40</IntVal></Limit></Subscribe></Query>)"},
{3, "_TOP_GAPDOWN_STOCKS.MY", 1,
 R"(<Query><Subscribe><Return><FieldID>30</FieldID></Return><Domain>4</Domain><Where><AND><AND><AND><AND><NEQ><FieldID>89</FieldID><IntVal>0</IntVal></NEQ><NEQ><FieldID>82</FieldID><IntVal>0</IntVal></NEQ></AND><LT><FieldID>82</FieldID><FieldID>89</FieldID></LT></AND><NEQ><FieldID>41</FieldID><IntVal>0</IntVal></NEQ></AND><EQ><FieldID>36</FieldID><StrVal>S</StrVal></EQ></AND></Where><OrderBy><MINUS><FieldID>82</FieldID><FieldID>89</FieldID></MINUS><MINUS><IntVal>0</IntVal><FieldID>81</FieldID></MINUS></OrderBy><Limit><IntVal>40</IntVal></Limit></Subscribe></Query>)"},
{3, "_TOP_PG_STOCKS.MY", 1,
 R"(<Query><Subscribe><Return><FieldID>30</FieldID></Return><Domain>0</Domain><Where><AND><AND><AND><NEQ><FieldID>47</FieldID><IntVal>0</IntVal></NEQ><NEQ><FieldID>41</FieldID><IntVal>0</IntVal></NEQ></AND><EQ><FieldID>36</FieldID><StrVal>S</StrVal></EQ></AND><NEQ><FieldID>81</FieldID><IntVal>0</IntVal></NEQ></AND></Where><OrderBy><MINUS><IntVal>0</IntVal><FieldID>71</FieldID></MINUS><MINUS><IntVal>0</IntVal><FieldID>81</FieldID></MINUS></OrderBy><Limit><IntVal>40</IntVal></Limit></Subscribe></Query>)"},
{3, "_TOP_PL_STOCKS.MY", 1,
 R"(<Query><Subscribe><Return><FieldID>30</FieldID></Return><Domain>0</Domain><Where><AND><AND><AND><NEQ><FieldID>47</FieldID><IntVal>0</IntVal></NEQ><NEQ><FieldID>41</FieldID><IntVal>0</IntVal></NEQ></AND><EQ><FieldID>36</FieldID><StrVal>S</StrVal></EQ></AND><NEQ><FieldID>81</FieldID><IntVal>0</IntVal></NEQ></AND></Where><OrderBy><MINUS><FieldID>71</FieldID><IntVal>0</IntVal></MINUS><MINUS><IntVal>0</IntVal><FieldID>81</FieldID></MINUS></OrderBy><Limit><IntVal>40</IntVal></Limit></Subscribe></Query>)"},
{3, "_TOP_PGAPUP_STOCKS.MY", 1,
 R"(<Query><Subscribe><Return><FieldID>30</FieldID></Return><Domain>4</Domain><Where><AND><AND><AND><AND><NEQ><FieldID>88</FieldID><IntVal>0</IntVal></NEQ><NEQ><FieldID>83</FieldID><IntVal>0</IntVal></NEQ></AND><GT><FieldID>83</FieldID><FieldID>88</FieldID></GT></AND><NEQ><FieldID>41</FieldID><IntVal>0</IntVal></NEQ></AND><EQ><FieldID>36</FieldID><StrVal>S</StrVal></EQ></AND></Where><OrderBy><DIVIDE><MINUS><FieldID>88</FieldID><FieldID>83</FieldID></MINUS><FieldID>88</FieldID></DIVIDE><MINUS><IntVal>0</IntVal><FieldID>81</FieldID></MINUS></OrderBy><Limit><IntVal>40</IntVal></Limit></Subscribe></Query>)"},
{3, "_TOP_PGAPDOWN_STOCKS.MY", 1,
 R"(<Query><Subscribe><Return><FieldID>30</FieldID></Return><Domain>4</Domain><Where><AND><AND><AND><AND><NEQ><FieldID>89</FieldID><IntVal>0</IntVal></NEQ><NEQ><FieldID>82</FieldID><IntVal>0</IntVal></NEQ></AND><LT><FieldID>82</FieldID><FieldID>89</FieldID></LT></AND><NEQ><FieldID>41</FieldID><IntVal>0</IntVal></NEQ></AND><EQ><FieldID>36</FieldID><StrVal>S</StrVal></EQ></AND></Where><OrderBy><DIVIDE><MINUS><FieldID>82</FieldID><FieldID>89</FieldID></MINUS><FieldID>89</FieldID></DIVIDE><MINUS><IntVal>0</IntVal><FieldID>81</FieldID></MINUS></OrderBy><Limit><IntVal>40</IntVal></Limit></Subscribe></Query>)"},
{3, "_TOP_CHEP_STOCKS.MY", 1,
 R"(<Query><Subscribe><Return><FieldID>30</FieldID></Return><Domain>0</Domain><Where><AND><NEQ><FieldID>41</FieldID><IntVal>0</IntVal></NEQ><EQ><FieldID>36</FieldID><StrVal>S</StrVal></EQ></AND></Where><OrderBy><MINUS><FieldID>41</FieldID><IntVal>0</IntVal></MINUS><MINUS><IntVal>0</IntVal><FieldID>81</FieldID></MINUS></OrderBy><Limit><IntVal>40</IntVal></Limit></Subscribe></Query>)"},
{3, "_TOP_A_SHARIAH.MY", 1,
 R"(<Query><Subscribe><Return><FieldID>30</FieldID></Return><Domain>0</Domain><Where><AND><EQ><FieldID>36</FieldID><StrVal>S</StrVal></EQ><LIKE><FieldID>32</FieldID><StrVal>%[S]%</StrVal></LIKE></AND></Where><OrderBy><MINUS><IntVal>0</IntVal><FieldID>81</FieldID></MINUS></OrderBy><Limit><IntVal>40</IntVal></Limit></Subscribe></Query>)"},
{3, "_TOP_V_SHARIAH.MY", 1,
 R"(<Query><Subscribe><Return><FieldID>30</FieldID></Return><Domain>0</Domain><Where><AND><EQ><FieldID>36</FieldID><StrVal>S</StrVal></EQ><LIKE><FieldID>32</FieldID><StrVal>%[S]%</StrVal></LIKE></AND></Where><OrderBy><MINUS><IntVal>0</IntVal><FieldID>80</FieldID></MINUS></OrderBy><Limit><IntVal>40</IntVal></Limit></Subscribe></Query>)"},
{3, "_TOP_G_SHARIAH.MY", 1,
 R"(<Query><Subscribe><Return><FieldID>30</FieldID></Return><Domain>0</Domain><Where><AND><AND><AND><AND><NEQ><FieldID>47</FieldID><IntVal>0</IntVal></NEQ><NEQ><FieldID>41</FieldID><IntVal>0</IntVal></NEQ></AND><EQ><FieldID>36</FieldID><StrVal>S</StrVal></EQ></AND><NEQ><FieldID>81</FieldID><IntVal>0</IntVal></NEQ></AND><LIKE><FieldID>32</FieldID><StrVal>%[S]%</StrVal></LIKE></AND></Where><OrderBy><MINUS><IntVal>0</IntVal><FieldID>70</FieldID></MINUS><MINUS><IntVal>0</IntVal><FieldID>81</FieldID></MINUS></OrderBy><Limit><IntVal>40</IntVal></Limit></Subscribe></Query>)"},
{3, "_TOP_L_SHARIAH.MY", 1,
 R"(<Query><Subscribe><Return><FieldID>30</FieldID></Return><Domain>0</Domain><Where><AND><AND><AND><AND><NEQ><FieldID>47</FieldID><IntVal>0</IntVal></NEQ><NEQ><FieldID>41</FieldID><IntVal>0</IntVal></NEQ></AND><EQ><FieldID>36</FieldID><StrVal>S</StrVal></EQ></AND><NEQ><FieldID>81</FieldID><IntVal>0</IntVal></NEQ></AND><LIKE><FieldID>32</FieldID><StrVal>%[S]%</StrVal></LIKE></AND></Where><OrderBy><MINUS><FieldID>70</FieldID><IntVal>0</IntVal></MINUS><MINUS><IntVal>0</IntVal><FieldID>81</FieldID></MINUS></OrderBy><Limit><IntVal>40</IntVal></Limit></Subscribe></Query>)"},
{3, "_TOP_GAPUP_SHARIAH.MY", 1,
 R"(<Query><Subscribe><Return><FieldID>30</FieldID></Return><Domain>4</Domain><Where><AND><AND><AND><AND><AND><NEQ><FieldID>88</FieldID><IntVal>0</IntVal></NEQ><NEQ><FieldID>83</FieldID><IntVal>0</IntVal></NEQ></AND><GT><FieldID>83</FieldID><FieldID>88</FieldID></GT></AND><NEQ><FieldID>41</FieldID><IntVal>0</IntVal></NEQ></AND><EQ><FieldID>36</FieldID><StrVal>S</StrVal></EQ></AND><LIKE><FieldID>32</FieldID><StrVal>%[S]%</StrVal></LIKE></AND></Where><OrderBy><MINUS><FieldID>88</FieldID><FieldID>83</FieldID></MINUS><MINUS><IntVal>0</IntVal><FieldID>81</FieldID></MINUS></OrderBy><Limit><IntVal>40</IntVal></Limit></Subscribe></Query>)"},
{3, "_TOP_GAPDOWN_SHARIAH.MY", 1,
 R"(<Query><Subscribe><Return><FieldID>30</FieldID></Return><Domain>4</Domain><Where><AND><AND><AND><AND><AND><NEQ><FieldID>89</FieldID><IntVal>0</IntVal></NEQ><NEQ><FieldID>82</FieldID><IntVal>0</IntVal></NEQ></AND><LT><FieldID>82</FieldID><FieldID>89</FieldID></LT></AND><NEQ><FieldID>41</FieldID><IntVal>0</IntVal></NEQ></AND><EQ><FieldID>36</FieldID><StrVal>S</StrVal></EQ></AND><LIKE><FieldID>32</FieldID><StrVal>%[S]%</StrVal></LIKE></AND></Where><OrderBy><MINUS><FieldID>82</FieldID><FieldID>89</FieldID></MINUS><MINUS><IntVal>0</IntVal><FieldID>81</FieldID></MINUS></OrderBy><Limit><IntVal>40</IntVal></Limit></Subscribe></Query>)"},
{3, "_TOP_PG_SHARIAH.MY", 1,
 R"(<Query><Subscribe><Return><FieldID>30</FieldID></Return><Domain>0</Domain><Where><AND><AND><AND><AND><NEQ><FieldID>47</FieldID><IntVal>0</IntVal></NEQ><NEQ><FieldID>41</FieldID><IntVal>0</IntVal></NEQ></AND><EQ><FieldID>36</FieldID><StrVal>S</StrVal></EQ></AND><NEQ><FieldID>81</FieldID><IntVal>0</IntVal></NEQ></AND><LIKE><FieldID>32</FieldID><StrVal>%[S]%</StrVal></LIKE></AND></Where><OrderBy><MINUS><IntVal>0</IntVal><FieldID>71</FieldID></MINUS><MINUS><IntVal>0</IntVal><FieldID>81</FieldID></MINUS></OrderBy><Limit><IntVal>40</IntVal></Limit></Subscribe></Query>)"},
{3, "_TOP_PL_SHARIAH.MY", 1,
 R"(<Query><Subscribe><Return><FieldID>30</FieldID></Return><Domain>0</Domain><Where><AND><AND><AND><AND><NEQ><FieldID>47</FieldID><IntVal>0</IntVal></NEQ><NEQ><FieldID>41</FieldID><IntVal>0</IntVal></NEQ></AND><EQ><FieldID>36</FieldID><StrVal>S</StrVal></EQ></AND><NEQ><FieldID>81</FieldID><IntVal>0</IntVal></NEQ></AND><LIKE><FieldID>32</FieldID><StrVal>%[S]%</StrVal></LIKE></AND></Where><OrderBy><MINUS><FieldID>71</FieldID><IntVal>0</IntVal></MINUS><MINUS><IntVal>0</IntVal><FieldID>81</FieldID></MINUS></OrderBy><Limit><IntVal>40</IntVal></Limit></Subscribe></Query>)"},
{3, "_TOP_PGAPUP_SHARIAH.MY", 1,
 R"(<Query><Subscribe><Return><FieldID>30</FieldID></Return><Domain>4</Domain><Where><AND><AND><AND><AND><AND><NEQ><FieldID>88</FieldID><IntVal>0</IntVal></NEQ><NEQ><FieldID>83</FieldID><IntVal>0</IntVal></NEQ></AND><GT><FieldID>83</FieldID><FieldID>88</FieldID></GT></AND><NEQ><FieldID>41</FieldID><IntVal>0</IntVal></NEQ></AND><EQ><FieldID>36</FieldID><StrVal>S</StrVal></EQ></AND><LIKE><FieldID>32</FieldID><StrVal>%[S]%</StrVal></LIKE></AND></Where><OrderBy><DIVIDE><MINUS><FieldID>88</FieldID><FieldID>83</FieldID></MINUS><FieldID>88</FieldID></DIVIDE><MINUS><IntVal>0</IntVal><FieldID>81</FieldID></MINUS></OrderBy><Limit><IntVal>40</IntVal></Limit></Subscribe></Query>)"},
{3, "_TOP_PGAPDOWN_SHARIAH.MY", 1,
 R"(<Query><Subscribe><Return><FieldID>30</FieldID></Return><Domain>4</Domain><Where><AND><AND><AND><AND><AND><NEQ><FieldID>89</FieldID><IntVal>0</IntVal></NEQ><NEQ><FieldID>82</FieldID><IntVal>0</IntVal></NEQ></AND><LT><FieldID>82</FieldID><FieldID>89</FieldID></LT></AND><NEQ><FieldID>41</FieldID><IntVal>0</IntVal></NEQ></AND><EQ><FieldID>36</FieldID><StrVal>S</StrVal></EQ></AND><LIKE><FieldID>32</FieldID><StrVal>%[S]%</StrVal></LIKE></AND></Where><OrderBy><DIVIDE><MINUS><FieldID>82</FieldID><FieldID>89</FieldID></MINUS><FieldID>89</FieldID></DIVIDE><MINUS><IntVal>0</IntVal><FieldID>81</FieldID></MINUS></OrderBy><Limit><IntVal>40</IntVal></Limit></Subscribe></Query>)"},
{3, "_TOP_CHEP_SHARIAH.MY", 1,
 R"(<Query><Subscribe><Return><FieldID>30</FieldID></Return><Domain>0</Domain><Where><AND><AND><NEQ><FieldID>41</FieldID><IntVal>0</IntVal></NEQ><EQ><FieldID>36</FieldID><StrVal>S</StrVal></EQ></AND><LIKE><FieldID>32</FieldID><StrVal>%[S]%</StrVal></LIKE></AND></Where><OrderBy><MINUS><FieldID>41</FieldID><IntVal>0</IntVal></MINUS><MINUS><IntVal>0</IntVal><FieldID>81</FieldID></MINUS></OrderBy><Limit><IntVal>40</IntVal></Limit></Subscribe></Query>)"},
{3, "_TOP_A_WARRANTS.MY", 1,
 R"(<Query><Subscribe><Return><FieldID>30</FieldID></Return><Domain>0</Domain><Where><EQ><FieldID>36</FieldID><StrVal>W</StrVal></EQ></Where><OrderBy><MINUS><IntVal>0</IntVal><FieldID>81</FieldID></MINUS></OrderBy><Limit><IntVal>40</IntVal></Limit></Subscribe></Query>)"},
{3, "_TOP_V_WARRANTS.MY", 1,
 R"(<Query><Subscribe><Return><FieldID>30</FieldID></Return><Domain>0</Domain><Where><EQ><FieldID>36</FieldID><StrVal>W</StrVal></EQ></Where><OrderBy><MINUS><IntVal>0</IntVal><FieldID>80</FieldID></MINUS></OrderBy><Limit><IntVal>40</IntVal></Limit></Subscribe></Query>)"},
{3, "_TOP_G_WARRANTS.MY", 1,
 R"(<Query><Subscribe><Return><FieldID>30</FieldID></Return><Domain>0</Domain><Where><AND><AND><AND><NEQ><FieldID>47</FieldID><IntVal>0</IntVal></NEQ><NEQ><FieldID>41</FieldID><IntVal>0</IntVal></NEQ></AND><EQ><FieldID>36</FieldID><StrVal>W</StrVal></EQ></AND><NEQ><FieldID>81</FieldID><IntVal>0</IntVal></NEQ></AND></Where><OrderBy><MINUS><IntVal>0</IntVal><FieldID>70</FieldID></MINUS><MINUS><IntVal>0</IntVal><FieldID>81</FieldID></MINUS></OrderBy><Limit><IntVal>40</IntVal></Limit></Subscribe></Query>)"},
{3, "_TOP_L_WARRANTS.MY", 1,
 R"(<Query><Subscribe><Return><FieldID>30</FieldID></Return><Domain>0</Domain><Where><AND><AND><AND><NEQ><FieldID>47</FieldID><IntVal>0</IntVal></NEQ><NEQ><FieldID>41</FieldID><IntVal>0</IntVal></NEQ></AND><EQ><FieldID>36</FieldID><StrVal>W</StrVal></EQ></AND><NEQ><FieldID>81</FieldID><IntVal>0</IntVal></NEQ></AND></Where><OrderBy><MINUS><FieldID>70</FieldID><IntVal>0</IntVal></MINUS><MINUS><IntVal>0</IntVal><FieldID>81</FieldID></MINUS></OrderBy><Limit><IntVal>40</IntVal></Limit></Subscribe></Query>)"},
{3, "_TOP_GAPUP_WARRANTS.MY", 1,
 R"(<Query><Subscribe><Return><FieldID>30</FieldID></Return><Domain>4</Domain><Where><AND><AND><AND><AND><NEQ><FieldID>88</FieldID><IntVal>0</IntVal></NEQ><NEQ><FieldID>83</FieldID><IntVal>0</IntVal></NEQ></AND><GT><FieldID>83</FieldID><FieldID>88</FieldID></GT></AND><NEQ><FieldID>41</FieldID><IntVal>0</IntVal></NEQ></AND><EQ><FieldID>36</FieldID><StrVal>W</StrVal></EQ></AND></Where><OrderBy><MINUS><FieldID>88</FieldID><FieldID>83</FieldID></MINUS><MINUS><IntVal>0</IntVal><FieldID>81</FieldID></MINUS></OrderBy><Limit><IntVal>40</IntVal></Limit></Subscribe></Query>)"},
{3, "_TOP_GAPDOWN_WARRANTS.MY", 1,
 R"(<Query><Subscribe><Return><FieldID>30</FieldID></Return><Domain>4</Domain><Where><AND><AND><AND><AND><NEQ><FieldID>89</FieldID><IntVal>0</IntVal></NEQ><NEQ><FieldID>82</FieldID><IntVal>0</IntVal></NEQ></AND><LT><FieldID>82</FieldID><FieldID>89</FieldID></LT></AND><NEQ><FieldID>41</FieldID><IntVal>0</IntVal></NEQ></AND><EQ><FieldID>36</FieldID><StrVal>W</StrVal></EQ></AND></Where><OrderBy><MINUS><FieldID>82</FieldID><FieldID>89</FieldID></MINUS><MINUS><IntVal>0</IntVal><FieldID>81</FieldID></MINUS></OrderBy><Limit><IntVal>40</IntVal></Limit></Subscribe></Query>)"},
{3, "_TOP_PG_WARRANTS.MY", 1,
 R"(<Query><Subscribe><Return><FieldID>30</FieldID></Return><Domain>0</Domain><Where><AND><AND><AND><NEQ><FieldID>47</FieldID><IntVal>0</IntVal></NEQ><NEQ><FieldID>41</FieldID><IntVal>0</IntVal></NEQ></AND><EQ><FieldID>36</FieldID><StrVal>W</StrVal></EQ></AND><NEQ><FieldID>81</FieldID><IntVal>0</IntVal></NEQ></AND></Where><OrderBy><MINUS><IntVal>0</IntVal><FieldID>71</FieldID></MINUS><MINUS><IntVal>0</IntVal><FieldID>81</FieldID></MINUS></OrderBy><Limit><IntVal>40</IntVal></Limit></Subscribe></Query>)"},
{3, "_TOP_PL_WARRANTS.MY", 1,
 R"(<Query><Subscribe><Return><FieldID>30</FieldID></Return><Domain>0</Domain><Where><AND><AND><AND><NEQ><FieldID>47</FieldID><IntVal>0</IntVal></NEQ><NEQ><FieldID>41</FieldID><IntVal>0</IntVal></NEQ></AND><EQ><FieldID>36</FieldID><StrVal>W</StrVal></EQ></AND><NEQ><FieldID>81</FieldID><IntVal>0</IntVal></NEQ></AND></Where><OrderBy><MINUS><FieldID>71</FieldID><IntVal>0</IntVal></MINUS><MINUS><IntVal>0</IntVal><FieldID>81</FieldID></MINUS></OrderBy><Limit><IntVal>40</IntVal></Limit></Subscribe></Query>)"},
{3, "_TOP_PGAPUP_WARRANTS.MY", 1,
 R"(<Query><Subscribe><Return><FieldID>30</FieldID></Return><Domain>4</Domain><Where><AND><AND><AND><AND><NEQ><FieldID>88</FieldID><IntVal>0</IntVal></NEQ><NEQ><FieldID>83</FieldID><IntVal>0</IntVal></NEQ></AND><GT><FieldID>83</FieldID><FieldID>88</FieldID></GT></AND><NEQ><FieldID>41</FieldID><IntVal>0</IntVal></NEQ></AND><EQ><FieldID>36</FieldID><StrVal>W</StrVal></EQ></AND></Where><OrderBy><DIVIDE><MINUS><FieldID>88</FieldID><FieldID>83</FieldID></MINUS><FieldID>88</FieldID></DIVIDE><MINUS><IntVal>0</IntVal><FieldID>81</FieldID></MINUS></OrderBy><Limit><IntVal>40</IntVal></Limit></Subscribe></Query>)"},
{3, "_TOP_PGAPDOWN_WARRANTS.MY", 1,
 R"(<Query><Subscribe><Return><FieldID>30</FieldID></Return><Domain>4</Domain><Where><AND><AND><AND><AND><NEQ><FieldID>89</FieldID><IntVal>0</IntVal></NEQ><NEQ><FieldID>82</FieldID><IntVal>0</IntVal></NEQ></AND><LT><FieldID>82</FieldID><FieldID>89</FieldID></LT></AND><NEQ><FieldID>41</FieldID><IntVal>0</IntVal></NEQ></AND><EQ><FieldID>36</FieldID><StrVal>W</StrVal></EQ></AND></Where><OrderBy><DIVIDE><MINUS><FieldID>82</FieldID><FieldID>89</FieldID></MINUS><FieldID>89</FieldID></DIVIDE><MINUS><IntVal>0</IntVal><FieldID>81</FieldID></MINUS></OrderBy><Limit><IntVal>40</IntVal></Limit></Subscribe></Query>)"},
{3, "_TOP_CHEP_WARRANTS.MY", 1,
 R"(<Query><Subscribe><Return><FieldID>30</FieldID></Return><Domain>0</Domain><Where><AND><NEQ><FieldID>41</FieldID><IntVal>0</IntVal></NEQ><EQ><FieldID>36</FieldID><StrVal>W</StrVal></EQ></AND></Where><OrderBy><MINUS><FieldID>41</FieldID><IntVal>0</IntVal></MINUS><MINUS><IntVal>0</IntVal><FieldID>81</FieldID></MINUS></OrderBy><Limit><IntVal>40</IntVal></Limit></Subscribe></Query>)"},
{3, "_09_COUNTERS.MD", 5,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>0</Domain><Where><AND><OR><OR><OR><OR><OR><OR><OR><OR><OR><LIKE><FieldID>32</FieldID><StrVal>0%</StrVal></LIKE><LIKE><FieldID>32</FieldID><StrVal>1%</StrVal></LIKE></OR><LIKE><FieldID>32</FieldID><StrVal>2%</StrVal></LIKE></OR><LIKE><FieldID>32</FieldID><StrVal>3%</StrVal></LIKE></OR><LIKE><FieldID>32</FieldID><StrVal>4%</StrVal></LIKE></OR><LIKE><FieldID>32</FieldID><StrVal>5%</StrVal></LIKE></OR><LIKE><FieldID>32</FieldID><StrVal>6%</StrVal></LIKE></OR><LIKE><FieldID>32</FieldID><StrVal>7%</StrVal></LIKE></OR><LIKE><FieldID>32</FieldID><StrVal>8%</StrVal></LIKE></OR><LIKE><FieldID>32</FieldID><StrVal>9%</StrVal></LIKE></OR><NEQ><FieldID>36</FieldID><StrVal>I</StrVal></NEQ></AND></Where><OrderBy><FieldID>32</FieldID></OrderBy></Select></Query>)"},
{3, "_ALL_FUTURES.MD", 5,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>4</Domain><Where><OR><LIKE><FieldID>36</FieldID><StrVal>F</StrVal></LIKE><LIKE><FieldID>36</FieldID><StrVal>Q</StrVal></LIKE></OR></Where></Select></Query>)"},
{3, "_TODAY_TRADED_FUTURES.MD", 5,
 R"(<Query><Subscribe><Return><FieldID>30</FieldID></Return><Domain>4</Domain><Where><AND><GT><FieldID>81</FieldID><IntVal>0</IntVal></GT><OR><LIKE><FieldID>36</FieldID><StrVal>F</StrVal></LIKE><LIKE><FieldID>36</FieldID><StrVal>Q</StrVal></LIKE></OR></AND></Where></Subscribe></Query>)"},
{3, "_FGLD_FUTURE_GROUP.MD", 5,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>4</Domain><Where><LIKE><FieldID>39</FieldID><StrVal>FGLD</StrVal></LIKE></Where></Select></Query>)"},
{3, "_FKLI_FUTURE_GROUP.MD", 5,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>4</Domain><Where><LIKE><FieldID>39</FieldID><StrVal>FKLI</StrVal></LIKE></Where></Select></Query>)"},
{3, "_FCPO_FUTURE_GROUP.MD", 5,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>4</Domain><Where><LIKE><FieldID>39</FieldID><StrVal>FCPO</StrVal></LIKE></Where></Select></Query>)"},
{3, "_FUPO_FUTURE_GROUP.MD", 5,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>4</Domain><Where><LIKE><FieldID>39</FieldID><StrVal>FUPO</StrVal></LIKE></Where></Select></Query>)"},
{3, "_FM70_FUTURE_GROUP.MD", 5,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>4</Domain><Where><LIKE><FieldID>39</FieldID><StrVal>FM70</StrVal></LIKE></Where></Select></Query>)"},
{3, "_FPOL_FUTURE_GROUP.MD", 5,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>4</Domain><Where><LIKE><FieldID>39</FieldID><StrVal>FPOL</StrVal></LIKE></Where></Select></Query>)"},
{3, "_FEPO_FUTURE_GROUP.MD", 5,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>4</Domain><Where><LIKE><FieldID>39</FieldID><StrVal>FEPO</StrVal></LIKE></Where></Select></Query>)"},
{3, "_FMG_FUTURE_GROUP.MD", 5,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>4</Domain><Where><OR><OR><LIKE><FieldID>39</FieldID><StrVal>FMG3</StrVal></LIKE><LIKE><FieldID>39</FieldID><StrVal>FMG5</StrVal></LIKE></OR><LIKE><FieldID>39</FieldID><StrVal>FMGA</StrVal></LIKE></OR></Where></Select></Query>)"},
{3, "_ALL_OPTIONS.MD", 5,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>4</Domain><Where><OR><OR><LIKE><FieldID>39</FieldID><StrVal>OKLI</StrVal></LIKE><LIKE><FieldID>39</FieldID><StrVal>OCPO</StrVal></LIKE></OR><LIKE><FieldID>39</FieldID><StrVal>OPOL</StrVal></LIKE></OR></Where></Select></Query>)"},
{3, "_TODAY_TRADED_OPTIONS.MD", 5,
 R"(<Query><Subscribe><Return><FieldID>30</FieldID></Return><Domain>4</Domain><Where><AND><GT><FieldID>81</FieldID><IntVal>0</IntVal></GT><OR><OR><LIKE><FieldID>39</FieldID><StrVal>OKLI</StrVal></LIKE><LIKE><FieldID>39</FieldID><StrVal>OCPO</StrVal></LIKE></OR><LIKE><FieldID>39</FieldID><StrVal>OPOL</StrVal></LIKE></OR></AND></Where></Subscribe></Query>)"},
{3, "_OKLI_OPTION_GROUP.MD", 5,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>4</Domain><Where><LIKE><FieldID>39</FieldID><StrVal>OKLI</StrVal></LIKE></Where></Select></Query>)"},
{3, "_OCPO_OPTION_GROUP.MD", 5,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>4</Domain><Where><LIKE><FieldID>39</FieldID><StrVal>OCPO</StrVal></LIKE></Where></Select></Query>)"},
{3, "_OPOL_OPTION_GROUP.MD", 5,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>4</Domain><Where><LIKE><FieldID>39</FieldID><StrVal>OPOL</StrVal></LIKE></Where></Select></Query>)"},
{3, "_ALL_FOREX.MD", 5,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>4</Domain><Where><OR><LIKE><FieldID>36</FieldID><StrVal>QX</StrVal></LIKE><LIKE><FieldID>36</FieldID><StrVal>X</StrVal></LIKE></OR></Where></Select></Query>)"},
{3, "_TODAY_TRADED_FOREX.MD", 5,
 R"(<Query><Subscribe><Return><FieldID>30</FieldID></Return><Domain>4</Domain><Where><AND><GT><FieldID>81</FieldID><IntVal>0</IntVal></GT><OR><LIKE><FieldID>36</FieldID><StrVal>QX</StrVal></LIKE><LIKE><FieldID>36</FieldID><StrVal>X</StrVal></LIKE></OR></AND></Where></Subscribe></Query>)"},
{3, "_MFCM_OPTION_FOREX.MD", 5,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>4</Domain><Where><LIKE><FieldID>39</FieldID><StrVal>MFCM</StrVal></LIKE></Where></Select></Query>)"},
{3, "_MFUM_OPTION_GROUP.MD", 5,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>4</Domain><Where><LIKE><FieldID>39</FieldID><StrVal>MFUM</StrVal></LIKE></Where></Select></Query>)"},
{3, "_A_COUNTERS.HK", 2,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>0</Domain><Where><AND><LIKE><FieldID>32</FieldID><StrVal>A%</StrVal></LIKE><NEQ><FieldID>36</FieldID><StrVal>I</StrVal></NEQ></AND></Where><OrderBy><FieldID>32</FieldID></OrderBy></Select></Query>)"},
{3, "_B_COUNTERS.HK", 2,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>0</Domain><Where><AND><LIKE><FieldID>32</FieldID><StrVal>B%</StrVal></LIKE><NEQ><FieldID>36</FieldID><StrVal>I</StrVal></NEQ></AND></Where><OrderBy><FieldID>32</FieldID></OrderBy></Select></Query>)"},
{3, "_C_COUNTERS.HK", 2,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>0</Domain><Where><AND><LIKE><FieldID>32</FieldID><StrVal>C%</StrVal></LIKE><NEQ><FieldID>36</FieldID><StrVal>I</StrVal></NEQ></AND></Where><OrderBy><FieldID>32</FieldID></OrderBy></Select></Query>)"},
{3, "_D_COUNTERS.HK", 2,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>0</Domain><Where><AND><LIKE><FieldID>32</FieldID><StrVal>D%</StrVal></LIKE><NEQ><FieldID>36</FieldID><StrVal>I</StrVal></NEQ></AND></Where><OrderBy><FieldID>32</FieldID></OrderBy></Select></Query>)"},
{3, "_E_COUNTERS.HK", 2,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>0</Domain><Where><AND><LIKE><FieldID>32</FieldID><StrVal>E%</StrVal></LIKE><NEQ><FieldID>36</FieldID><StrVal>I</StrVal></NEQ></AND></Where><OrderBy><FieldID>32</FieldID></OrderBy></Select></Query>)"},
{3, "_F_COUNTERS.HK", 2,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>0</Domain><Where><AND><LIKE><FieldID>32</FieldID><StrVal>F%</StrVal></LIKE><NEQ><FieldID>36</FieldID><StrVal>I</StrVal></NEQ></AND></Where><OrderBy><FieldID>32</FieldID></OrderBy></Select></Query>)"},
{3, "_G_COUNTERS.HK", 2,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>0</Domain><Where><AND><LIKE><FieldID>32</FieldID><StrVal>G%</StrVal></LIKE><NEQ><FieldID>36</FieldID><StrVal>I</StrVal></NEQ></AND></Where><OrderBy><FieldID>32</FieldID></OrderBy></Select></Query>)"},
{3, "_H_COUNTERS.HK", 2,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>0</Domain><Where><AND><LIKE><FieldID>32</FieldID><StrVal>H%</StrVal></LIKE><NEQ><FieldID>36</FieldID><StrVal>I</StrVal></NEQ></AND></Where><OrderBy><FieldID>32</FieldID></OrderBy></Select></Query>)"},
{3, "_I_COUNTERS.HK", 2,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>0</Domain><Where><AND><LIKE><FieldID>32</FieldID><StrVal>I%</StrVal></LIKE><NEQ><FieldID>36</FieldID><StrVal>I</StrVal></NEQ></AND></Where><OrderBy><FieldID>32</FieldID></OrderBy></Select></Query>)"},
{3, "_J_COUNTERS.HK", 2,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>0</Domain><Where><AND><LIKE><FieldID>32</FieldID><StrVal>J%</StrVal></LIKE><NEQ><FieldID>36</FieldID><StrVal>I</StrVal></NEQ></AND></Where><OrderBy><FieldID>32</FieldID></OrderBy></Select></Query>)"},
{3, "_K_COUNTERS.HK", 2,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>0</Domain><Where><AND><LIKE><FieldID>32</FieldID><StrVal>K%</StrVal></LIKE><NEQ><FieldID>36</FieldID><StrVal>I</StrVal></NEQ></AND></Where><OrderBy><FieldID>32</FieldID></OrderBy></Select></Query>)"},
{3, "_L_COUNTERS.HK", 2,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>0</Domain><Where><AND><LIKE><FieldID>32</FieldID><StrVal>L%</StrVal></LIKE><NEQ><FieldID>36</FieldID><StrVal>I</StrVal></NEQ></AND></Where><OrderBy><FieldID>32</FieldID></OrderBy></Select></Query>)"},
{3, "_M_COUNTERS.HK", 2,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>0</Domain><Where><AND><LIKE><FieldID>32</FieldID><StrVal>M%</StrVal></LIKE><NEQ><FieldID>36</FieldID><StrVal>I</StrVal></NEQ></AND></Where><OrderBy><FieldID>32</FieldID></OrderBy></Select></Query>)"},
{3, "_N_COUNTERS.HK", 2,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>0</Domain><Where><AND><LIKE><FieldID>32</FieldID><StrVal>N%</StrVal></LIKE><NEQ><FieldID>36</FieldID><StrVal>I</StrVal></NEQ></AND></Where><OrderBy><FieldID>32</FieldID></OrderBy></Select></Query>)"},
{3, "_O_COUNTERS.HK", 2,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>0</Domain><Where><AND><LIKE><FieldID>32</FieldID><StrVal>O%</StrVal></LIKE><NEQ><FieldID>36</FieldID><StrVal>I</StrVal></NEQ></AND></Where><OrderBy><FieldID>32</FieldID></OrderBy></Select></Query>)"},
{3, "_P_COUNTERS.HK", 2,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>0</Domain><Where><AND><LIKE><FieldID>32</FieldID><StrVal>P%</StrVal></LIKE><NEQ><FieldID>36</FieldID><StrVal>I</StrVal></NEQ></AND></Where><OrderBy><FieldID>32</FieldID></OrderBy></Select></Query>)"},
{3, "_Q_COUNTERS.HK", 2,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>0</Domain><Where><AND><LIKE><FieldID>32</FieldID><StrVal>Q%</StrVal></LIKE><NEQ><FieldID>36</FieldID><StrVal>I</StrVal></NEQ></AND></Where><OrderBy><FieldID>32</FieldID></OrderBy></Select></Query>)"},
{3, "_R_COUNTERS.HK", 2,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>0</Domain><Where><AND><LIKE><FieldID>32</FieldID><StrVal>R%</StrVal></LIKE><NEQ><FieldID>36</FieldID><StrVal>I</StrVal></NEQ></AND></Where><OrderBy><FieldID>32</FieldID></OrderBy></Select></Query>)"},
{3, "_S_COUNTERS.HK", 2,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>0</Domain><Where><AND><LIKE><FieldID>32</FieldID><StrVal>S%</StrVal></LIKE><NEQ><FieldID>36</FieldID><StrVal>I</StrVal></NEQ></AND></Where><OrderBy><FieldID>32</FieldID></OrderBy></Select></Query>)"},
{3, "_T_COUNTERS.HK", 2,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>0</Domain><Where><AND><LIKE><FieldID>32</FieldID><StrVal>T%</StrVal></LIKE><NEQ><FieldID>36</FieldID><StrVal>I</StrVal></NEQ></AND></Where><OrderBy><FieldID>32</FieldID></OrderBy></Select></Query>)"},
{3, "_U_COUNTERS.HK", 2,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>0</Domain><Where><AND><LIKE><FieldID>32</FieldID><StrVal>U%</StrVal></LIKE><NEQ><FieldID>36</FieldID><StrVal>I</StrVal></NEQ></AND></Where><OrderBy><FieldID>32</FieldID></OrderBy></Select></Query>)"},
{3, "_V_COUNTERS.HK", 2,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>0</Domain><Where><AND><LIKE><FieldID>32</FieldID><StrVal>V%</StrVal></LIKE><NEQ><FieldID>36</FieldID><StrVal>I</StrVal></NEQ></AND></Where><OrderBy><FieldID>32</FieldID></OrderBy></Select></Query>)"},
{3, "_W_COUNTERS.HK", 2,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>0</Domain><Where><AND><LIKE><FieldID>32</FieldID><StrVal>W%</StrVal></LIKE><NEQ><FieldID>36</FieldID><StrVal>I</StrVal></NEQ></AND></Where><OrderBy><FieldID>32</FieldID></OrderBy></Select></Query>)"},
{3, "_X_COUNTERS.HK", 2,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>0</Domain><Where><AND><LIKE><FieldID>32</FieldID><StrVal>X%</StrVal></LIKE><NEQ><FieldID>36</FieldID><StrVal>I</StrVal></NEQ></AND></Where><OrderBy><FieldID>32</FieldID></OrderBy></Select></Query>)"},
{3, "_Y_COUNTERS.HK", 2,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>0</Domain><Where><AND><LIKE><FieldID>32</FieldID><StrVal>Y%</StrVal></LIKE><NEQ><FieldID>36</FieldID><StrVal>I</StrVal></NEQ></AND></Where><OrderBy><FieldID>32</FieldID></OrderBy></Select></Query>)"},
{3, "_Z_COUNTERS.HK", 2,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>0</Domain><Where><AND><LIKE><FieldID>32</FieldID><StrVal>Z%</StrVal></LIKE><NEQ><FieldID>36</FieldID><StrVal>I</StrVal></NEQ></AND></Where><OrderBy><FieldID>32</FieldID></OrderBy></Select></Query>)"},
{3, "S&P500_STOCKS", 2046,
 R"(<Query><Subscribe><Return><FieldID>30</FieldID></Return><Domain>16</Domain><Where><EQ><FieldID>115</FieldID><StrVal>SP500</StrVal></EQ></Where></Subscribe></Query>)"},
{0, "_FTSE_INDICES.SI", 0,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>4</Domain><Where><AND><EQ><FieldID>36</FieldID><StrVal>I</StrVal></EQ><LIKE><FieldID>39</FieldID><StrVal>FTSE</StrVal></LIKE></AND></Where><OrderBy><FieldID>32</FieldID></OrderBy></Select></Query>)"},
{0, "_SGX_INDICES.SI", 0,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>4</Domain><Where><AND><EQ><FieldID>36</FieldID><StrVal>I</StrVal></EQ><LIKE><FieldID>39</FieldID><StrVal>ICE_SGX</StrVal></LIKE></AND></Where><OrderBy><FieldID>32</FieldID></OrderBy></Select></Query>)"},
{0, "_INDICES.SI", 0,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>4</Domain><Where><EQ><FieldID>36</FieldID><StrVal>I</StrVal></EQ></Where><OrderBy><FieldID>32</FieldID></OrderBy></Select></Query>)"},
{0, "_INDICES.WLD", 3,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>0</Domain><Where><LIKE><FieldID>36</FieldID><StrVal>I</StrVal></LIKE></Where><OrderBy><FieldID>32</FieldID></OrderBy></Select></Query>)"},
{0, "_CURRENCIES.WLD", 3,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>0</Domain><Where><LIKE><FieldID>36</FieldID><StrVal>X</StrVal></LIKE></Where><OrderBy><FieldID>32</FieldID></OrderBy></Select></Query>)"},
{0, "_COMMODITIES.WLD", 3,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>0</Domain><Where><LIKE><FieldID>36</FieldID><StrVal>F</StrVal></LIKE></Where><OrderBy><FieldID>32</FieldID></OrderBy></Select></Query>)"},
{0, "_INDICES.MY", 1,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>0</Domain><Where><EQ><FieldID>36</FieldID><StrVal>I</StrVal></EQ></Where><OrderBy><FieldID>32</FieldID></OrderBy></Select></Query>)"},
{1, "_REM_ExDividend.SI", 0,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>0</Domain><Where><AND><NEQ><FieldID>36</FieldID><StrVal>I</StrVal></NEQ><OR><LIKE><FieldID>33</FieldID><StrVal>%CD%</StrVal></LIKE><LIKE><FieldID>33</FieldID><StrVal>%XD%</StrVal></LIKE></OR></AND></Where></Select></Query>)"},
{1, "_REM_ExBonus.SI", 0,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>0</Domain><Where><AND><NEQ><FieldID>36</FieldID><StrVal>I</StrVal></NEQ><OR><LIKE><FieldID>33</FieldID><StrVal>%CB%</StrVal></LIKE><LIKE><FieldID>33</FieldID><StrVal>%XB%</StrVal></LIKE></OR></AND></Where></Select></Query>)"},
{1, "_REM_ExRights.SI", 0,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>0</Domain><Where><AND><NEQ><FieldID>36</FieldID><StrVal>I</StrVal></NEQ><OR><LIKE><FieldID>33</FieldID><StrVal>%CR%</StrVal></LIKE><LIKE><FieldID>33</FieldID><StrVal>%XR%</StrVal></LIKE></OR></AND></Where></Select></Query>)"},
{1, "_REM_ExOffer.SI", 0,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>0</Domain><Where><AND><NEQ><FieldID>36</FieldID><StrVal>I</StrVal></NEQ><OR><LIKE><FieldID>33</FieldID><StrVal>%CO%</StrVal></LIKE><LIKE><FieldID>33</FieldID><StrVal>%XO%</StrVal></LIKE></OR></AND></Where></Select></Query>)"},
{1, "_REM_ExEntitlement.SI", 0,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>0</Domain><Where><AND><NEQ><FieldID>36</FieldID><StrVal>I</StrVal></NEQ><OR><LIKE><FieldID>33</FieldID><StrVal>%CE%</StrVal></LIKE><LIKE><FieldID>33</FieldID><StrVal>%XE%</StrVal></LIKE></OR></AND></Where></Select></Query>)"},
{1, "_REM_ExInterest.SI", 0,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>0</Domain><Where><AND><NEQ><FieldID>36</FieldID><StrVal>I</StrVal></NEQ><OR><LIKE><FieldID>33</FieldID><StrVal>%CI%</StrVal></LIKE><LIKE><FieldID>33</FieldID><StrVal>%XI%</StrVal></LIKE></OR></AND></Where></Select></Query>)"},
{1, "_REM_ExAll.SI", 0,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>0</Domain><Where><AND><NEQ><FieldID>36</FieldID><StrVal>I</StrVal></NEQ><OR><LIKE><FieldID>33</FieldID><StrVal>%CA%</StrVal></LIKE><LIKE><FieldID>33</FieldID><StrVal>%XA%</StrVal></LIKE></OR></AND></Where></Select></Query>)"},
{1, "_REM_Other.SI", 0,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>0</Domain><Where><NEQ><FieldID>36</FieldID><StrVal>I</StrVal></NEQ></Where></Select></Query>)"},
{2, "_FA_LowestPE.SI", 0,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>4</Domain><Where><AND><EQ><FieldID>36</FieldID><StrVal>S</StrVal></EQ><GT><FieldID>151</FieldID><IntVal>0</IntVal></GT></AND></Where><OrderBy><FieldID>151</FieldID></OrderBy><Limit><IntVal>100</IntVal></Limit></Select></Query>)"},
{2, "_FA_HighestDividend.SI", 0,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>4</Domain><Where><EQ><FieldID>36</FieldID><StrVal>S</StrVal></EQ></Where><OrderBy><MINUS><IntVal>0</IntVal><FieldID>155</FieldID></MINUS></OrderBy><Limit><IntVal>100</IntVal></Limit></Select></Query>)"},
{2, "_FA_LowestPriceNAV.SI", 0,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>4</Domain><Where><AND><EQ><FieldID>36</FieldID><StrVal>S</StrVal></EQ><GT><FieldID>154</FieldID><IntVal>0</IntVal></GT></AND></Where><OrderBy><FieldID>154</FieldID></OrderBy><Limit><IntVal>100</IntVal></Limit></Select></Query>)"},
{2, "_FA_SmallestMarketCap.SI", 0,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>4</Domain><Where><AND><EQ><FieldID>36</FieldID><StrVal>S</StrVal></EQ><GT><FieldID>156</FieldID><IntVal>0</IntVal></GT></AND></Where><OrderBy><FieldID>156</FieldID></OrderBy><Limit><IntVal>100</IntVal></Limit></Select></Query>)"},
{2, "_FA_HighestPrice52WksHigh.SI", 0,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>4</Domain><Where><AND><EQ><FieldID>36</FieldID><StrVal>S</StrVal></EQ><GT><FieldID>84</FieldID><IntVal>0</IntVal></GT></AND></Where><OrderBy><MINUS><IntVal>0</IntVal><DIVIDE><FieldID>41</FieldID><FieldID>84</FieldID></DIVIDE></MINUS></OrderBy><Limit><IntVal>100</IntVal></Limit></Select></Query>)"},
{2, "_FA_LowestPrice52WksLow.SI", 0,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>4</Domain><Where><AND><AND><EQ><FieldID>36</FieldID><StrVal>S</StrVal></EQ><GT><FieldID>85</FieldID><IntVal>0</IntVal></GT></AND><GT><FieldID>41</FieldID><IntVal>0</IntVal></GT></AND></Where><OrderBy><DIVIDE><FieldID>41</FieldID><FieldID>85</FieldID></DIVIDE></OrderBy><Limit><IntVal>100</IntVal></Limit></Select></Query>)"},
{2, "_FA_HighestDiscount2YearHigh.SI", 0,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>4</Domain><Where><AND><AND><EQ><FieldID>36</FieldID><StrVal>S</StrVal></EQ><GT><FieldID>84</FieldID><IntVal>0</IntVal></GT></AND><GT><FieldID>41</FieldID><IntVal>0</IntVal></GT></AND></Where><OrderBy><DIVIDE><MINUS><FieldID>41</FieldID><FieldID>84</FieldID></MINUS><FieldID>84</FieldID></DIVIDE></OrderBy><Limit><IntVal>100</IntVal></Limit></Select></Query>)"},
{2, "_FA_HighestPerEPS2EPS.SI", 0,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>4</Domain><Where><AND><EQ><FieldID>36</FieldID><StrVal>S</StrVal></EQ><GT><FieldID>150</FieldID><IntVal>0</IntVal></GT></AND></Where><OrderBy><DIVIDE><MINUS><FieldID>150</FieldID><FieldID>166</FieldID></MINUS><FieldID>150</FieldID></DIVIDE></OrderBy><Limit><IntVal>100</IntVal></Limit></Select></Query>)"},
{2, "_FA_LowestPerEPS2EPS.SI", 0,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>4</Domain><Where><AND><EQ><FieldID>36</FieldID><StrVal>S</StrVal></EQ><GT><FieldID>150</FieldID><IntVal>0</IntVal></GT></AND></Where><OrderBy><DIVIDE><MINUS><FieldID>166</FieldID><FieldID>150</FieldID></MINUS><FieldID>150</FieldID></DIVIDE></OrderBy><Limit><IntVal>100</IntVal></Limit></Select></Query>)"},
{2, "_FA_HighestAbsEPS2EPS.SI", 0,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>4</Domain><Where><EQ><FieldID>36</FieldID><StrVal>S</StrVal></EQ></Where><OrderBy><MINUS><FieldID>150</FieldID><FieldID>166</FieldID></MINUS></OrderBy><Limit><IntVal>100</IntVal></Limit></Select></Query>)"},
{2, "_FA_LowestAbsEPS2EPS.SI", 0,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>4</Domain><Where><EQ><FieldID>36</FieldID><StrVal>S</StrVal></EQ></Where><OrderBy><MINUS><FieldID>166</FieldID><FieldID>150</FieldID></MINUS></OrderBy><Limit><IntVal>100</IntVal></Limit></Select></Query>)"},
{2, "_FA_LowestRollingPE.SI", 0,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>4</Domain><Where><AND><EQ><FieldID>36</FieldID><StrVal>S</StrVal></EQ><GT><FieldID>167</FieldID><IntVal>0</IntVal></GT></AND></Where><OrderBy><FieldID>167</FieldID></OrderBy><Limit><IntVal>100</IntVal></Limit></Select></Query>)"},
{2, "_FA_HighestRollingPE.SI", 0,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>4</Domain><Where><AND><EQ><FieldID>36</FieldID><StrVal>S</StrVal></EQ><GT><FieldID>167</FieldID><IntVal>0</IntVal></GT></AND></Where><OrderBy><MINUS><IntVal>0</IntVal><FieldID>167</FieldID></MINUS></OrderBy><Limit><IntVal>100</IntVal></Limit></Select></Query>)"},
{2, "_FA_Other.SI", 0,
 R"(<Query><Select><Return><FieldID>30</FieldID></Return><Domain>4</Domain><Where><EQ><FieldID>36</FieldID><StrVal>S</StrVal></EQ></Where><Limit><IntVal>100</IntVal></Limit></Select></Query>)"},
};

// Calls the public builder for a kind directly, without a monitor group, so that a failure points
// to the builder itself.
qv::Query list_query(int kind, const std::string& name) {
  // The market lists are the default case, not a case of their own, so any number other than the
  // three named kinds ends there.
  switch (kind) {
    case kIndexGroupList:
      // Takes only the name, as do the next two builders: no other part of a key has an influence
      // on them.
      return make_index_group_query(name);
    case kCorporateActionList:
      return make_remark_query(name);
    case kFundamentalList:
      return make_fundamental_query(name);
    default:
      // This builder takes a whole key, so one is made from the name and the kind. It reads only
      // the name of the key; the kind is passed along to complete it.
      return make_top_list_query(InstrumentQuerySubscription(name, kind));
  }
}

// Goes through the complete table. A list that is added to the builders is not covered until it
// gets a row, because the table is not derived from the lists in the builders.
TEST(InstrumentListQueries, EveryListNameGivesItsGoldenStatement) {
  // A mismatch in the market or the text of one row does not stop the loop, so one run shows every
  // row that a change has affected.
  for (const Golden& g : kGolden) {
    // Adds the list name to the failure messages; without it a failed comparison would show only
    // two long documents.
    SCOPED_TRACE(g.name);
    // The name in the row is a character pointer and becomes a temporary string for this call. The
    // query is used after that temporary is gone.
    const qv::Query query = list_query(g.kind, g.name);
    // Checked before the document because the two are independent: a wrong suffix rule would leave
    // the text of most lists unchanged and show up here alone.
    EXPECT_EQ(static_cast<int>(query.market()), g.market);
    // Unlike the other checks, this one leaves the test at once, so the rows after an empty query
    // are not compared. It stands before the translation because there would be nothing to
    // translate.
    ASSERT_FALSE(query.nodes().empty());
    // As an example, "_TOP_PGAPDOWN_STOCKS.MY" has to require non-zero values in 89 and 82, 82
    // below 89, a non-zero 41 and the type S, and then rank by (82 - 89) / 89 with the volume as
    // the second key. A new translator is used for each row, so no state can pass from one row to
    // the next.
    EXPECT_EQ(qv::QueryTranslator().translate(query)->get_content(), g.xml);
  }
}

// Guards the rule that an unknown name gives no statement instead of a broader list. This holds
// only for the market lists: the table above shows that "_REM_Other.SI" and "_FA_Other.SI" do get
// a statement from their builders.
TEST(InstrumentListQueries, ANameThatMatchesNoBuiltInListGivesTheEmptyQuery) {
  // Each name fails for its own reason: lower case, text before the list's name, a suffix on the
  // one name that must match exactly, the cheapest list that counters do not have, a single digit
  // where only "_09_" and capital letters exist, and a universe that is not in the table. The
  // empty name is shorter than any list's name and so matches none.
  for (const char* name : {"_top_a_stocks.MY", "X_TOP_A_STOCKS.MY", "S&P500_STOCKS.MY",
                           "_TOP_CHEP_COUNTERS.MY", "_1_COUNTERS.SI", "_TOP_A_BONDS.MY", ""}) {
    // The empty name leaves a blank trace, which still tells it apart from the others.
    SCOPED_TRACE(name);
    // The absence of nodes is tested, not the market: the query of an unknown name may still carry
    // the market of its suffix.
    EXPECT_TRUE(make_top_list_query(InstrumentQuerySubscription(name, 3)).nodes().empty());
  }
  // A name may carry more after the list's name; the market is its suffix's.
  const qv::Query longer = make_top_list_query(InstrumentQuerySubscription("_TOP_A_STOCKS_X.SI", 3));
  // The added "_X" stands between the list's name and the suffix. The market is still SI, since it
  // is read from the end of the name and not from the place where the match stopped.
  EXPECT_EQ(longer.market(), qv::SI);
  // Shows that the longer name really matched "_TOP_A_STOCKS". The market alone would not prove
  // it, because it is set before any list is tried.
  EXPECT_EQ(longer.kind(), qv::Query::kSubscribe);
}

// Uses one key and fills it step by step, so that each comparison differs from the one before by a
// single setting. The order of the steps matters: each one relies on what the earlier ones have
// left in the key.
TEST(InstrumentListQueries, TheScannerQueryAddsItsConditionOrderAndLimit) {
  // The name is not one of the built-in lists. For a scanner key it only supplies the suffix that
  // sets the market.
  InstrumentQuerySubscription key("SCAN.MY", kScannerQuery);
  EXPECT_TRUE(make_inst_details_query(key).nodes().empty());  // no condition
  // A condition on the volume, field 81, as a user of the scanner might give it. The builder does
  // not look inside it.
  key.expression = qv::make_field_expr(81) > qv::make_int64_expr(1000);
  // Set together with the condition because from now on the builder gets as far as the limit.
  key.limit = 50;
  // The caller's condition comes first and the price condition second. The price is compared with
  // a decimal zero, written as DblVal 0, whereas the built-in lists compare with an integer zero.
  // The order is still empty, so there is no OrderBy element between Where and Limit.
  EXPECT_EQ(qv::QueryTranslator().translate(make_inst_details_query(key))->get_content(),
            "<Query><Select><Return><FieldID>30</FieldID></Return><Domain>4</Domain><Where><AND>"
            "<GT><FieldID>81</FieldID><IntVal>1000</IntVal></GT><GT><FieldID>41</FieldID>"
            "<DblVal>0</DblVal></GT></AND></Where><Limit><IntVal>50</IntVal></Limit></Select>"
            "</Query>");
  // A single sort key, the trade price, ascending as it stands.
  key.order = {qv::make_field_expr(41)};
  // The same document with the OrderBy element added before the limit. The condition is unchanged,
  // which shows that building a query has not altered the expression kept in the key.
  EXPECT_EQ(qv::QueryTranslator().translate(make_inst_details_query(key))->get_content(),
            "<Query><Select><Return><FieldID>30</FieldID></Return><Domain>4</Domain><Where><AND>"
            "<GT><FieldID>81</FieldID><IntVal>1000</IntVal></GT><GT><FieldID>41</FieldID>"
            "<DblVal>0</DblVal></GT></AND></Where><OrderBy><FieldID>41</FieldID></OrderBy>"
            "<Limit><IntVal>50</IntVal></Limit></Select></Query>");
  // The condition and the order stay valid, so the limit is the only possible reason for the
  // exception below.
  key.limit = 0;
  // The exception comes from the builder itself and not from the translator, which is not called
  // here.
  EXPECT_THROW(make_inst_details_query(key), qv::IncompleteError);
}

// Checks the layer above the builders, where a key that leads to no list, to an unknown list or to
// a refused one should have the same outcome: a query without nodes and no exception. The last
// lines add a key that does work, so that a group that returned empty queries for everything would
// not pass.
TEST(InstrumentListQueries, TheGroupIssuesNothingForAKeyWithoutAList) {
  // A local subclass that makes the inherited constructor and make_query usable from the test. It
  // adds no behaviour, so what is called is the group's own code.
  struct Probe : InstrumentQueryMonitorGroup {
    using InstrumentQueryMonitorGroup::InstrumentQueryMonitorGroup;
    using InstrumentQueryMonitorGroup::make_query;
  };
  // A separate scanner key is prepared because it needs more than a name and a kind, which is all
  // the other two keys consist of.
  InstrumentQuerySubscription scanner("SCAN.MY", kScannerQuery);
  // The condition is present on purpose. Without it the builder would return the empty query
  // before reaching the limit, and the test would not see how the group deals with a refusal.
  scanner.expression = qv::make_field_expr(81) > qv::make_int64_expr(0);
  scanner.limit = 0;  // refused by the builder: nothing is issued
  // The three keys stand for three different ways to end without a statement. The first has a name
  // that would match a list, but the kind says that there is none; the second has the right kind
  // and an unknown name; the third makes the builder throw. The scanner key is copied into the
  // list, so it has to be complete before this point.
  for (const InstrumentQuerySubscription& key :
       {InstrumentQuerySubscription("_TOP_A_STOCKS.MY", kNoList),
        InstrumentQuerySubscription("_NO_SUCH_LIST.MY", kMarketList), scanner}) {
    // Two of the keys differ only in details that a failure message would not show, so the name is
    // added to it.
    SCOPED_TRACE(key.name);
    // Each key gets its own group, so the result for one key cannot depend on a query made for
    // another.
    Probe group(key);
    // The key is given again as an argument, because make_query works on the key it is handed. For
    // the scanner key this line also requires that the exception does not leave the group, since
    // an escaping one would fail the test.
    EXPECT_TRUE(group.make_query(key).nodes().empty());
  }
  // A name and a kind that belong together. It also shows that the group sends this kind to the
  // fundamental builder, as the market lists do not know the name.
  Probe fundamental(InstrumentQuerySubscription("_FA_LowestPE.SI", kFundamentalList));
  // The key is read back from the group, so the stored key is tested along with the query. The
  // fundamental screens are plain selects, so the kind of the query tells them apart from the
  // subscribed top lists.
  EXPECT_EQ(fundamental.make_query(fundamental.key()).kind(), qv::Query::kSelect);
}

}  // namespace
}  // namespace data_module
