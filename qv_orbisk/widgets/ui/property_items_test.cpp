/*
 * Drives a property grid and its custom rows in a shown window, and checks both what the rows
 * store and what they show. The main fixture builds one grid and gathers refusal messages and the
 * labels of changed rows in two lists that the tests compare. Input comes as hand-made mouse and
 * key events or as text put in a row's editor, and the event loop runs before results that may
 * come later, such as popups, are read. A derived fixture adds a list of levels; the last test
 * builds its own frame to follow the buttons in category rows.
 */
#include "qv_orbisk/widgets/ui/property_items.h"

#include <gtest/gtest.h>

#include <wx/bmpbuttn.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <cmath>

#include <wx/dcmemory.h>
#include <wx/dateevt.h>
#include <wx/textctrl.h>
#include <wx/settings.h>

#include "testing/gui/gui_harness.h"

namespace {

namespace gui = qv::testing::gui;

// The frame owns the grid and the grid owns the rows appended to it, so the pointers here are
// borrowed and no test deletes a row. A property that is never appended is a local variable of its
// test instead.
class PropertyItemsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "Properties", wxPoint(40, 40), wxSize(360, 300));
    grid = new CPropertyItemsGrid(frame);
    // This handler and the one below capture the fixture, so TearDown destroys the frame and
    // flushes while the two lists still exist.
    grid->SetErrorHandler([this](const std::string& message) { errors.push_back(message); });
    grid->Bind(wxEVT_PG_CHANGED, [this](wxPropertyGridEvent& e) {
      changed.push_back(e.GetProperty()->GetLabel().utf8_string());
    });
    // Current colours, default colours and names go together by index: swatch 0 is 0xFF00A000 with
    // the default 0xFF008000, named "Green".
    colors = new CCustomItemColor("Up/Down Color", {0xFF00A000u, 0xFFC00000u},
                                  {0xFF008000u, 0xFF800000u}, {"Green", "Red"});
    grid->Append(colors);
    // Starts at 2 and takes whole numbers from 1 to 10, which is why later entries of 25 and 3.4
    // end as 10 and 3.
    weight = new CCustomItemSpin("Line Weight", 2, 0, 1, 1, 10);
    grid->Append(weight);
    shift = new CCustomItemSpin("Horizontal Shift", 0, 0, 1, -32768, 32767);
    grid->Append(shift);
    // The current text outranks the initial index 0: "Visible" is found at index 1, and that is
    // where the choice test starts.
    visibility = new CStringItemsEnum("Visibility", 0, "Visible", {"Invisible", "Visible"});
    grid->Append(visibility);
    style = new CCustomItemLineStyle("Line Style", 2);
    grid->Append(style);
    frame->SetClientSize(340, 280);
    // A fatal failure here skips the test body but still runs TearDown, which uses the frame; that
    // is why the frame is the first thing made.
    ASSERT_TRUE(gui::ShowAndWait(*frame));
    gui::Flush();
  }
  void TearDown() override {
    // A test stopped by a failed assertion can leave its popup open, so it is closed before the
    // frame is destroyed.
    if (CCustomItemColorPopup* popup = CurrentColorPopup()) CloseColorPopup(*popup);
    // Destroy on a top level window only queues the deletion, hence the flush after it.
    frame->Destroy();
    gui::Flush();
  }
  // Hands the event straight to the grid's handlers, with no real pointer involved, so the
  // position must be in the grid's client coordinates.
  void Mouse(wxEventType type, const wxPoint& at) {
    wxMouseEvent event(type);
    event.SetPosition(at);
    event.SetEventObject(grid);
    grid->ProcessWindowEvent(event);
  }
  // Types the text into the row's editor and commits it as Enter would.
  bool Type(wxPGProperty* item, const wxString& text) {
    // Selecting the row is what creates its editor control, so this has to come before the control
    // is fetched.
    grid->SelectProperty(item, true);
    auto* edit = dynamic_cast<wxTextCtrl*>(grid->GetEditorControl());
    // A row without a text editor answers false just as a refused entry does, so the refusal tests
    // also count the messages.
    if (!edit) return false;
    // SetValue sends a text event, as typing would, and from it the grid knows that there is
    // something to commit. ChangeValue would send none.
    edit->SetValue(text);
    return grid->CommitChangesFromEditor();
  }

  wxFrame* frame = nullptr;
  CPropertyItemsGrid* grid = nullptr;
  CCustomItemColor* colors = nullptr;
  CCustomItemSpin* weight = nullptr;
  CCustomItemSpin* shift = nullptr;
  CStringItemsEnum* visibility = nullptr;
  CCustomItemLineStyle* style = nullptr;
  // Refusal messages in order of arrival. The loops over bad texts clear it on each round, so a
  // count of 1 belongs to the text just typed.
  std::vector<std::string> errors;
  // One label for each change event. No test clears it, so every comparison covers all changes
  // since SetUp.
  std::vector<std::string> changed;
};

// A grid given a few pixels (a screener group's client before its rows are
// laid out: 328 x 20) shows no bars rather than bars shorter than their
// sliders, which the toolkit logs as criticals.
TEST_F(PropertyItemsTest, AGridSqueezedSmallerThanItsBarsLogsNoToolkitCritical) {
  // Compared as a difference, so criticals logged before this point do not fail the test.
  const int before = gui::ToolkitCriticals();
  // Made at that size on a shown window, as a group's client is.
  auto* panel = new wxPanel(frame, wxID_ANY, wxPoint(0, 0), wxSize(340, 280));
  auto* made = new CPropertyItemsGrid(panel, wxID_ANY, wxPoint(0, 0), wxSize(328, 20));
  // Twelve rows cannot fit in a height of 20 pixels, so the grid has more to scroll than it can
  // show from the start.
  for (int row = 0; row < 12; ++row)
    made->Append(new CCustomItemSpin("Row " + std::to_string(row), row, 0, 1, 0, 100));
  gui::Flush();
  panel->Update();
  gui::Flush();
  EXPECT_EQ(gui::ToolkitCriticals(), before) << "made at 328 x 20";
  // With the panel gone the grid is the frame's only child again, and a wxFrame stretches an only
  // child over its client area, so the resizes below reach the grid.
  panel->Destroy();
  // Too low, one pixel high, too narrow, then back to the normal size, so growing again is covered
  // as well as shrinking.
  for (const wxSize size : {wxSize(328, 20), wxSize(328, 1), wxSize(12, 280), wxSize(340, 280)}) {
    gui::ResizeAndSettle(*frame, size.x, size.y);
    EXPECT_EQ(gui::ToolkitCriticals(), before) << size.x << " x " << size.y;
  }
}

TEST_F(PropertyItemsTest, ColourSwatchesOpenTheirOwnPopupPreset) {
  const wxRect value = grid->GetValueRect(colors);
  const std::vector<wxRect> swatches = colors->SwatchRects(value);
  ASSERT_EQ(swatches.size(), 2u);
  EXPECT_EQ(swatches[0].x, value.x);
  // GetRight is the last pixel inside the swatch, so + 1 is the first one past it and + 2 is the
  // gap. The gap is taken from the second swatch: if the first covers 0 to 49, the second starts
  // at 52 and is 48 wide, ending at 99.
  EXPECT_EQ(swatches[1].x, swatches[0].GetRight() + 1 + 2);
  EXPECT_EQ(swatches[1].width, swatches[0].width - 2);
  // An index on either side of the two swatches reads as no colour.
  EXPECT_EQ(colors->GetColorAt(-1), widget::kNoItemColor);
  EXPECT_EQ(colors->GetColorAt(2), widget::kNoItemColor);

  const struct {
    int swatch;
    std::uint32_t color, byDefault;
    const char* label;
  } cases[] = {{0, 0xFF00A000u, 0xFF008000u, "Default (Green)"},
               {1, 0xFFC00000u, 0xFF800000u, "Default (Red)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.swatch);
    // Three pixels in from the corner is inside the swatch and clear of its edge.
    Mouse(wxEVT_LEFT_DOWN, swatches[static_cast<std::size_t>(c.swatch)].GetPosition() +
                               wxPoint(3, 3));
    ASSERT_TRUE(gui::RunUntil([] { return CurrentColorPopup() != nullptr; }));
    const ColorPopupState state = GetPopupState(*CurrentColorPopup());
    EXPECT_EQ(state.swatch, c.swatch);
    EXPECT_EQ(state.color, c.color);
    EXPECT_EQ(state.defaultColor, c.byDefault);
    EXPECT_EQ(state.defaultLabel, c.label);
    // The popup has to be gone before the next round, or the wait after the next click would be
    // met at once by the popup of the previous swatch.
    CloseColorPopup(*CurrentColorPopup());
    gui::RunUntil([] { return CurrentColorPopup() == nullptr; });
  }

  // The default button in a plain colour item gives the swatch its default
  // colour; a palette colour is taken as picked; each change is told.
  Mouse(wxEVT_LEFT_DOWN, swatches[1].GetPosition() + wxPoint(3, 3));
  ASSERT_TRUE(gui::RunUntil([] { return CurrentColorPopup() != nullptr; }));
  PickPopupDefault(*CurrentColorPopup());
  EXPECT_EQ(colors->GetColorAt(1), 0xFF800000u);
  // The text form is both colours in hex, joined by a semicolon: swatch 0 is untouched and swatch
  // 1 now holds its default.
  EXPECT_EQ(colors->GetValueAsString(), "FF00A000;FF800000");
  ASSERT_TRUE(gui::RunUntil([] { return CurrentColorPopup() == nullptr; }));
  Mouse(wxEVT_LEFT_DOWN, swatches[0].GetPosition() + wxPoint(3, 3));
  ASSERT_TRUE(gui::RunUntil([] { return CurrentColorPopup() != nullptr; }));
  PickPopupColor(*CurrentColorPopup(), 0xFF3366FFu);
  EXPECT_EQ(colors->GetColorAt(0), 0xFF3366FFu);
  EXPECT_EQ(changed, (std::vector<std::string>{"Up/Down Color", "Up/Down Color"}));
  // Out of range: stored nowhere, still told.
  colors->OnColorPicked(0xFF000000u, 5);
  EXPECT_EQ(changed.size(), 3u);
}

TEST_F(PropertyItemsTest, SpinEntriesAreClampedShownAndAppliedAsNumbers) {
  // The program's range end is "no value".
  EXPECT_EQ(shift->GetValueAsString(), "0");
  shift->SetDouble(32767);
  EXPECT_TRUE(shift->IsMissing());
  EXPECT_EQ(shift->GetValueAsString(), "-");
  // The user's entry past the end is the end, shown and applied as a number.
  ASSERT_TRUE(Type(shift, "40000"));
  EXPECT_FALSE(shift->IsMissing());
  EXPECT_DOUBLE_EQ(shift->GetNumber(), 32767);
  EXPECT_EQ(shift->GetValueAsString(), "32767");
  // Neither 25 nor 3.4 is refused. The commit succeeds, the row stores the nearest value it can
  // hold, and a change is told for each.
  ASSERT_TRUE(Type(weight, "25"));
  EXPECT_DOUBLE_EQ(weight->GetNumber(), 10);
  EXPECT_EQ(weight->GetValueAsString(), "10");
  ASSERT_TRUE(Type(weight, "3.4"));
  EXPECT_DOUBLE_EQ(weight->GetNumber(), 3);
  // Only the three typed entries are listed: SetDouble above sent no change event, so the
  // program's own updates are not reported as the user's.
  EXPECT_EQ(changed, (std::vector<std::string>{"Horizontal Shift", "Line Weight", "Line Weight"}));

  // Letters are refused with a message naming the row; the number stays.
  for (const char* typed : {"abc", "1.2.3"}) {
    SCOPED_TRACE(typed);
    errors.clear();
    EXPECT_FALSE(Type(weight, typed));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("\"Line Weight\""), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(typed), std::string::npos) << errors[0];
    EXPECT_DOUBLE_EQ(weight->GetNumber(), 3);
    // Without validation the refused text is simply dropped. Otherwise the invalid editor could
    // hold on to the selection when the next text is typed.
    grid->ClearSelection(false);
  }
  // Still three: a refused entry sends a message but no change event.
  EXPECT_EQ(changed.size(), 3u);

  // A click of the spin button: one step, clamped at the end.
  weight->Step(+1);
  EXPECT_DOUBLE_EQ(weight->GetNumber(), 4);
  weight->SetDouble(10);
  weight->Step(+1);
  EXPECT_DOUBLE_EQ(weight->GetNumber(), 10);
  EXPECT_EQ(weight->GetValueAsString(), "10");
}

TEST_F(PropertyItemsTest, ADoubleClickStepsAChoiceOnlyOnItsValue) {
  EXPECT_EQ(visibility->GetChoiceSelection(), 1);
  EXPECT_EQ(visibility->GetValueAsString(), "Visible");
  const wxRect value = grid->GetValueRect(visibility);
  // Twenty pixels left of the value column is the caption, where a double click must leave the
  // choice alone.
  Mouse(wxEVT_LEFT_DCLICK, wxPoint(value.x - 20, value.y + value.height / 2));
  EXPECT_EQ(visibility->GetChoiceSelection(), 1);
  Mouse(wxEVT_LEFT_DCLICK, wxPoint(value.x + 20, value.y + value.height / 2));
  // With two choices the step from index 1 wraps round to 0. The line style below shows the plain
  // case, from 2 to 3.
  EXPECT_EQ(visibility->GetChoiceSelection(), 0);
  EXPECT_EQ(visibility->GetValueAsString(), "Invisible");
  // One entry for two double clicks, so the click on the caption told nothing.
  EXPECT_EQ(changed, std::vector<std::string>{"Visibility"});

  EXPECT_EQ(CCustomItemLineStyle::GetLineStyleValue(*style), 2);
  const wxRect styleValue = grid->GetValueRect(style);
  Mouse(wxEVT_LEFT_DCLICK, wxPoint(styleValue.x + 20, styleValue.y + 4));
  EXPECT_EQ(CCustomItemLineStyle::GetLineStyleValue(*style), 3);
  EXPECT_EQ(style->GetValueAsString(), "DASHDOTDASH");

  // A current text among none of the choices keeps the initial value.
  CStringItemsEnum other("Chart Style", 1, "Renko", {"Candlestick", "OHLC Bars", "Line"});
  EXPECT_EQ(other.GetChoiceSelection(), 1);
}

// The row is a text field in the form it shows, whatever the desktop's locale
// or zone (CTest runs the test under several).
TEST_F(PropertyItemsTest, DateTimeRowsAreTypedInTheFormTheyShow) {
  // 45000.5: 15 March 2023, noon.
  auto* when = new CCustomItemDateTime("Start Date/Time", 45000.5);
  grid->Append(when);
  auto* none = new CCustomItemDateTime("End Date/Time", std::nan(""));
  grid->Append(none);
  EXPECT_EQ(when->GetValueAsString(), "15-Mar-2023 [12:00 PM]");
  EXPECT_EQ(none->GetValueAsString(), "");
  EXPECT_DOUBLE_EQ(when->GetDateTimeValue(), 45000.5);
  // NaN stands for no date and shows as an empty text. It compares unequal even to itself, so it
  // is tested with isnan.
  EXPECT_TRUE(std::isnan(none->GetDateTimeValue()));

  ASSERT_TRUE(Type(when, "16-Mar-2023 [02:30 PM]"));
  // Noon a day later is 45001.5, and two and a half hours add 2.5 / 24 of a day, about 0.104. The
  // tolerance of 1e-9 days is roughly a tenth of a millisecond.
  EXPECT_NEAR(when->GetDateTimeValue(), 45001.5 + 2.5 / 24, 1e-9);
  EXPECT_EQ(when->GetValueAsString(), "16-Mar-2023 [02:30 PM]");
  EXPECT_EQ(changed, std::vector<std::string>{"Start Date/Time"});
  // Typed loosely, shown in the row's own form.
  ASSERT_TRUE(Type(when, " 1-apr-2023 "));
  // Outer spaces and a lower case month are accepted, and a missing time means midnight, hence the
  // whole number: 15 March is 45000 and 1 April is 17 days later.
  EXPECT_DOUBLE_EQ(when->GetDateTimeValue(), 45017.0);
  EXPECT_EQ(when->GetValueAsString(), "1-Apr-2023 [12:00 AM]");

  // A text of another form is refused with the row's name; the date stays.
  for (const char* typed : {"2023-04-02", "31-Apr-2023", "2-Apr-2023 [14:00 PM]"}) {
    // Each text fails for its own reason: the year comes first, April has no day 31, and hour 14
    // does not go with PM.
    SCOPED_TRACE(typed);
    errors.clear();
    EXPECT_FALSE(Type(when, typed));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("\"Start Date/Time\" takes a date and time"), std::string::npos);
    EXPECT_DOUBLE_EQ(when->GetDateTimeValue(), 45017.0);
  }
  grid->SelectProperty(weight, true);  // leaves the refused text
  // The program's own date keeps its seconds.
  when->SetDateTimeValue(45000.5 + 20.0 / 86400);
  // Twenty seconds are 20 / 86400 of a day. The text stops at minutes, so the number would lose
  // them if it were read back from what the row shows.
  EXPECT_DOUBLE_EQ(when->GetDateTimeValue(), 45000.5 + 20.0 / 86400);
  EXPECT_EQ(when->GetValueAsString(), "15-Mar-2023 [12:00 PM]");
  // An emptied row is no date again.
  ASSERT_TRUE(Type(when, ""));
  EXPECT_TRUE(std::isnan(when->GetDateTimeValue()));
}

TEST_F(PropertyItemsTest, AReadOnlySpinHasNoButton) {
  grid->SelectProperty(weight, true);
  EXPECT_NE(grid->GetEditorControlSecondary(), nullptr);  // the spin button
  // Editor controls are made when a row is selected, so a changed read-only flag is seen only
  // after going to another row and coming back. That is the reason for the visits to the other
  // spin row.
  grid->SelectProperty(shift, true);
  weight->ChangeFlag(wxPG_PROP_READONLY, true);
  grid->SelectProperty(weight, true);
  EXPECT_EQ(grid->GetEditorControlSecondary(), nullptr);
  weight->ChangeFlag(wxPG_PROP_READONLY, false);
  grid->SelectProperty(shift, true);
  grid->SelectProperty(weight, true);
  EXPECT_NE(grid->GetEditorControlSecondary(), nullptr);
}

TEST_F(PropertyItemsTest, TheLineStyleDrawsItsChoicesAsSampleLines) {
  // This flag tells wxPropertyGrid that a property draws a picture of its own; the plain choice
  // row must not have it.
  EXPECT_TRUE(style->HasFlag(wxPG_PROP_CUSTOMIMAGE));
  EXPECT_FALSE(visibility->HasFlag(wxPG_PROP_CUSTOMIMAGE));
  EXPECT_GT(style->OnMeasureImage(1).x, 0);
  // Dark pixels on the middle row of a 60 x 11 picture, per choice.
  const auto inked = [&](int choice) {
    wxBitmap bitmap(60, 11, 24);
    {
      // The inner block ends the DC before the bitmap is converted, because a bitmap should not be
      // read while a DC still has it selected.
      wxMemoryDC dc(bitmap);
      dc.SetBackground(*wxWHITE_BRUSH);
      dc.Clear();
      dc.SetTextForeground(*wxBLACK);
      wxPGPaintData paint;
      paint.m_parent = grid;
      // The choice index tells OnCustomPaint which sample line to draw.
      paint.m_choiceItem = choice;
      style->OnCustomPaint(dc, wxRect(0, 0, 60, 11), paint);
    }
    const wxImage image = bitmap.ConvertToImage();
    int count = 0;
    // Row 5 is the middle of the rows 0 to 10, and a red value below 128 counts as ink, since the
    // line is black on white.
    for (int x = 0; x < 60; ++x) count += image.GetRed(x, 5) < 128 ? 1 : 0;
    // Row 2 has to stay light. A filled box would pass the count on the middle row but fails here.
    for (int x = 0; x < 60; ++x) EXPECT_GT(image.GetRed(x, 2), 128) << "above the line";
    return count;
  };
  const int solid = inked(0);
  // More than 50 of 60 pixels leaves room for a small margin at the ends. The dashed samples must
  // have some ink, yet less than this because of their gaps.
  EXPECT_GT(solid, 50);
  for (int choice = 1; choice < 5; ++choice) {
    SCOPED_TRACE(choice);
    const int dashed = inked(choice);
    EXPECT_GT(dashed, 5);
    EXPECT_LT(dashed, solid);
  }
}

TEST_F(PropertyItemsTest, NestedItemsIndentAndBoldCaptionsTurnGrey) {
  auto* category = new wxPropertyCategory("Output");
  grid->Append(category);
  auto* visible = new wxBoolProperty("Visible", wxPG_LABEL, true);
  grid->AppendIn(category, visible);
  auto* nested = new CCustomItemChilds("Levels", 0xFF0000FFu, false);
  grid->AppendIn(visible, nested);
  // One level is enough to give the list a child row whose depth can be checked below.
  nested->SetDoubleLevels({{0u, 0.5f}}, 0xFF0000FFu);
  const unsigned categoryDepth = category->GetDepth();
  const unsigned visibleDepth = visible->GetDepth();

  SetItemIndent(*visible, 1);  // under a category: one more, and the extra
  EXPECT_EQ(visible->GetDepth(), categoryDepth + 2);
  SetItemIndent(*nested, 2);
  // Under an ordinary row the indent counts from the parent's depth, without the extra one a
  // category adds. With the category at depth 1, the row is at 3, the nested list at 5 and its
  // level rows at 6.
  EXPECT_EQ(nested->GetDepth(), visible->GetDepth() + 2);
  EXPECT_EQ(nested->Item(0)->GetDepth(), nested->GetDepth() + 1);  // its rows follow
  wxBoolProperty loose("Loose", wxPG_LABEL, false);
  SetItemIndent(loose, 3);  // no parent: left as it is
  EXPECT_EQ(loose.GetDepth(), 1u);
  // Compared with the depth saved before the calls, to show that the indent really moved the row.
  EXPECT_NE(visibleDepth, visible->GetDepth());

  SetCaptionBold(*visible);
  const wxPGCell& cell = visible->GetCell(0);
  EXPECT_EQ(cell.GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
  EXPECT_EQ(cell.GetFont().GetStyle(), wxFONTSTYLE_NORMAL);
  EXPECT_EQ(cell.GetFgCol(), wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
  // A cell with no font of its own holds an invalid one whose weight cannot be asked, so IsOk
  // comes first. Bold on the parent must not spread to the nested row.
  EXPECT_FALSE(nested->GetCell(0).GetFont().IsOk() &&
               nested->GetCell(0).GetFont().GetWeight() == wxFONTWEIGHT_BOLD);
  gui::Flush();
}

// Adds a list of levels to the base grid. They are given unsorted and one has no colour, so the
// tests can see both the sorting and the fall back to the list's default colour.
class LevelListTest : public PropertyItemsTest {
 protected:
  void SetUp() override {
    PropertyItemsTest::SetUp();
    levels = new CCustomItemChilds("Fibonacci Levels", 0xFF0000FFu, false);
    grid->Append(levels);
    levels->SetDoubleLevels({{0xFFFF0000u, 0.618f}, {widget::kNoItemColor, 0.236f},
                             {0xFF00FF00u, 0.5f}},
                            0xFF0000FFu);
    gui::Flush();
  }
  // Reads the captions from the child rows. The last row is the "-" placeholder and not a level,
  // so there is one caption more than there are levels.
  std::vector<std::string> Captions() const {
    std::vector<std::string> captions;
    for (unsigned i = 0; i < levels->GetChildCount(); ++i)
      captions.push_back(levels->Item(i)->GetLabel().utf8_string());
    return captions;
  }
  // Double-clicks the row's caption and types the text into its editor.
  wxTextCtrl* Edit(unsigned row, const wxString& text) {
    wxPGProperty* item = levels->Item(row);
    // GetPropertyRect answers in scrolled content coordinates while mouse events carry client
    // ones, hence the conversion below. The shift of 30 moves the click from the row's left edge
    // onto its caption.
    const wxRect rect = grid->GetPropertyRect(item, item);
    Mouse(wxEVT_LEFT_DCLICK,
          grid->CalcScrolledPosition(rect.GetPosition()) + wxPoint(grid->FromDIP(30), 4));
    wxTextCtrl* editor = grid->GetCaptionEditor();
    // ChangeValue sends no text event, so it is the key or focus event sent next by the test that
    // decides what becomes of the text. The result is null if no editor opened, which callers
    // assert.
    if (editor) editor->ChangeValue(text);
    return editor;
  }
  CCustomItemChilds* levels = nullptr;
};

TEST_F(LevelListTest, RowsAreSortedAndTheEditorAppliesOnEnterAndEscOnly) {
  EXPECT_EQ(Captions(), (std::vector<std::string>{"0.236", "0.5", "0.618", "-"}));
  EXPECT_EQ(levels->GetDoubleLevels().size(), 3u);
  // The level without a colour shows the list's default.
  EXPECT_EQ(dynamic_cast<CCustomItemColor*>(levels->Item(0))->GetColorAt(0), 0xFF0000FFu);

  // Enter applies; the list is sorted again and the owner told.
  wxTextCtrl* editor = Edit(1, "0.7");
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->GetValue(), "0.7");
  wxCommandEvent enter(wxEVT_TEXT_ENTER, editor->GetId());
  editor->ProcessWindowEvent(enter);
  gui::Flush();
  // Row 1 was 0.5. With 0.7 in its place the order was 0.236, 0.7, 0.618, so the sort moved the
  // new level behind 0.618.
  EXPECT_EQ(Captions(), (std::vector<std::string>{"0.236", "0.618", "0.7", "-"}));
  EXPECT_EQ(changed, std::vector<std::string>{"Fibonacci Levels"});

  // Esc applies too: typed over the placeholder, it adds a level.
  editor = Edit(3, "1");
  ASSERT_TRUE(editor);
  wxKeyEvent esc(wxEVT_KEY_DOWN);
  esc.m_keyCode = WXK_ESCAPE;
  editor->ProcessWindowEvent(esc);
  gui::Flush();
  // The typed level has its own row now and a fresh placeholder follows it.
  EXPECT_EQ(Captions(), (std::vector<std::string>{"0.236", "0.618", "0.7", "1", "-"}));

  // Leaving the editor applies nothing.
  editor = Edit(0, "0.9");
  ASSERT_TRUE(editor);
  wxFocusEvent lost(wxEVT_KILL_FOCUS, editor->GetId());
  editor->ProcessWindowEvent(lost);
  gui::Flush();
  EXPECT_EQ(grid->GetCaptionEditor(), nullptr);
  // Had 0.9 been applied, it would have sorted behind 0.7 and 0.618 would be first.
  EXPECT_EQ(Captions().front(), "0.236");

  // Letters are refused with a message naming the list; the levels stay.
  for (const char* typed : {"abc", "1.2.3"}) {
    SCOPED_TRACE(typed);
    errors.clear();
    editor = Edit(0, typed);
    ASSERT_TRUE(editor);
    wxCommandEvent again(wxEVT_TEXT_ENTER, editor->GetId());
    editor->ProcessWindowEvent(again);
    gui::Flush();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("\"Fibonacci Levels\""), std::string::npos) << errors[0];
    EXPECT_EQ(Captions().front(), "0.236");
  }
  // Three levels at the start and one added over the placeholder; the abandoned and the refused
  // texts changed nothing.
  EXPECT_EQ(levels->GetDoubleLevels().size(), 4u);

  // Delete on a selected row removes its level.
  grid->SelectProperty(levels->Item(1));
  wxKeyEvent del(wxEVT_KEY_DOWN);
  del.m_keyCode = WXK_DELETE;
  // The key goes to the grid itself, not to an editor, and the selection says which level is
  // meant: row 1, which is 0.618.
  grid->ProcessWindowEvent(del);
  gui::Flush();
  EXPECT_EQ(Captions(), (std::vector<std::string>{"0.236", "0.7", "1", "-"}));
}

TEST_F(LevelListTest, ThePopupsDefaultStoresNoColourAndIntegerLevelsReadWhole) {
  auto* row = dynamic_cast<CCustomItemColor*>(levels->Item(2));  // 0.618, red
  ASSERT_TRUE(row);
  // The rows of a collapsed list have no place on screen, and the click below needs the swatch's
  // rectangle.
  grid->Expand(levels);
  gui::Flush();
  const std::vector<wxRect> swatches = row->SwatchRects(grid->GetValueRect(row));
  ASSERT_EQ(swatches.size(), 1u);
  Mouse(wxEVT_LEFT_DOWN, swatches[0].GetPosition() + wxPoint(3, 3));
  ASSERT_TRUE(gui::RunUntil([] { return CurrentColorPopup() != nullptr; }));
  // A level row's label is plain "Default", without the name in brackets that the two-swatch row
  // adds.
  EXPECT_EQ(GetPopupState(*CurrentColorPopup()).defaultLabel, "Default");
  EXPECT_EQ(GetPopupState(*CurrentColorPopup()).color, 0xFFFF0000u);
  PickPopupDefault(*CurrentColorPopup());
  // What is stored and what is shown differ here: the level holds no colour, while its row answers
  // with the list's default, 0xFF0000FF.
  EXPECT_EQ(levels->Levels().StoredColor(2), widget::kNoItemColor);
  EXPECT_EQ(row->GetColorAt(0), 0xFF0000FFu);
  // A colour equal to the default is stored as none too.
  levels->SetLevelColor(0xFF0000FFu, 1);
  EXPECT_EQ(levels->Levels().StoredColor(1), widget::kNoItemColor);
  levels->SetLevelColor(0xFF123456u, 1);
  EXPECT_EQ(levels->GetDoubleLevels()[1].first, 0xFF123456u);

  // The whole grid in a picture, a swatch's popup open.
  grid->Append(new CCustomItemDateTime("Start Date/Time", 45000.5));
  // Made 50 pixels higher than in SetUp to give the added row space.
  frame->SetClientSize(340, 330);
  gui::Flush();
  Mouse(wxEVT_LEFT_DOWN, colors->SwatchRects(grid->GetValueRect(colors))[1].GetPosition() +
                             wxPoint(3, 3));
  ASSERT_TRUE(gui::RunUntil([] { return CurrentColorPopup() != nullptr; }));
  gui::SaveScreenshot(*frame, "property_items");
  CloseColorPopup(*CurrentColorPopup());

  auto* counts = new CCustomItemChilds("Cycle Counts", 0xFF000000u, true);
  grid->Append(counts);
  counts->SetIntLevels({{0u, 13}, {0u, 8}}, 0xFF000000u);
  // Once sorted the levels are 8 and 13, so row 0 is the 8. The text "7.9" is cut to 7; rounding
  // would give 8 and look as if nothing had happened.
  ASSERT_TRUE(counts->SetLevelText("7.9", 0));
  ASSERT_EQ(counts->GetIntLevels().size(), 2u);
  EXPECT_EQ(counts->GetIntLevels()[0].second, 7);
  gui::Flush();
}

}  // namespace

namespace {

// Uses no fixture, so it shows and destroys its own frame. Both buttons share the id 77 on
// purpose: only the category tells them apart.
TEST(PropertyItemsCategoryButtons, FollowTheirCategoryAndReportIt) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Buttons", wxPoint(40, 40), wxSize(300, 300));
  auto* grid = new CPropertyItemsGrid(frame);
  wxPGProperty* first = grid->Append(new wxPropertyCategory("First"));
  grid->AppendIn(first, new wxStringProperty("A"));
  grid->AppendIn(first, new wxStringProperty("B"));
  wxPGProperty* second = grid->Append(new wxPropertyCategory("Second"));
  grid->AppendIn(second, new wxStringProperty("C"));
  ASSERT_TRUE(gui::ShowAndWait(*frame));
  wxBitmapButton* one = grid->AddCategoryButton(first, 77, wxBitmap(12, 12));
  wxBitmapButton* two = grid->AddCategoryButton(second, 77, wxBitmap(12, 12));
  EXPECT_EQ(grid->AddCategoryButton(second, 77, wxBitmap(12, 12)), two);  // one a category and id
  EXPECT_EQ(grid->CategoryButtonCount(), 2u);
  EXPECT_TRUE(grid->HasCategoryButton(first, 77));
  EXPECT_FALSE(grid->HasCategoryButton(first, 78));
  // Each sits at the right end of its own category's row.
  const auto rowOf = [&](wxPGProperty* category) {
    wxRect rect = grid->GetPropertyRect(category, category);
    rect.SetPosition(grid->CalcScrolledPosition(rect.GetPosition()));
    return rect;
  };
  EXPECT_TRUE(rowOf(second).Contains(two->GetRect().GetTopLeft()));
  EXPECT_GT(two->GetRect().x, grid->GetClientSize().x / 2);
  grid->Collapse(first);
  // Collapsing hides the two rows of the first category and so moves the second one up; its button
  // must follow.
  grid->PlaceCategoryButtons();
  EXPECT_TRUE(rowOf(second).Contains(two->GetRect().GetTopLeft()));
  EXPECT_TRUE(rowOf(first).Contains(one->GetRect().GetTopLeft()));

  std::vector<wxPGProperty*> pressed;
  // A button's command event travels up through its parents, so a handler on the frame hears it.
  // The id is the same for both, and CategoryOfButton finds the category from the event's object.
  frame->Bind(wxEVT_BUTTON, [&](wxCommandEvent& event) {
    if (event.GetId() == 77) pressed.push_back(grid->CategoryOfButton(event.GetEventObject()));
  });
  wxCommandEvent press(wxEVT_BUTTON, 77);
  // An event made by hand has no source, and the handler above needs one to look up the category.
  press.SetEventObject(two);
  two->ProcessWindowEvent(press);
  EXPECT_EQ(pressed, std::vector<wxPGProperty*>{second});
  grid->RemoveCategoryButtons(first);
  EXPECT_EQ(grid->CategoryButtonCount(), 1u);
  EXPECT_EQ(grid->CategoryOfButton(one), nullptr);
  // Null means all categories, so the one button still left goes too.
  grid->RemoveCategoryButtons(nullptr);
  EXPECT_EQ(grid->CategoryButtonCount(), 0u);
  frame->Destroy();
  gui::Flush();
}

}  // namespace
