#include <gtest/gtest.h>

#include "qv_orbisk/chart/canvas/chart_canvas_fixture.h"
#include "qv_orbisk/chart/canvas/formula_panel.h"
#include "qv_orbisk/common/xml_prop_exchange.h"
#include "qv_orbisk/formula/formula_library.h"
#include "qv_orbisk/formula/script_formula.h"

namespace {

std::string program(const std::string& name, const std::string& code) {
  return "<Program Name=\"" + name + "\"><Code>" + code +
         "</Code><Params><FormulaParam Name=\"N\" DefaultValue=\"5\" MinValue=\"1\" "
         "MaxValue=\"250\" ParamType=\"integer\"/></Params></Program>";
}

std::string space(const std::string& name, int groupType, const std::string& programs) {
  return "<?xml version=\"1.0\"?><Namespaces Name=\"FML\"><Namespace Name=\"" + name +
         "\" GroupType=\"" + std::to_string(groupType) + "\">" + programs +
         "</Namespace></Namespaces>";
}

class PanePersistenceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    FormulaLibrary& library = FormulaLibrary::instance();
    // A partner study is listed in the partner group; its code is read from
    // a plain namespace, as the name index keeps the definition read last.
    library.ReadNamespaces(space("PaneTestPartner", 4, program("PSA_TREND", "")));
    library.ReadNamespaces(space(
        "PaneTestPlain", 5,
        program("PANEMA", "M1 : MA(CLOSE, N);") + program("PANESUM", "S1 : SUM(CLOSE, N);") +
            program("PSA_TREND", "T1 : CLOSE;") + program("GONE", "G1 : CLOSE;")));
  }

  // The pane stored into a fresh settings element, as text.
  static std::string Store(FormulaPanel& pane) {
    XmlDocument doc;
    doc.set_document("<Pane/>");
    doc.reset_position();
    doc.find_element();
    XmlPropExchange px(doc, doc.current(), false);
    pane.DoPropExchange(px, 0);
    return doc.text();
  }

  static std::shared_ptr<FormulaPanel> Load(const std::string& text, bool entitled = true) {
    auto pane = std::make_shared<FormulaPanel>("Ind_X", 1, qv::testing::ProbeTheme());
    pane->SetStudyEntitlement([entitled](const std::string&) { return entitled; });
    XmlDocument doc;
    EXPECT_TRUE(doc.set_document(text)) << text;
    doc.reset_position();
    doc.find_element();
    XmlPropExchange px(doc, doc.current(), true);
    pane->DoPropExchange(px, 0);
    return pane;
  }

  static std::vector<std::string> Descriptions(const FormulaPanel& pane) {
    std::vector<std::string> texts;
    for (const auto& f : pane.GetFormulas()) texts.push_back(f->GetDescription());
    return texts;
  }
};

TEST_F(PanePersistenceTest, APaneRoundTripsWithItsFormulasAndTheirStyles) {
  auto pane = std::make_shared<FormulaPanel>("Ind_X", 1, qv::testing::ProbeTheme());
  auto ma = FormulaLibrary::instance().CreateFormula("PANEMA(13)");
  auto sum = FormulaLibrary::instance().CreateFormula("PANESUM(4)");
  ASSERT_TRUE(ma && sum);
  auto style = std::make_shared<VisualAttribute>();
  style->color = OptionalColor(0xFF123456);
  ma->SetVisualAttribute("M1", style);
  pane->AddFormula(sum);
  pane->AddFormula(ma);
  pane->SetCloseable(false);
  const std::string text = Store(*pane);

  auto loaded = Load(text);
  EXPECT_EQ(Descriptions(*loaded), Descriptions(*pane)) << text;
  EXPECT_FALSE(loaded->IsCloseable());
  const auto restored = loaded->FindFormula(ma->GetDescription());
  ASSERT_TRUE(restored);
  ASSERT_TRUE(restored->GetVisualAttribute("M1"));
  EXPECT_EQ(restored->GetVisualAttribute("M1")->color.argb, 0xFF123456u);
  // Stored again, the pane reads the same.
  EXPECT_EQ(Store(*loaded), text);
}

// What cannot be restored is left out; the rest keeps its saved order.
TEST_F(PanePersistenceTest, FormulasThatCannotBeRestoredAreSkipped) {
  struct Case {
    const char* what;
    std::string names;
    bool entitled;
    std::vector<std::string> expected;
  };
  auto entry = [](const std::string& name) { return "<Formula Name=\"" + name + "\"/>"; };
  const std::vector<Case> cases = {
      {"unknown formula", entry("PANEMA(3)") + entry("NOSUCHTHING(2)") + entry("PANESUM(2)"), true,
       {"PANEMA(3)", "PANESUM(2)"}},
      {"unreadable call text", entry("PANEMA(3") + entry("") + entry("PANESUM(2)"), true,
       {"PANESUM(2)"}},
      {"partner study, entitled", entry("PSA_TREND(3)") + entry("PANESUM(2)"), true,
       {"PSA_TREND(3)", "PANESUM(2)"}},
      {"partner study, not entitled", entry("PSA_TREND(3)") + entry("PANESUM(2)"), false,
       {"PANESUM(2)"}},
  };
  for (const Case& c : cases) {
    const auto pane = Load("<Pane Closeable=\"1\">" + c.names + "</Pane>", c.entitled);
    EXPECT_EQ(Descriptions(*pane), c.expected) << c.what;
    EXPECT_TRUE(pane->IsCloseable()) << c.what;
  }
  // A pane stored without the flag loads as not closeable.
  EXPECT_FALSE(Load("<Pane/>")->IsCloseable());
}

}  // namespace
