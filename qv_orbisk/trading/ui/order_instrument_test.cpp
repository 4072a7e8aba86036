// An order's instrument by its security id or by its full name, and when
// market 5's list is read again.
#include "qv_orbisk/trading/ui/order_instrument.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace trading {
namespace {

class OrderInstrumentFinderTest : public ::testing::Test {
 protected:
  OrderInstrumentFinder finder_{
      [this](const std::string& code) {
        asked_.push_back(code);
        const auto it = cache_.find(code);
        if (it == cache_.end()) return Instrument("UN");
        Instrument i;
        i.code = code;
        i.short_name = it->second;
        return i;
      },
      [this] { return list_; }};
  std::map<std::string, std::string> cache_ = {{"FKLIH7.MD", "FKLI H7"},
                                               {"FCPOF7.MD", "FCPO F7"}};
  std::vector<data_module::InstrumentEntry> list_;
  std::vector<std::string> asked_;
};

TEST_F(OrderInstrumentFinderTest, BySecurityIdAsACodeOfMarketFiveElseByFullName) {
  list_ = {{"FCPO F7", "FCPOF7.MD", "Crude Palm Oil Jan 2017"},
           {"FCPO F7X", "OTHER.MD", "Crude Palm Oil Jan 2017"}};
  EXPECT_EQ(finder_.Find("FKLIH7", "whatever").short_name, "FKLI H7");
  EXPECT_EQ(asked_.back(), "FKLIH7.MD");
  // The first entry of a full name wins.
  EXPECT_EQ(finder_.Find("", "Crude Palm Oil Jan 2017").short_name, "FCPO F7");
  // No such full name: an empty record, so the row's symbol is "-".
  const Instrument none = finder_.Find("", "Crude palm oil jan 2017");
  EXPECT_EQ(none.short_name, "");
  EXPECT_EQ(none.type, "");
  EXPECT_EQ(finder_.ListReads(), 1);
}

TEST_F(OrderInstrumentFinderTest, TheListIsReadAgainWhileEmptyAndAfterAReload) {
  // Market 5 had not loaded: every lookup tries again.
  EXPECT_EQ(finder_.Find("", "Crude Palm Oil Jan 2017").short_name, "");
  EXPECT_EQ(finder_.Find("", "Crude Palm Oil Jan 2017").short_name, "");
  EXPECT_EQ(finder_.ListReads(), 2);
  list_ = {{"FCPO F7", "FCPOF7.MD", "Crude Palm Oil Jan 2017"}};
  EXPECT_EQ(finder_.ShortName("", "Crude Palm Oil Jan 2017"), "FCPO F7");
  EXPECT_EQ(finder_.ListReads(), 3);
  // Kept now: neither the list nor the cache is asked again.
  const std::size_t asked = asked_.size();
  EXPECT_EQ(finder_.ShortName("", "Crude Palm Oil Jan 2017"), "FCPO F7");
  EXPECT_EQ(asked_.size(), asked);
  // Another market's load changes nothing; market 5's reload is read.
  finder_.on_instruments_loaded(1);
  EXPECT_EQ(finder_.ShortName("", "Crude Palm Oil Jan 2017"), "FCPO F7");
  EXPECT_EQ(finder_.ListReads(), 3);
  list_ = {{"FCPO F7", "FKLIH7.MD", "Crude Palm Oil Jan 2017"}};
  finder_.on_instruments_loaded(5);
  EXPECT_EQ(finder_.ShortName("", "Crude Palm Oil Jan 2017"), "FKLI H7");
  EXPECT_EQ(finder_.ListReads(), 4);
}

}  // namespace
}  // namespace trading
