/*
 * Calls the fact-sheet handler directly, without a running server, for two stocks and an index.
 * The pages are searched as plain text for their own figures, and the requests meant for other
 * handlers must be declined.
 */
#include "peers/web_service/fact_sheet_endpoints.h"

#include <gtest/gtest.h>

#include <string>

namespace peers {
namespace {

// Turns a declined request into a marker text, so that it cannot be mistaken for an answer with an
// empty body.
std::string answer(FactSheetEndpoints& sheets, const std::string& target) {
  WebService::Request request;
  request.method = "GET";
  request.target = target;
  WebService::Reply reply;
  return sheets.Handler()(request, reply) ? reply.body : std::string("(not answered)");
}

TEST(FactSheetEndpoints, EachInstrumentHasAPageOfItsOwnFiguresLoadingNothingFromElsewhere) {
  FactSheetEndpoints sheets;
  sheets.AddInstrument("SI0006.SI", 0.715, false);
  sheets.AddInstrument("SI0010.SI", 6.12, false);
  sheets.AddInstrument("STI.SI", 3210.5, true);
  const std::string first = answer(sheets, "/home/redirect.html?&type=factsheet&id=SI0006.SI");
  const std::string second = answer(sheets, "/home/redirect.html?&type=factsheet&id=SI0010.SI");
  const std::string index = answer(sheets, "/home/redirect.html?&type=factsheet&id=STI.SI");
  EXPECT_NE(first.find("<title>factsheet SI0006.SI</title>"), std::string::npos);
  EXPECT_NE(first.find("<td>0.715</td>"), std::string::npos) << first;
  EXPECT_NE(first.find("PE ratio"), std::string::npos);
  // Two stocks, two sets of figures; an index has no valuation figures.
  EXPECT_NE(first.substr(first.find("<table>")), second.substr(second.find("<table>")));
  EXPECT_EQ(index.find("PE ratio"), std::string::npos);
  EXPECT_NE(index.find("52-week high"), std::string::npos);
  // An absolute link or a src attribute could make a browser fetch something, so neither may occur
  // in any of the three pages.
  for (const std::string& page : {first, second, index}) {
    EXPECT_EQ(page.find("http"), std::string::npos);
    EXPECT_EQ(page.find("src="), std::string::npos);
  }
  // Others are left to the other pages: an unknown code, another type.
  EXPECT_EQ(answer(sheets, "/home/redirect.html?&type=factsheet&id=ZZZ.SI"), "(not answered)");
  // The code is a registered one here, so only the type can be the reason for declining.
  EXPECT_EQ(answer(sheets, "/home/redirect.html?&type=news&id=SI0006.SI"), "(not answered)");
}

}  // namespace
}  // namespace peers
