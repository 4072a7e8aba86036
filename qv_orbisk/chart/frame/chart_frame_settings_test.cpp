// The frame's settings document: written and read through the profile store
// and the template store's XML, the simplified form, durations by caption,
// and the keys a layout template leaves out.
#include <gtest/gtest.h>

#include <cstdlib>

#include "kit/memory_prop_exchange.h"
#include "kit/wx/profile_prop_exchange.h"
#include "kit/wx/profile_store.h"
#include "qv_orbisk/chart/frame/chart_frame_fixture.h"
#include "qv_orbisk/common/xml_document.h"
#include "qv_orbisk/common/xml_prop_exchange.h"
#include "testing/file_text.h"

namespace {

using qv::testing::ChartFrameTest;
using qv::testing::RecordingCanvas;
using qv::testing::RecordingListener;

// Writes a frame's state through a property exchange, reads it into another frame and compares the
// two. Save and Load wrap one in-memory exchange, opened with false for writing and true for
// reading; mode 0 carries the whole document and kTemplateMode the layout subset. Take flattens
// the frame and its canvas into a line of text, so a whole restart compares as two strings. Where
// two charts have to be told apart, the second frame gets a canvas of its own, while the fake
// panels and bars stay shared.
class ChartFrameSettingsTest : public ChartFrameTest {
 protected:
  static std::shared_ptr<kit::PropNode> Save(ChartFrameModel& frame, int mode) {
    // The exchange fills a shared node, so the tree stays usable after the exchange goes out of
    // scope, and callers can alter it before loading.
    auto node = std::make_shared<kit::PropNode>();
    kit::MemoryPropExchange px(node, false);
    frame.DoPropExchange(px, mode);
    return node;
  }
  static void Load(ChartFrameModel& frame, std::shared_ptr<kit::PropNode> node, int mode) {
    // The move takes this function's own pointer, so a caller that passed a copy can load the same
    // tree again.
    kit::MemoryPropExchange px(std::move(node), true);
    frame.DoPropExchange(px, mode);
  }
  static std::string Text(const std::shared_ptr<kit::PropNode>& node, const std::string& key) {
    // A missing key reads as "(none)", which sets it apart from a stored empty text. The key must
    // hold text: std::get throws for another type.
    const auto it = node->values.find(key);
    if (it == node->values.end()) return "(none)";
    return std::get<std::string>(it->second);
  }

  // Everything the document holds of one frame, as text: what a restart
  // must read back.
  static std::string Take(const ChartFrameModel& frame, const RecordingCanvas& on) {
    std::ostringstream text;
    // Panes, theme details and drawings come from the canvas and the rest from the frame, so a
    // value restored on one side alone shows as a difference. "; period" has no blank after it
    // because the caption brings its own, as in " [1 Week]". The cast lets the const frame reach
    // Durations().
    text << "symbol " << frame.GetSymbol() << "; studies " << frame.GetStudiesName()
         << "; template " << frame.GetTemplateName() << "; panes " << on.Describe() << "; period"
         << frame.GetPeriodCaption() << "; duration "
         << const_cast<ChartFrameModel&>(frame).Durations().FindText(frame.GetDuration())
         << "; scale " << frame.GetScaleCommand() << "; theme " << frame.GetThemeCommand()
         << "; grid " << on.theme->GridMode << "; crosshair " << on.theme->CrosshairStyle
         << "; width " << on.theme->LineWidth << "; drawings";
    for (const std::string& d : on.drawings) text << " " << d;
    text << (on.drawingsShown ? " shown" : " hidden") << "; recent";
    // The newest code comes first: C52.SI and then D05.SI read as "D05.SI C52.SI".
    for (const std::string& code : frame.GetRecentCodes()) text << " " << code;
    return text.str();
  }
};

TEST_F(ChartFrameSettingsTest, TheDocumentSurvivesARestart) {
  auto frame = Ready(0xFFF, false);
  frame->SetSymbol("C52.SI");
  frame->SetSymbol("D05.SI");
  frame->OnEditBoxText("CycleEdit", "1WEEK");
  frame->OnUnitsEdit("75", 0);
  frame->OnScaleCommand(12166);
  frame->AddFormula("MA(13)");
  frame->AddFormula("RSI");
  frame->SetTemplateName("Swing trading");
  // Drawings and name go in before command 12119, which stores what the chart holds at that
  // moment.
  canvas.drawings = {"trend", "arc"};
  frame->SetStudiesName("Lines");
  frame->OnStudiesCommand(12119);  // saved for D05.SI, so the restart finds them
  canvas.theme->LineWidth = 2.5f;
  canvas.theme->GridMode = 3;
  canvas.theme->CrosshairStyle = 1;
  canvas.drawingsShown = false;
  const std::string before = Take(*frame, canvas);
  // Pins the starting state too, since comparing two charts that both missed a setting would pass.
  // MA(13) shares the main pane and is described with its input, MA(Close,13), while RSI gets a
  // pane and its default of 14.
  ASSERT_EQ(before,
            "symbol D05.SI; studies Lines; template Swing trading; panes Main#0: MAIN MA(Close,13) | "
            "Ind_VOL#0: VOL(10) | Ind_RSI#0: RSI(14); period [1 Week]; duration 75 Units; scale "
            "12166; theme 12250; grid 3; crosshair 1; width 2.5; drawings trend arc hidden; recent "
            "D05.SI C52.SI");

  const auto file = Home() / "restart.ini";
  {
    // This store is flushed and destroyed before another opens the same path, so the values read
    // later come from the file.
    kit::ProfileStore store(file);
    kit::ProfilePropExchange px(store, "ChartFrame", false);
    frame->DoPropExchange(px, 0);
    ASSERT_TRUE(store.Flush()) << store.GetFlushError();
  }
  frame.reset();

  RecordingCanvas second;
  auto restarted = Ready(0xFFF, false, &second);
  // Attached before the load, so that the template name announced during it is caught.
  RecordingListener listener;
  restarted->attach(&listener);
  kit::ProfileStore store(file);
  kit::ProfilePropExchange px(store, "ChartFrame", true);
  restarted->DoPropExchange(px, 0);
  EXPECT_EQ(Take(*restarted, second), before);
  EXPECT_EQ(restarted->Durations().FindText(restarted->GetDuration()), "75 Units");
  EXPECT_TRUE(restarted->IsSettingsLoaded());
  EXPECT_NE(std::find(listener.events.begin(), listener.events.end(), "template Swing trading"),
            listener.events.end());
  // The listener is declared after the frame and so is destroyed first; detaching keeps the frame
  // from holding a dangling pointer.
  restarted->detach(&listener);

  // The same document as the template store's XML is well formed.
  XmlDocument doc;
  ASSERT_TRUE(doc.set_document("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Setting/>\n"));
  // The position has to stand on the root element before current() is taken, because the exchange
  // works below that element. The reading side does the same.
  doc.reset_position();
  ASSERT_TRUE(doc.find_element());
  XmlPropExchange xml(doc, doc.current(), false);
  restarted->DoPropExchange(xml, 0);
  const auto path = Home() / "frame.xml";
  ASSERT_TRUE(write_template_file(path.string(), doc.text()));
  RecordingCanvas third;
  // A third chart that has seen neither the first frame nor the profile file, so a match can come
  // from the XML alone.
  auto fromXml = Ready(0xFFF, false, &third);
  XmlDocument read;
  ASSERT_TRUE(read.load_file(path.string()));
  read.reset_position();
  ASSERT_TRUE(read.find_element());
  XmlPropExchange back(read, read.current(), true);
  fromXml->DoPropExchange(back, 0);
  EXPECT_EQ(Take(*fromXml, third), before);
  // By now both round trips have been checked; without the tool just the outside opinion on
  // well-formedness is lost.
  if (std::system("xmllint --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xmllint";
  const std::string command = "xmllint --noout '" + path.string() + "' 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << qv::testing::ReadWholeFile(path);
}

// A screen layout restores a panel's settings before the frame's starting
// layout runs: the restored chart stays as it was, whether or not a default
// layout template (here one of daily bars) is in the store.
TEST_F(ChartFrameSettingsTest, SettingsRestoredBeforeTheStartingLayoutAreKept) {
  for (const bool withDefaultTemplate : {false, true}) {
    SCOPED_TRACE(withDefaultTemplate);
    RecordingCanvas first;
    auto frame = Ready(0xFFF, false, &first);
    // Stores the default template while the chart still has daily bars and no RSI. Were the
    // starting layout to load it over the restored document, the weekly period and the RSI pane
    // would be gone from the comparison.
    if (withDefaultTemplate) frame->OnTemplateCommand(12122);
    frame->SetSymbol("D05.SI");
    frame->OnEditBoxText("CycleEdit", "1WEEK");
    frame->AddFormula("RSI");
    auto stored = std::make_shared<kit::PropNode>();
    kit::MemoryPropExchange save(stored, false);
    frame->DoPropExchange(save, 0);
    const std::string before = Take(*frame, first);
    frame.reset();

    RecordingCanvas second;
    // Built by hand so that the load can come between PostInstallPanes and OnInitialLayout.
    auto restored = std::make_unique<ChartFrameModel>(0xFFF, false, second, Services(), &panels,
                                                      &bars);
    second.frame = restored.get();
    restored->PostInstallPanes();
    kit::MemoryPropExchange load(stored, true);
    restored->DoPropExchange(load, 0);
    restored->OnInitialLayout();  // the message the frame posted itself
    EXPECT_EQ(Take(*restored, second), before);
    EXPECT_FALSE(restored->IsInitPending());
  }
}

TEST_F(ChartFrameSettingsTest, ASimplifiedDocumentChangesOnlyTheSymbol) {
  auto frame = Ready(0xFFF, false);
  const std::string panes = canvas.Describe();
  auto node = std::make_shared<kit::PropNode>();
  node->values["Simplified"] = std::string("Yes");
  node->values["Symbol"] = std::string("D05.SI");
  // Duration and scale are both captions the full form understands, so their being ignored is due
  // to the "Simplified" key: "1 Week" would give 7 days and "Logarithm" 12166, but 365 days and
  // 12165 remain.
  node->values["Duration"] = std::string("1 Week");
  node->values["Scale"] = std::string("Logarithm");
  Load(*frame, node, 0);
  EXPECT_EQ(frame->GetSymbol(), "D05.SI");
  EXPECT_EQ(frame->GetDuration(), ChartDuration::Days(365));
  EXPECT_EQ(frame->GetScaleCommand(), 12165);
  EXPECT_EQ(canvas.Describe(), panes);
  // A simplified document does not count as loaded settings, unlike the full one in the restart
  // above.
  EXPECT_FALSE(frame->IsSettingsLoaded());
}

// A window restored from a layout gives its frame the whole document before
// the frame's starting layout comes: the restored chart stays as it was,
// with no default panes added to it.
TEST_F(ChartFrameSettingsTest, ADocumentLoadedBeforeTheStartingLayoutIsKept) {
  auto frame = Ready(0xFFF, false);
  const auto node = Save(*frame, 0);
  const std::string panes = canvas.Describe();
  RecordingCanvas second;
  auto restored = std::make_unique<ChartFrameModel>(0xFFF, false, second, Services(), &panels,
                                                    &bars);
  second.frame = restored.get();
  restored->PostInstallPanes();
  Load(*restored, node, 0);
  restored->OnInitialLayout();
  // Equal text also rules out a second volume pane, which a starting layout run on top of the
  // document could add.
  EXPECT_EQ(second.Describe(), panes);
  EXPECT_FALSE(restored->IsInitPending());
}

TEST_F(ChartFrameSettingsTest, DurationsScalesAndThemesByCaption) {
  struct Case {
    const char* duration;
    ChartDuration expected;
  };
  // A number before "Units" is a count of bars, with a leading blank allowed. A negative number,
  // one too large for a 32-bit int and plain words give 0 bars, while text that is no known
  // caption, the empty one included, falls back to one day.
  const Case cases[] = {
      {"1 Week", ChartDuration::Days(7)},
      {"75 Units", ChartDuration::Bars(75)},
      {" 12 Units", ChartDuration::Bars(12)},
      {"Units", ChartDuration::Bars(500)},  // the list entry as it stands
      {"-5 Units", ChartDuration::Bars(0)},
      {"99999999999 Units", ChartDuration::Bars(0)},
      {"many Units", ChartDuration::Bars(0)},
      {"All", ChartDuration::All()},
      {"a fortnight", ChartDuration::Days(1)},
      {"", ChartDuration::Days(1)},
  };
  // A new frame for each case, so that a text which changes nothing cannot pass on the value left
  // by the case before.
  for (const Case& c : cases) {
    RecordingCanvas fresh;
    auto frame = Ready(0xFFF, false, &fresh);
    auto node = std::make_shared<kit::PropNode>();
    node->values["Duration"] = std::string(c.duration);
    node->values["Scale"] = std::string("Logarithm");
    node->values["Theme"] = std::string("Plum");
    Load(*frame, node, 0);
    EXPECT_EQ(frame->GetDuration(), c.expected) << c.duration;
    EXPECT_EQ(frame->GetScaleCommand(), 12166);
    EXPECT_EQ(frame->GetThemeCommand(), 0);  // not in the list: no theme
  }
}

TEST_F(ChartFrameSettingsTest, RecentCodesOnlyWithTheSymbolList) {
  auto withList = Ready(0xFFF, false);
  withList->SetSymbol("D05.SI");
  const auto saved = Save(*withList, 0);
  ASSERT_EQ(saved->sections.count("RecentCode"), 1u);

  RecordingCanvas other;
  auto without = Ready(0xFFF & ~kFeatureSymbolList, false, &other);
  without->SetSymbol("O39.SI");
  const auto plain = Save(*without, 0);
  EXPECT_EQ(plain->sections.count("RecentCode"), 0u);
  // The stored tree has a "RecentCode" section that this frame did not write, which shows that the
  // feature bit governs reading as well as writing.
  Load(*without, saved, 0);  // a stored list is not read either
  EXPECT_EQ(without->GetRecentCodes(), (std::deque<std::string>{"D05.SI", "O39.SI"}));
  // D05.SI came in as the stored symbol, which a shown code always adds.

  // A hand-edited list keeps the first of each code, 21 at the most.
  auto list = std::make_shared<kit::PropNode>();
  {
    kit::MemoryPropExchange px(list, false);
    kit::PropEnumerator codes = px.GetEnumerator("RecentCode");
    codes.Begin(30);
    // Items 0 to 24 are C0 to C24 with item 3 left empty, and 25 to 29 repeat C0 to C4. Dropping
    // the empty one puts C4 at index 3 and each later code one place lower, so the 21st entry,
    // index 20, is C21.
    for (std::size_t i = 0; i < 30; ++i) {
      std::string code = i == 3 ? std::string() : "C" + std::to_string(i % 25) + ".SI";
      codes.Item(i)->Exchange("Val", code);
    }
  }
  Load(*withList, list, 0);
  ASSERT_EQ(withList->GetRecentCodes().size(), 21u);
  // The tree has no symbol, and D05.SI is no longer in front: the loaded list takes the place of
  // the earlier one.
  EXPECT_EQ(withList->GetRecentCodes().front(), "C0.SI");
  EXPECT_EQ(withList->GetRecentCodes()[3], "C4.SI");  // the empty entry skipped
  EXPECT_EQ(withList->GetRecentCodes().back(), "C21.SI");
}

TEST_F(ChartFrameSettingsTest, ALayoutTemplateLeavesOutTheFramesOwnKeys) {
  auto frame = Ready(0xFFF, false);
  frame->SetSymbol("D05.SI");
  frame->SetStudiesName("Lines");
  const auto layout = Save(*frame, SerializableUI::kTemplateMode);
  for (const char* key : {"Symbol", "StudiesName", "ToolBar", "ShowStudies"})
    EXPECT_EQ(layout->values.count(key), 0u) << key;
  EXPECT_EQ(layout->sections.count("RecentCode"), 0u);
  EXPECT_EQ(Text(layout, "Duration"), "1 Year");
  EXPECT_EQ(Text(layout, "View"), "1DAY");

  // Loading one keeps the code and shows it with the loaded duration.
  layout->values["Duration"] = std::string("1 Month");
  // Planted by hand, since saving in this mode leaves the key out; loading has to ignore it as
  // well.
  layout->values["Symbol"] = std::string("O39.SI");
  const std::size_t requests = source->requests.size();
  Load(*frame, layout, SerializableUI::kTemplateMode);
  EXPECT_EQ(frame->GetSymbol(), "D05.SI");
  EXPECT_EQ(frame->GetStudiesName(), "Lines");
  EXPECT_EQ(frame->GetDuration(), ChartDuration::Days(30));
  // Exactly one request: the loaded settings are applied together and the data is asked for once,
  // not once per changed setting.
  ASSERT_EQ(source->requests.size(), requests + 1);
  EXPECT_EQ(source->requests.back().code, "D05.SI");
}

TEST_F(ChartFrameSettingsTest, TheToolbarKeepsItsFavouritesInTheDocument) {
  auto frame = Ready(0xFFF, false);
  Load(*frame, std::make_shared<kit::PropNode>(), 0);  // none stored: the defaults
  EXPECT_EQ(bars.favouriteVersions, (std::vector<int>{0}));
  const auto saved = Save(*frame, 0);
  ASSERT_EQ(saved->sections.count("FavouriteDrawingTools"), 1u);
  Load(*frame, saved, 0);
  // A document with the section reads back as 2 where the empty one gave 0, so the two cases can
  // be told apart.
  EXPECT_EQ(bars.favouriteVersions.back(), 2);
}

TEST_F(ChartFrameSettingsTest, AnUnreadableChartPartLeavesTheDefaultChart) {
  auto frame = Ready(0xFFF, false);
  frame->AddFormula("RSI");
  auto node = Save(*frame, 0);
  node->values["Duration"] = std::string("3 Months");
  // Switched on after the save, so the document itself is whole and just the canvas part of the
  // load fails.
  canvas.failLoading = true;
  Load(*frame, node, 0);
  // The added RSI pane is gone too: the frame goes back to the default panes and does not keep
  // what it showed before the load.
  EXPECT_EQ(canvas.Describe(), "Main#0: MAIN | Ind_VOL#0: VOL(10)");
  EXPECT_EQ(frame->GetDuration(), ChartDuration::Days(90));  // the rest still counts
}

}  // namespace
