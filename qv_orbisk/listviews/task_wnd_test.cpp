/*
 * Checks the step panes at three levels: the texts they supply, the layout Render computes, and a
 * live pane that is resized inside a frame. The layout tests draw into an offscreen image and
 * compare the returned bottoms, so they need no exact font metrics. The last test asks the panelet
 * factory for the stock frame's panels and checks their concrete types.
 */
#include "qv_orbisk/listviews/task_wnd.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <memory>
#include <string>
#include <vector>

#include "kit/wx/canvas.h"
#include "qv_orbisk/listviews/factsheet_frame.h"
#include "qv_orbisk/listviews/stock_panels.h"
#include "qv_orbisk/listviews/stock_summary_view.h"
#include "qv_orbisk/panels/panelet_factory.h"
#include "testing/gui/gui_harness.h"

namespace {

namespace gui = qv::testing::gui;

// The callback fills bottoms by reference, so this relies on Draw having run it before returning.
std::vector<int> RenderAt(const CTaskWnd& pane, int width) {
  kit::OffscreenImage image({width, 400}, *wxWHITE);
  std::vector<int> bottoms;
  image.Draw([&](kit::Canvas& canvas) { bottoms = pane.Render(canvas, wxRect(0, 0, width, 400)); });
  return bottoms;
}

TEST(TaskWndTest, StepsOfEachPane) {
  WizardPane1 one;
  WizardPane2 two;
  ASSERT_EQ(one.GetSteps().size(), 2u);
  ASSERT_EQ(two.GetSteps().size(), 2u);
  EXPECT_STREQ(one.GetSteps()[0].first, "Step 1.");
  EXPECT_STREQ(two.GetSteps()[1].first, "Step 2.");
  EXPECT_NE(std::string(one.GetSteps()[0].second).find("except for intraday chart."),
            std::string::npos);
  EXPECT_NE(std::string(two.GetSteps()[0].second).find("You can select multiple icons."),
            std::string::npos);
  // The base class supplies no steps: Render fills the background and returns before it measures
  // text.
  CTaskWnd none;
  EXPECT_TRUE(RenderAt(none, 300).empty());
}

TEST(TaskWndTest, NarrowerPanesWrapIntoMoreLines) {
  WizardPane1 pane;
  const std::vector<int> wide = RenderAt(pane, 900);
  // At 900 the text gets 853 pixels, at 220 only 173, so both explanations need more lines in the
  // narrow pane.
  const std::vector<int> narrow = RenderAt(pane, 220);
  ASSERT_EQ(wide.size(), 2u);
  ASSERT_EQ(narrow.size(), 2u);
  EXPECT_GT(narrow[0], wide[0]);
  EXPECT_GT(narrow[1], wide[1]);
  // Each step starts 13 pixels below the explanation before it.
  EXPECT_GT(narrow[1] - narrow[0], 13);
}

TEST(TaskWndTest, PaneRewrapsWhenResized) {
  // wxWidgets deletes the frame and, with it, the child pane; hence the plain pointers.
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Wizard", wxPoint(40, 40), wxSize(520, 260));
  auto* pane = new WizardPane2();
  ASSERT_TRUE(pane->Create(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0));
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(pane, 1, wxEXPAND);
  frame->SetSizer(sizer);
  ASSERT_TRUE(gui::ShowAndWait(*frame));
  gui::SaveScreenshot(*frame, "wizard-pane-wide");
  frame->SetSize(wxSize(260, 300));
  // The new size may arrive later than the SetSize call, so the test waits for the pane itself to
  // become narrow before taking the second picture.
  ASSERT_TRUE(gui::RunUntil([&] { return pane->GetClientSize().x < 300; }));
  gui::SaveScreenshot(*frame, "wizard-pane-resized");
  frame->Destroy();
  gui::Flush();
}

TEST(StockPanelsTest, FactoryMakesTheStockFramePanels) {
  PaneletFactoryImpl factory;
  qv2::RegisterStockPanels(factory);
  for (int type : {1, 2, 13, 24, 25}) EXPECT_TRUE(factory.has_window_maker(type)) << type;
  auto quick = factory.create_panelet(1, 0, -1);
  // The cast gives null both for a missing panel and for one of another type, so one check covers
  // both.
  EXPECT_NE(dynamic_cast<CHeightAdjustablePane<CStockSummaryQuickView>*>(quick.get()), nullptr);
  auto sheet = factory.create_panelet(13, 0, -1);
  EXPECT_NE(dynamic_cast<CWndPanel<CFactsheetFrame>*>(sheet.get()), nullptr);
  EXPECT_NE(dynamic_cast<qv2::AttachableObserver*>(sheet.get()), nullptr)
      << "the docked fact sheet follows the linked code";
  auto wizard = factory.create_panelet(25, 0, -1);
  EXPECT_NE(dynamic_cast<CWndPanel<WizardPane2>*>(wizard.get()), nullptr);
}

}  // namespace
