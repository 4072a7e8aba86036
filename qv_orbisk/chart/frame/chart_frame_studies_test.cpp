// Indicators and their panes, comparisons, the built-in study templates,
// and the layouts and studies the frame keeps in the template store.
#include <gtest/gtest.h>

#include <filesystem>

#include <wx/defs.h>

#include "kit/wx/message_box.h"
#include "qv_orbisk/chart/frame/chart_frame_fixture.h"
#include "qv_orbisk/formula/script_formula.h"

namespace {

namespace fs = std::filesystem;
using qv::testing::ChartFrameTest;
using qv::testing::RecordingCanvas;

// Drives the frame by command ids and formula calls, then reads the outcome from the fake canvas,
// panels and bars and from the template files on disk. bars.answer and studiesOption play the
// user's reply and setting, so they must be set before the command that consults them. Files saved
// by one command or frame stay in the store for the next, which is how loading, renaming and
// following a saved layout are exercised; where a leftover file would blur a result, the folder is
// removed first.
class ChartFrameStudiesTest : public ChartFrameTest {
 protected:
  // Every template file under the store, by path below its root.
  std::vector<std::string> StoredFiles() const {
    std::vector<std::string> files;
    const fs::path root = CTemplateGroupHelper::GetRootFolder();
    // With the error code a store folder that does not exist yet gives an empty list instead of an
    // exception, and an error midway ends the walk.
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
      // The store's own version files are no templates.
      if (it->is_regular_file() && it->path().extension() == ".xml") files.push_back(fs::relative(it->path(), root).string());
    }
    // Directory order is unspecified, and callers compare the whole list.
    std::sort(files.begin(), files.end());
    return files;
  }
};

TEST_F(ChartFrameStudiesTest, IndicatorsGetPanesOfTheirOwnOrTheMainPane) {
  auto frame = Ready();
  frame->SetTemplateName("Swing");
  frame->AddFormula("RSI");
  // The same indicator again is not refused: it gets a second pane under the same name with index
  // 1.
  frame->AddFormula("RSI");
  frame->AddFormula("MA(13)");  // drawn over the prices
  // An unknown formula leaves the chart as it is, as the pane list below shows.
  frame->AddFormula("NO_SUCH_THING(1)");
  EXPECT_EQ(canvas.Describe(),
            "Main#0: MAIN MA(Close,13) | Ind_VOL#0: VOL(10) | Ind_RSI#0: RSI(14) | Ind_RSI#1: RSI(14)");
  for (const auto& pane : canvas.panes) {
    if (pane->GetName() == "Main") continue;
    EXPECT_FLOAT_EQ(canvas.shares[pane.get()], 0.4f) << pane->GetName();
  }
  EXPECT_EQ(frame->GetTemplateMenuCaption(), "Template");  // no longer the saved layout
  // Indicators reach the indicator panel; the price formula the compare one.
  EXPECT_EQ(panels.indicators.size(), 4u);
  EXPECT_EQ(panels.comparisons, (std::vector<std::string>{"MAIN"}));

  // Taking out a pane's last formula takes out the pane.
  const auto second = canvas.FindPanel("Ind_RSI", 1);
  // The third argument is true to place the formula and false to take it out.
  frame->PlaceFormula(second, second->GetFormulas().front(), false, nullptr);
  EXPECT_EQ(canvas.FindPanel("Ind_RSI", 1), nullptr);
  EXPECT_EQ(panels.indicators.size(), 3u);
  // Placing without a pane makes one at the lowest free index, before the given pane.
  const auto rsi = FormulaLibrary::instance().CreateFormula("RSI(9)");
  frame->PlaceFormula(nullptr, rsi, true, canvas.FindPanel("Ind_VOL", 0));
  EXPECT_EQ(canvas.Describe(),
            "Main#0: MAIN MA(Close,13) | Ind_RSI#1: RSI(9) | Ind_VOL#0: VOL(10) | Ind_RSI#0: RSI(14)");

  // Clicks select the panel of the formula's kind.
  frame->OnFormulaClicked(canvas.panes[1], rsi);
  frame->OnFormulaClicked(canvas.panes[0], canvas.panes[0]->GetFormulas().front());
  frame->OnFormulaClicked(canvas.panes[0], nullptr);
  EXPECT_EQ(panels.groups, (std::vector<int>{12090, 12092}));
}

// "% Relative" shows the compare counters each time it is chosen; the other
// scales leave the option bar alone.
TEST_F(ChartFrameStudiesTest, TheRelativeScaleSelectsTheCompareGroupEachTime) {
  auto frame = Ready();
  frame->SetSymbol("D05.SI");
  // Drops what setting up the chart may have selected, so that the list holds the scale commands'
  // doing alone.
  panels.groups.clear();
  frame->OnScaleCommand(12164);
  // The scale is already relative here, yet the group is selected again; treating an unchanged
  // scale as nothing to do would break this.
  frame->OnScaleCommand(12164);
  EXPECT_EQ(frame->GetScaleCommand(), 12164);
  frame->OnScaleCommand(12166);
  EXPECT_EQ(frame->GetScaleCommand(), 12166);
  EXPECT_EQ(panels.groups, (std::vector<int>{12092, 12092}));
  EXPECT_EQ(bars.captions[12229], "Logarithm");
}

TEST_F(ChartFrameStudiesTest, ACounterIsComparedOnceInRelativeScale) {
  auto frame = Ready();
  frame->AddCompareCounter("O39.SI");
  frame->AddCompareCounter("O39.SI");
  EXPECT_EQ(canvas.Describe(), "Main#0: MAIN Compare('O39.SI') | Ind_VOL#0: VOL(10)");
  // Comparing switched the scale by itself, as no scale command was sent.
  EXPECT_EQ(frame->GetScaleCommand(), 12164);
  frame->ResetRelativeScale();
  EXPECT_EQ(frame->GetScaleCommand(), 12165);
  frame->OnScaleCommand(12166);
  frame->ResetRelativeScale();  // only from "% Relative"
  EXPECT_EQ(frame->GetScaleCommand(), 12166);
  EXPECT_EQ(panels.comparisons, (std::vector<std::string>{"MAIN", "Compare('O39.SI')"}));
}

TEST_F(ChartFrameStudiesTest, TheStyleIconReadsThePriceFormulasStockStyle) {
  auto frame = Ready();
  canvas.SetDataProvider(source->last);
  // The price formula has outputs to read only once data has arrived, and the loop takes its
  // attribute from the first of them.
  source->last->Deliver({1, 2, 3});
  const auto main = canvas.FindPanel("Main", 0);
  const auto price = main->GetFormulas().front();
  const struct {
    int style;
    int icon;
  } cases[] = {{0, 10166}, {1, 10143}, {2, 10165}, {3, 10140}, {4, 10145}, {5, 10144}};
  for (const auto& c : cases) {
    const auto outputs = main->GetFormulaOutputs(price);
    ASSERT_FALSE(outputs.empty());
    // A copy is changed, so the new style can reach the chart only through SetVisualAttribute and
    // not by altering the output in place.
    auto attribute = std::make_shared<VisualAttribute>(outputs.front()->visualAttribute);
    attribute->stockStyle = c.style;
    price->SetVisualAttribute(outputs.front()->name, attribute);
    // The frame learns of the new style from this call and then sets the toolbar icon.
    frame->OnFormulaChanged(main, price);
    EXPECT_EQ(bars.icons[ChartFrameModel::kChartStyleControl], c.icon) << c.style;
    EXPECT_EQ(frame->GetChartStyleIcon(), c.icon) << c.style;
  }
  canvas.RemoveAllPanels();
  // Without a main pane there is no style to read, and the icon falls back to the one of style 2.
  EXPECT_EQ(frame->GetChartStyleIcon(), 10165);
}

TEST_F(ChartFrameStudiesTest, StudyTemplate30011KeepsTheDrawings) {
  // The masks differ in the lowest bit; the branch below tests kFeatureDrawings to choose between
  // drawings kept and drawings removed.
  for (const std::uint32_t features : {0xFFFu, 0xFFEu}) {
    RecordingCanvas on;
    auto frame = Ready(features, false, &on);
    frame->AddFormula("RSI");
    on.drawings = {"trend", "arc"};
    on.undoable = true;
    // The template takes its name from the caption of the button with its command id.
    bars.buttons[30011] = "Moving Averages";
    frame->ApplyStudyTemplate(30011);
    EXPECT_EQ(on.Describe(), "Main#0: MAIN MA(Close,13) MA(Close,26) | Ind_VOL#0: VOL(10)");
    // The panes are rebuilt by the template, and the main one must still refuse to be closed.
    EXPECT_FALSE(on.FindPanel("Main", 0)->IsCloseable());
    if (features & kFeatureDrawings) {
      EXPECT_EQ(on.drawings, (std::vector<std::string>{"trend", "arc"}));
    } else {
      EXPECT_TRUE(on.drawings.empty());
    }
    EXPECT_EQ(frame->GetTemplateName(), "Moving Averages");
    frame->ApplyStudyTemplate(30001);  // a partner list: the main pane and the volume
    // The moving averages go as well: a template replaces the studies of the one before and does
    // not add to them.
    EXPECT_EQ(on.Describe(), "Main#0: MAIN | Ind_VOL#0: VOL(10)");
  }
}

TEST_F(ChartFrameStudiesTest, ALayoutAppliedKeepsTheDrawings) {
  auto frame = Ready();
  frame->AddFormula("RSI");
  // Set before the command, which asks its question while it saves.
  bars.answer = 2;  // not to every chart
  frame->OnTemplateCommand(12122);  // "Save as Default"
  EXPECT_EQ(bars.questions.back().caption, "Apply changes to all charts using this template");
  EXPECT_EQ(frame->GetTemplateName(), "Default [Dynamic Charts]");
  EXPECT_EQ(StoredFiles(), (std::vector<std::string>{"StockChart/Default [Dynamic Charts].xml"}));
  const auto menu = frame->GetLayoutMenu();
  ASSERT_EQ(menu.size(), 1u);
  EXPECT_EQ(menu[0].id, 40001);

  // Moves the chart away from the saved layout, so that loading it has something to bring back.
  frame->ApplyStudyTemplate(30011);
  canvas.drawings = {"trend"};
  canvas.undoable = false;
  frame->OnTemplateCommand(40001);
  EXPECT_EQ(canvas.Describe(), "Main#0: MAIN | Ind_VOL#0: VOL(10) | Ind_RSI#0: RSI(14)");
  EXPECT_EQ(canvas.drawings, (std::vector<std::string>{"trend"}));
  EXPECT_FALSE(canvas.undoable);  // nothing could be undone before
  EXPECT_EQ(frame->GetTemplateName(), "Default [Dynamic Charts]");
  // Layout ids count from 40001, so with one stored layout 40002 points past the end and is
  // ignored.
  frame->OnTemplateCommand(40002);  // beyond the list
  EXPECT_EQ(canvas.Describe(), "Main#0: MAIN | Ind_VOL#0: VOL(10) | Ind_RSI#0: RSI(14)");
  // Without the template dialogs "Save as..." and "Organize..." are off.
  for (const int id : {12120, 12158, 12121, 12159}) EXPECT_FALSE(frame->IsTemplateCommandEnabled(id));
  EXPECT_TRUE(frame->IsTemplateCommandEnabled(12122));
  // Sending a disabled command directly must do nothing either, since a command may arrive without
  // its menu entry.
  frame->OnTemplateCommand(12120);
  frame->OnTemplateCommand(12158);
  EXPECT_EQ(frame->GetTemplateName(), "Default [Dynamic Charts]");
}

TEST_F(ChartFrameStudiesTest, ASavedLayoutReachesTheFramesShowingIt) {
  auto saver = Ready();
  RecordingCanvas showing, other;
  auto follower = Ready(0xFFF, false, &showing);
  auto stranger = Ready(0xFFF, false, &other);
  // The follower keeps the name it started with, which is the one command 12122 saves under; this
  // frame is given another and must be left out.
  stranger->SetTemplateName("Mine");
  saver->AddFormula("RSI");
  // 1 agrees to pass the change on to the other charts; the test above answers 2.
  bars.answer = 1;
  saver->OnTemplateCommand(12122);
  EXPECT_EQ(showing.Describe(), "Main#0: MAIN | Ind_VOL#0: VOL(10) | Ind_RSI#0: RSI(14)");
  EXPECT_EQ(other.Describe(), "Main#0: MAIN | Ind_VOL#0: VOL(10)");
  // A name no longer in the store changes nothing.
  ChartTemplate::instance().NotifyChanged("Mine");
  EXPECT_EQ(other.Describe(), "Main#0: MAIN | Ind_VOL#0: VOL(10)");
}

TEST_F(ChartFrameStudiesTest, TheFormerDefaultLayoutIsLoadedAndRenamed) {
  {
    auto first = Ready();
    first->AddFormula("RSI");
    // The group is given a pointer to this list, which therefore has to outlive it. The store is
    // used directly because the frame's own command saves under the present name.
    TemplateList list(ChartFrameModel::kLayoutKind);
    CTemplateGroupHelper group(&list, {}, get_template_extension());
    SerializableUIAdapter layout([&](kit::PropExchange& px) { first->DoPropExchange(px, 1); });
    ASSERT_TRUE(group.SaveAs(&layout, "Default [Dynamic TA Chart]"));
  }
  RecordingCanvas fresh;
  auto frame = Ready(0xFFF, false, &fresh);
  // The RSI pane can come only from the stored file, as nothing was added to this frame.
  EXPECT_EQ(fresh.Describe(), "Main#0: MAIN | Ind_VOL#0: VOL(10) | Ind_RSI#0: RSI(14)");
  // One file, under the new name: the old one was renamed and not copied.
  EXPECT_EQ(StoredFiles(), (std::vector<std::string>{"StockChart/Default [Dynamic Charts].xml"}));
  EXPECT_EQ(frame->GetTemplateMenuCaption(), "Template");
}

TEST_F(ChartFrameStudiesTest, MenuCaptionsKeepToEighteenCharacters) {
  auto frame = Ready();
  frame->SetTemplateName("Eighteen character");
  EXPECT_EQ(frame->GetTemplateMenuCaption(), "Eighteen character");
  frame->SetTemplateName("Nineteen characters");
  // 19 characters are one too many: the first 15 stay and three dots bring the caption back to 18.
  EXPECT_EQ(frame->GetTemplateMenuCaption(), "Nineteen charac...");
  frame->SetStudiesName("Default");
  EXPECT_EQ(frame->GetStudiesMenuCaption(), "Studies");
  frame->SetStudiesName("Nineteen characters");
  canvas.undoable = true;  // an unsaved drawing
  // The star for unsaved drawings follows the shortened name and is not counted in the 18.
  EXPECT_EQ(frame->GetStudiesMenuCaption(), "Nineteen charac...*");
}

TEST_F(ChartFrameStudiesTest, TheCountDownSavesTheStudies) {
  auto frame = Ready();
  frame->SetSymbol("D05.SI");
  canvas.drawings = {"trend"};
  canvas.undoable = true;
  struct Case {
    int option;
    int answer;
    std::size_t questions;
    bool saved;
  };
  // Option 0 asks and follows the answer, 1 saves without asking and 2 does neither. The answers
  // beside 1 and 2 are the opposite of the outcome, which shows they are not consulted.
  const Case cases[] = {{0, 2, 1, false}, {2, 1, 0, false}, {0, 1, 1, true}, {1, 2, 0, true}};
  for (const Case& c : cases) {
    // A file left by an earlier case would look like a save in this one.
    fs::remove_all(CTemplateGroupHelper::GetRootFolder() + "/StockChartStudy");
    bars.questions.clear();
    studiesOption = c.option;
    bars.answer = c.answer;
    frame->OfferToSaveStudies();
    ASSERT_EQ(bars.questions.size(), c.questions) << c.option;
    if (c.questions) {
      EXPECT_EQ(bars.questions[0].caption, "Save studies for Name of D05.SI as Default");
      EXPECT_EQ(bars.questions[0].message, "Please click OK to save studies, or Cancel to skip?");
      EXPECT_EQ(bars.questions[0].seconds, 15);
    }
    EXPECT_EQ(StoredFiles() == std::vector<std::string>{"StockChartStudy/D05.SI.xml"}, c.saved)
        << c.option << " " << c.answer;
  }
  // Studies without a name are kept under the default one.
  fs::remove_all(CTemplateGroupHelper::GetRootFolder() + "/StockChartStudy");
  // Option 1 is still set from the last case, so the save needs no answer. The file is named after
  // the code, hence the same path as before.
  frame->SetStudiesName("");
  frame->OfferToSaveStudies();
  EXPECT_EQ(StoredFiles(), (std::vector<std::string>{"StockChartStudy/D05.SI.xml"}));

  // Another code: the old one's studies are offered first, then the new
  // code's come up (none yet).
  studiesOption = 1;
  fs::remove_all(CTemplateGroupHelper::GetRootFolder() + "/StockChartStudy");
  // The order matters: D05.SI's drawings must be stored before the new code's studies replace them
  // on the canvas.
  frame->SetSymbol("O39.SI");
  EXPECT_EQ(StoredFiles(), (std::vector<std::string>{"StockChartStudy/D05.SI.xml"}));
  EXPECT_TRUE(canvas.drawings.empty());
  // The drawing was cleared by the switch, so it can only have come back from the stored file.
  frame->SetSymbol("D05.SI");
  EXPECT_EQ(canvas.drawings, (std::vector<std::string>{"trend"}));
}

TEST_F(ChartFrameStudiesTest, StudiesMenuOffersThirtyAndLoadsByCommand) {
  auto frame = Ready();
  frame->SetSymbol("D05.SI");
  // One more than the menu holds. Names from S100 to S130 keep three digits, so the number can be
  // read back out of them.
  for (int i = 0; i < 31; ++i) {
    canvas.drawings = {"line " + std::to_string(i)};
    frame->SetStudiesName("S" + std::to_string(100 + i));
    bars.answer = 1;
    frame->OnStudiesCommand(12119);
  }
  const auto menu = frame->GetStudiesMenu();
  ASSERT_EQ(menu.size(), 30u);
  // The ids run from 12058, so the 30th entry has 12058 + 29 = 12087.
  EXPECT_EQ(menu.back().id, 12087);
  canvas.undoable = false;
  frame->OnStudiesCommand(12058 + 4);
  EXPECT_EQ(frame->GetStudiesName(), menu[4].name);
  const int saved = std::stoi(menu[4].name.substr(1)) - 100;
  EXPECT_EQ(canvas.drawings, (std::vector<std::string>{"line " + std::to_string(saved)}));
  const auto shown = canvas.drawings;
  // 12088 comes right after the last entry's id, where a range check off by one would load
  // something.
  frame->OnStudiesCommand(12088);  // the sub-menu's own id loads nothing
  EXPECT_EQ(canvas.drawings, shown);
  EXPECT_EQ(frame->GetStudiesName(), menu[4].name);
  frame->OnStudiesCommand(12056);  // "Hide studies"
  EXPECT_FALSE(canvas.drawingsShown);
}

TEST_F(ChartFrameStudiesTest, CodesThatCouldLeaveTheStudiesFolderNameNone) {
  const std::string longCode(64, 'A');
  for (const std::string& code : {std::string("../x"), std::string("A/B"), longCode}) {
    RecordingCanvas on;
    auto frame = Ready(0xFFF, false, &on);
    // Answers message boxes in place of a user and keeps them for the checks below.
    kit::ScopedMessageBoxCapture boxes(wxID_OK);
    frame->SetSymbol(code);
    // The chart accepts the code as it is; just the storing of studies is refused.
    ASSERT_EQ(frame->GetSymbol(), code);
    on.drawings = {"trend"};
    on.undoable = true;
    // This option saves without asking, so a missing file is due to the code and not to a declined
    // question.
    studiesOption = 1;
    frame->OnStudiesCommand(12119);
    frame->OfferToSaveStudies();
    EXPECT_TRUE(frame->GetStudiesMenu().empty());
    EXPECT_TRUE(StoredFiles().empty()) << code;
    ASSERT_FALSE(boxes.Shown().empty()) << code;
    EXPECT_EQ(boxes.Shown().front().caption, "Error");
    EXPECT_NE(boxes.Shown().front().text.find(code), std::string::npos);
  }
  // An empty chart has no studies and says nothing of them.
  kit::ScopedMessageBoxCapture boxes(wxID_OK);
  auto empty = Ready();
  empty->OnStudiesCommand(12119);
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_TRUE(ChartFrameModel::is_studies_folder_code("D05.SI"));
  EXPECT_TRUE(ChartFrameModel::is_studies_folder_code("BRK-B_1.US"));
  // 32 characters are the longest accepted code and 33 the first refused. Single dots, hyphens and
  // underscores pass, two dots in a row do not.
  EXPECT_TRUE(ChartFrameModel::is_studies_folder_code(std::string(32, 'A')));
  EXPECT_FALSE(ChartFrameModel::is_studies_folder_code(std::string(33, 'A')));
  EXPECT_FALSE(ChartFrameModel::is_studies_folder_code("a..b"));
  EXPECT_FALSE(ChartFrameModel::is_studies_folder_code(""));
}

TEST_F(ChartFrameStudiesTest, SnapshotsComeBackOnlyUnderTheirName) {
  auto frame = Ready();
  canvas.drawings = {"trend"};
  canvas.undoable = true;
  // The flag is false to take a snapshot and true to bring one back.
  frame->SnapshotDrawingObjects("RSI", false);
  canvas.drawings = {"other"};
  // The names differ, so the stored drawings stay unused and the canvas keeps its own.
  frame->SnapshotDrawingObjects("MACD", true);
  EXPECT_EQ(canvas.drawings, (std::vector<std::string>{"other"}));
  // Cleared so that the flag checked below must have been set by the restore itself.
  canvas.undoable = false;
  frame->SnapshotDrawingObjects("RSI", true);
  EXPECT_EQ(canvas.drawings, (std::vector<std::string>{"trend"}));
  EXPECT_TRUE(canvas.undoable);  // recorded as it could be undone then
}

TEST_F(ChartFrameStudiesTest, AChangedIndicatorIsMadeAgainWithItsValues) {
  auto frame = Ready();
  frame->AddFormula("RSI(9)");
  const auto pane = canvas.FindPanel("Ind_RSI", 0);
  // Keeping the old formula alive means its replacement cannot be allocated at the same address,
  // which would make the pointer comparison meaningless.
  const auto old = pane->GetFormulas().front();
  // The bare name finds RSI(9) in its pane, and the new formula takes over the 9 instead of the
  // default 14.
  frame->ReloadFormula("RSI");
  ASSERT_EQ(pane->GetFormulaCount(), 1);
  EXPECT_NE(pane->GetFormulas().front(), old);
  EXPECT_EQ(pane->GetFormulas().front()->GetDescription(), "RSI(9)");
  frame->SetTemplateName("Swing");
  frame->ReloadFormula("MACD");  // not on the chart: added
  EXPECT_NE(canvas.FindPanel("Ind_MACD", 0), nullptr);
  // Adding MACD changed the layout, so the frame gives up the name "Swing".
  EXPECT_EQ(frame->GetTemplateMenuCaption(), "Template");
}

}  // namespace
