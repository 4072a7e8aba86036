#include "qv_orbisk/common/xml_prop_exchange.h"

#include <gtest/gtest.h>

#include "kit/prop_sample_fixture.h"

namespace {

using kit::testing::PropSample;

// The root element of a document parsed from the text.
XmlDocument::Pos Root(XmlDocument& doc, const std::string& text) {
  EXPECT_TRUE(doc.set_document(text)) << text;
  doc.reset_position();
  EXPECT_TRUE(doc.find_element()) << text;
  return doc.current();
}

// Stores the sample into a fresh document and returns its text.
std::string StoreToText(PropSample sample, const std::string& start = "<Settings/>") {
  XmlDocument doc;
  XmlPropExchange px(doc, Root(doc, start), false);
  sample.Exchange(px);
  return doc.text();
}

PropSample LoadFromText(const std::string& text) {
  XmlDocument doc;
  XmlPropExchange px(doc, Root(doc, text), true);
  PropSample sample;
  sample.Exchange(px);
  return sample;
}

TEST(XmlPropExchange, StoredSettingsReadBackFromTheDocumentText) {
  const std::string text = StoreToText(PropSample::Filled());
  // The text is well-formed XML in the documented layout.
  XmlDocument check;
  ASSERT_TRUE(check.set_document(text)) << text;
  EXPECT_NE(text.find("<Inner Nested=\"deep\""), std::string::npos) << text;
  EXPECT_NE(text.find("<Item Value=\"6\""), std::string::npos) << text;
  EXPECT_EQ(LoadFromText(text), PropSample::Filled());
}

TEST(XmlPropExchange, MissingOrUnreadableValuesGiveTheDefaults) {
  EXPECT_EQ(LoadFromText("<Settings/>"), PropSample::Defaults());
  PropSample junk = LoadFromText(
      "<Settings Count=\"many\" Ratio=\"\" Flag=\"maybe\" Blob=\"xyz\">"
      "<Item/><Item Value=\"3\"/></Settings>");
  EXPECT_EQ(junk.count, 42);
  EXPECT_EQ(junk.ratio, 2.5);
  EXPECT_TRUE(junk.flag);
  EXPECT_TRUE(junk.blob.empty());
  EXPECT_EQ(junk.items, (std::vector<int>{-7, 3}));
  // An empty attribute is a stored empty text, not a missing one.
  EXPECT_EQ(LoadFromText("<Settings Name=\"\"/>").name, "");
}

TEST(XmlPropExchange, StoringReplacesOldItemsAndKeepsOtherContent) {
  PropSample shorter = PropSample::Filled();
  shorter.items = {9};
  const std::string text = StoreToText(
      shorter, "<Settings><Item Value=\"1\"/><Other keep=\"yes\"/><Item Value=\"2\"/></Settings>");
  EXPECT_EQ(LoadFromText(text).items, std::vector<int>{9});
  EXPECT_NE(text.find("<Other keep=\"yes\"/>"), std::string::npos) << text;
}

// Each list is found or made in one pass; its items must still be the right
// elements when lists of other names sit among them or are read in between.
TEST(XmlPropExchange, ListItemsAreTheirOwnElementsAmongOthers) {
  XmlDocument doc;
  XmlPropExchange px(doc, Root(doc, "<Settings><Row V='0'/><Col V='a'/><Row V='1'/></Settings>"),
                     true);
  auto rows = px.GetEnumerator("Row");
  auto cols = px.GetEnumerator("Col");
  ASSERT_EQ(rows.Begin(), 2u);
  ASSERT_EQ(cols.Begin(), 1u);
  std::string value;
  rows.Item(1)->Exchange("V", value);
  EXPECT_EQ(value, "1");
  cols.Item(0)->Exchange("V", value);
  EXPECT_EQ(value, "a");
  rows.Item(0)->Exchange("V", value);
  EXPECT_EQ(value, "0");

  XmlDocument out;
  XmlPropExchange store(out, Root(out, "<Settings><Keep/></Settings>"), false);
  auto list = store.GetEnumerator("Item");
  const std::size_t n = list.Begin(300);
  for (std::size_t i = 0; i < n; ++i) {
    int number = static_cast<int>(i);
    list.Item(i)->Exchange("Value", number);
  }
  PropSample loaded = LoadFromText(out.text());
  ASSERT_EQ(loaded.items.size(), 300u);
  for (std::size_t i = 0; i < loaded.items.size(); ++i)
    EXPECT_EQ(loaded.items[i], static_cast<int>(i)) << i;
  EXPECT_LT(out.text().find("<Keep/>"), out.text().find("<Item")) << out.text();
}

// The items of a stored list are made as they are opened: those opened out
// of turn, those never opened and what is stored after the list still come
// out as a list stored item by item would.
TEST(XmlPropExchange, AStoredListKeepsItsItemsInTurnHoweverTheyAreOpened) {
  XmlDocument doc;
  {
    XmlPropExchange store(doc, Root(doc, "<Settings/>"), false);
    auto list = store.GetEnumerator("Item");
    ASSERT_EQ(list.Begin(4), 4u);
    int value = 2;
    list.Item(2)->Exchange("Value", value);
    value = 0;
    list.Item(0)->Exchange("Value", value);
    std::string name = "after";
    store.Exchange("Name", name);
    store.GetSection("Tail")->Exchange("Name", name);
  }
  EXPECT_EQ(doc.text(),
            "<Settings Name=\"after\">\r\n<Item Value=\"0\"/>\r\n<Item/>\r\n<Item Value=\"2\"/>"
            "\r\n<Item/>\r\n<Tail Name=\"after\"/>\r\n</Settings>");
  XmlDocument unopened;
  {
    XmlPropExchange store(unopened, Root(unopened, "<Settings/>"), false);
    store.GetEnumerator("Item").Begin(2);
  }
  EXPECT_EQ(unopened.text(), "<Settings>\r\n<Item/>\r\n<Item/>\r\n</Settings>");
}

TEST(XmlPropExchange, NamesThatAreNoXmlNamesAreRefused) {
  XmlDocument doc;
  XmlPropExchange px(doc, Root(doc, "<Settings/>"), false);
  std::string value = "v";
  EXPECT_THROW(px.Exchange("bad name", value), std::invalid_argument);
  EXPECT_THROW(px.GetSection("1st"), std::invalid_argument);
  XmlPropExchange nowhere(doc, 0, false);
  EXPECT_THROW(nowhere.Exchange("Name", value), std::logic_error);
}

}  // namespace
