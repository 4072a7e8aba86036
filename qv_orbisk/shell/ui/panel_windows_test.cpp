/*
 * Checks what RegisterPanelWindows leaves behind in the shared objects: makers in the factory, a
 * link builder in the news opener and a formula chooser for the screener. Each test registers
 * first and then goes through the public entry points, up to a real criteria pane that opens the
 * real formula dialog. Since those objects outlive a test, the tests put back or empty what they
 * changed before they end.
 */
#include "qv_orbisk/shell/ui/panel_windows.h"

#include <gtest/gtest.h>

#include <string>

#include <wx/frame.h>
#include <wx/toolbar.h>

#include "qv_orbisk/formula/formula_library.h"
#include "qv_orbisk/formula/ui/formula_dialog.h"
#include "qv_orbisk/listviews/market_ticker_list.h"
#include "qv_orbisk/listviews/stock_caption.h"
#include "qv_orbisk/panels/panelet_factory.h"
#include "qv_orbisk/scanner/screener_config.h"
#include "qv_orbisk/scanner/ui/criteria_task_panel.h"
#include "qv_orbisk/shell/memory_settings_fixture.h"
#include "qv_orbisk/shell/redirect_links.h"
#include "qv_orbisk/widgets/news_list.h"
#include "testing/gui/gui_harness.h"

namespace {

TEST(PanelWindows, NewsTickerCaptionStockListingsAndTradingPanesAreRealWindows) {
  RegisterPanelWindows();
  PaneletFactoryImpl& factory = PaneletFactoryImpl::instance();
  // Types 0, 34 and 35 are included to cover makers set through the other registration calls as
  // well as the direct ones.
  for (int type : {9, 29, 0, 34, 35}) EXPECT_TRUE(factory.has_window_maker(type)) << type;
  PaneletPtr ticker = factory.create_panelet(29, 0, -1);
  EXPECT_NE(std::dynamic_pointer_cast<qv2::CMarketTickerPanel>(ticker), nullptr);
  PaneletPtr caption = factory.create_panelet(0, 0, -1);
  EXPECT_NE(std::dynamic_pointer_cast<qv2::CStockCaptionPanel>(caption), nullptr);
  for (int type : {9, 29, 0, 34, 35}) factory.set_window_maker(type, {});
}

TEST(PanelWindows, NewsLinksGoToTheDefaultPortalWhenTheStoredSiteIsNotAWebAddress) {
  RegisterPanelWindows();
  // The default site is global, so it is kept here and put back at the end.
  const std::string saved = default_site_url();
  set_default_site_url("https://default.test");
  {
    qv::testing::MemorySettings settings;
    settings.set_site("ftp://portal.test");
    // An ftp address does not count as a web address, so the default site is used. In the id "N
    // 1&x" the space becomes %20 and the ampersand %26; unencoded, the ampersand would end the id
    // parameter early.
    EXPECT_EQ(widget::NewsOpener::instance().Address({30, "N 1&x"}),
              "https://default.test/home/redirect.html?&type=qv_news_by_id&id=N%201%26x"
              "&platform=orbisk");
    settings.set_site("https://portal.test");
    // The address follows the new site without another registration, because the builder runs at
    // each call.
    EXPECT_EQ(widget::NewsOpener::instance().Address({353, "S1"}),
              "https://portal.test/home/redirect.html?&type=sgx_annoucement_by_id&id=S1"
              "&platform=orbisk");
  }
  set_default_site_url(saved);
  widget::NewsOpener::instance().SetLinkBuilder({});
  for (int type : {9, 29, 0, 34}) PaneletFactoryImpl::instance().set_window_maker(type, {});
}

// The screener's "Add Custom TA" and "Edit criteria" open the program's
// formula manager listing the criteria formulas; what the user picks there
// becomes a criteria group, what the manager reports changed replaces it.
TEST(ScreenerCustomFormula, TheFormulaManagerChoosesAndReplacesTheCriteriaPanesIndicators) {
  namespace gui = qv::testing::gui;
  RegisterPanelWindows();
  FormulaLibrary& library = FormulaLibrary::instance();
  // Two groups of different GroupType are loaded, so the test can tell whether the dialog filters:
  // CHARTIND must stay out of the criteria list and MYIND must appear in it.
  ASSERT_TRUE(library.ReadNamespaces(
      "<?xml version=\"1.0\"?><Namespaces Name=\"FML\">"
      "<Namespace Name=\"Chart only\" GroupType=\"0\"><Program Name=\"CHARTIND\">"
      "<FullName>Chart only</FullName><Code IsEnabled=\"true\">OUT : CLOSE;</Code></Program>"
      "</Namespace><Namespace Name=\"Mine\" GroupType=\"3\"><Program Name=\"MYIND\">"
      "<FullName>Mine</FullName><Code IsEnabled=\"true\">OUT : MA(CLOSE, N);</Code><Params>"
      "<FormulaParam Name=\"N\" DefaultValue=\"10\" MinValue=\"2\" MaxValue=\"250\" "
      "ParamType=\"integer\"/></Params></Program></Namespace></Namespaces>"));
  ScreenerConfig config;
  CriteriaPanelModel model(config, 0, &library);
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Screener", wxPoint(40, 40), wxSize(320, 480));
  auto* page = new CCriteriaPanelPage(frame, model);
  ASSERT_TRUE(gui::ShowAndWait(*frame));
  CCriteriaTaskPanel& panel = page->Panel();

  // What the manager showed when it opened, and the user's act in it.
  struct Opened {
    int kind = -1;
    std::string selected;
    std::vector<std::string> listed;
  };
  // ShowModal blocks the test, so the act is queued with CallAfter before the dialog is opened and
  // runs inside the dialog's own event loop. If no dialog is up, kind stays -1 and the checks
  // afterwards fail. EndModal lets the blocked call return. The Opened object is held by reference
  // and must outlive the queued call.
  const auto drive = [&](Opened& opened, std::function<void(CFormulaDialog&)> act) {
    panel.CallAfter([&opened, act] {
      CFormulaDialog* dialog = CFormulaDialog::Current();
      if (!dialog) return;
      formula_editor::FormulaTreeModel& tree = dialog->Model();
      opened.kind = tree.Kind();
      if (const FormulaDefinition* d = tree.DefinitionOf(tree.Selection()))
        opened.selected = d->name;
      for (const FormulaDefinition* d : tree.Definitions()) opened.listed.push_back(d->name);
      act(*dialog);
      dialog->EndModal(wxID_CANCEL);
    });
  };

  // "Add Custom TA" on the pane's toolbar: MYIND picked with OK.
  Opened added;
  drive(added, [](CFormulaDialog& dialog) {
    dialog.SelectFormula("MYIND");
    dialog.OnOk();
  });
  wxCommandEvent press(wxEVT_TOOL, CCriteriaTaskPanel::kAddCustomTA);
  press.SetEventObject(page->ToolBar());
  // Handled synchronously: by the time it returns, the dialog has opened, run the queued act and
  // closed, so the results can be checked at once.
  page->ToolBar()->ProcessWindowEvent(press);
  EXPECT_EQ(added.kind, formula_editor::kCriteriaKind);
  EXPECT_EQ(added.listed, std::vector<std::string>{"MYIND"}) << "chart-only groups not offered";
  EXPECT_EQ(CFormulaDialog::Current(), nullptr);
  ASSERT_EQ(model.GroupCount(), 1);
  const auto& member = model.Groups()[0].members.front();
  EXPECT_EQ(member->key, "MYIND");
  EXPECT_TRUE(member->isCustomTA);
  ASSERT_EQ(panel.GetGroupCount(), 1);
  EXPECT_EQ(panel.GetGroupCaption(0), member->caption);

  // "Edit criteria": the manager opens on the group's formula; the formula
  // reported gone takes its group away.
  Opened edited;
  drive(edited, [](CFormulaDialog& dialog) {
    // Plays the manager's report by calling the attached listeners directly; the empty new name
    // says that MYIND no longer exists.
    dialog.Model().for_each([](formula_editor::FormulaListListener* listener) {
      listener->OnFormulaChanged("MYIND", std::string(), true);
    });
  });
  panel.EditCriteria(0);
  EXPECT_EQ(edited.kind, formula_editor::kCriteriaKind);
  EXPECT_EQ(edited.selected, "MYIND");
  EXPECT_EQ(model.GroupCount(), 0);
  // The model is checked before pending events are handled, the pane's groups after them.
  gui::Flush();
  EXPECT_EQ(panel.GetGroupCount(), 0);

  // Destroy on a top-level window is deferred, so the flush lets the frame and its page go while
  // the model they use is still in scope.
  frame->Destroy();
  gui::Flush();
  library.ClearNamespaces();
  set_custom_formula_chooser({});
  for (int type : {9, 29, 0, 34, 35}) PaneletFactoryImpl::instance().set_window_maker(type, {});
}

}  // namespace
