/*
 * Implements the rows of a property grid that the toolkit's own rows do not cover (colour
 * swatches, dates, level lists, stepped numbers, choices and line styles), with the grid that
 * hosts them and the colour popup. Each row keeps its own data and shows it as the property's
 * value. A user's change goes through the grid's ChangePropertyValue, which validates and sends
 * the change event, while a program's change uses SetValue and sends none. Level lists rebuild
 * their child rows after a text edit, so edits begun in a row's event are deferred until that
 * event is over. At most one colour popup is current, tracked by a file-level pointer.
 */
#include "qv_orbisk/widgets/ui/property_items.h"

#include <algorithm>

#include <cmath>
#include <optional>

#include <wx/app.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/dateevt.h>
#include <wx/colordlg.h>
#include <wx/msgdlg.h>
#include <wx/popupwin.h>
#include <wx/propgrid/advprops.h>
#include <wx/propgrid/editors.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

namespace {

// The alpha byte is dropped: 0xFF993300 becomes red 0x99, green 0x33, blue 0x00.
wxColour ToColour(std::uint32_t argb) {
  return wxColour((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

// A colour item has no text box, only its drop-down button.
class SwatchButtonEditor : public wxPGEditor {
 public:
  wxString GetName() const override { return "QvSwatchButton"; }
  wxPGWindowList CreateControls(wxPropertyGrid* grid, wxPGProperty*, const wxPoint& pos,
                                const wxSize& size) const override {
    // The first window of the pair is the main editor, left null here; the button takes the second
    // place.
    return wxPGWindowList(nullptr, grid->GenerateEditorButton(pos, size));
  }
  void UpdateControl(wxPGProperty*, wxWindow*) const override {}
  bool OnEvent(wxPropertyGrid* grid, wxPGProperty* property, wxWindow*,
               wxEvent& event) const override {
    if (event.GetEventType() == wxEVT_BUTTON)
      if (auto* item = dynamic_cast<CCustomItemColor*>(property)) {
        // The popup opens once the button's own event is finished, starting with the first swatch.
        // False is returned because no value has changed yet; the popup reports its pick itself.
        grid->CallAfter([item] { item->ShowColorPopup(0); });
        return false;
      }
    return false;
  }
  bool GetValueFromControl(wxVariant&, wxPGProperty*, wxWindow*) const override { return false; }
  void SetValueToUnspecified(wxPGProperty*, wxWindow*) const override {}
};

// The date-time row edits in its own pickers: the grid makes no editor.

// The spin item's arrows: the upper half steps up, the lower half down. The
// toolkit's spin button is wider on this platform than a value cell (two
// buttons side by side) and left the number's box no width at all.
class StepArrows : public wxControl {
 public:
  // Keeps references to the item and the grid, so both must outlive this control. The editor
  // creates it for the row being edited.
  StepArrows(wxWindow* parent, const wxPoint& pos, const wxSize& size, CCustomItemSpin& item,
             wxPropertyGrid& grid)
      : wxControl(parent, wxID_ANY, pos, size, wxBORDER_NONE | wxWANTS_CHARS),
        item_(item),
        grid_(grid) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &StepArrows::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &StepArrows::OnLeftDown, this);
    // A fast second click arrives as a double click, not as another press. Without this binding,
    // quick clicking would lose every second step.
    Bind(wxEVT_LEFT_DCLICK, &StepArrows::OnLeftDown, this);
  }
  // Keeps the keyboard focus in the number's box while the arrows are clicked.
  bool AcceptsFocus() const override { return false; }

 private:
  void OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    const wxSize size = GetClientSize();
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
    dc.DrawRectangle(wxRect(size));
    dc.DrawLine(1, size.y / 2, size.x - 1, size.y / 2);
    const wxColour arrow = wxSystemSettings::GetColour(IsEnabled() ? wxSYS_COLOUR_BTNTEXT
                                                                   : wxSYS_COLOUR_GRAYTEXT);
    dc.SetBrush(wxBrush(arrow));
    dc.SetPen(wxPen(arrow));
    // Sizes the arrow heads to fit half the control each, at least 2. For 16 by 20 pixels half is
    // min(5, 4) = 4, and the heads are centred at y 5 and 15, so the upper one runs from its base
    // at 7 to its tip at 3.
    const int half = std::max(2, std::min(size.x / 2 - 3, size.y / 4 - 1));
    const int cx = size.x / 2;
    const int up = size.y / 4, down = size.y * 3 / 4;
    const wxPoint upper[] = {{cx - half, up + half / 2}, {cx + half, up + half / 2}, {cx, up - half / 2}};
    const wxPoint lower[] = {{cx - half, down - half / 2}, {cx + half, down - half / 2}, {cx, down + half / 2}};
    dc.DrawPolygon(3, upper);
    dc.DrawPolygon(3, lower);
  }
  void OnLeftDown(wxMouseEvent& event) {
    const int delta = event.GetY() < GetClientSize().y / 2 ? +1 : -1;
    // Typed text is committed first so that the step starts from it: with 7 typed over 5, the up
    // arrow steps from 7.
    grid_.CommitChangesFromEditor();
    item_.Step(delta);
  }

  CCustomItemSpin& item_;
  wxPropertyGrid& grid_;
};

// The spin item's editor: the number's box, typed into, with the arrows at
// its right; Up and Down in the box step as the arrows do. Each step is the
// item's own: clamped, then cut to whole steps.
class StepSpinEditor : public wxPGTextCtrlEditor {
 public:
  wxString GetName() const override { return "QvStepSpin"; }
  wxPGWindowList CreateControls(wxPropertyGrid* grid, wxPGProperty* property, const wxPoint& pos,
                                const wxSize& size) const override {
    auto* spin = dynamic_cast<CCustomItemSpin*>(property);
    if (!spin) return wxPGTextCtrlEditor::CreateControls(grid, property, pos, size);
    // The arrows take at most a third of the cell, so a narrow one still leaves room to type: in a
    // cell 30 pixels wide they get at most 10 and the box the rest.
    const int arrows = std::min(grid->FromDIP(16), size.x / 3);
    wxPGWindowList controls =
        wxPGTextCtrlEditor::CreateControls(grid, property, pos, wxSize(size.x - arrows, size.y));
    controls.SetSecondary(new StepArrows(grid->GetPanel(), wxPoint(pos.x + size.x - arrows, pos.y),
                                         wxSize(arrows, size.y), *spin, *grid));
    return controls;
  }
  bool OnEvent(wxPropertyGrid* grid, wxPGProperty* property, wxWindow* wnd,
               wxEvent& event) const override {
    auto* spin = dynamic_cast<CCustomItemSpin*>(property);
    if (spin && event.GetEventType() == wxEVT_KEY_DOWN) {
      const int key = static_cast<wxKeyEvent&>(event).GetKeyCode();
      if (key == WXK_UP || key == WXK_DOWN) {
        // As with the arrows, the box's text is committed before stepping from it.
        grid->CommitChangesFromEditor();
        spin->Step(key == WXK_UP ? +1 : -1);
        // False tells the grid there is nothing to read from the box, since Step has already set
        // the value.
        return false;
      }
    }
    return wxPGTextCtrlEditor::OnEvent(grid, property, wnd, event);
  }
};

// The editor is registered on first use and the toolkit takes ownership of it; later calls return
// the same pointer.
const wxPGEditor* SwatchEditor() {
  static const wxPGEditor* editor = wxPropertyGrid::RegisterEditorClass(new SwatchButtonEditor);
  return editor;
}
const wxPGEditor* SpinEditor() {
  static const wxPGEditor* editor = wxPropertyGrid::RegisterEditorClass(new StepSpinEditor);
  return editor;
}

// Draws a colour item's swatches in the value column and leaves every other cell to the default
// renderer. The rectangles come from the item itself, which the grid's click handling also asks,
// so picture and click areas follow one rule.
class SwatchRenderer : public wxPGDefaultRenderer {
 public:
  bool Render(wxDC& dc, const wxRect& rect, const wxPropertyGrid* grid, wxPGProperty* property,
              int column, int item, int flags) const override {
    auto* color = dynamic_cast<CCustomItemColor*>(property);
    if (column != 1 || !color) return wxPGDefaultRenderer::Render(dc, rect, grid, property, column,
                                                                  item, flags);
    const wxColour text = dc.GetTextForeground();
    const std::vector<wxRect> swatches = color->SwatchRects(rect);
    for (std::size_t i = 0; i < swatches.size(); ++i) {
      dc.SetPen(wxPen(text));
      dc.SetBrush(wxBrush(ToColour(color->GetColorAt(static_cast<int>(i)))));
      dc.DrawRectangle(swatches[i]);
    }
    return true;
  }
};

// Maps a style number to the toolkit's pen; a number outside 1 to 4 gives a solid line.
wxPenStyle PenStyle(int style) {
  switch (style) {
    case 1: return wxPENSTYLE_SHORT_DASH;
    case 2: return wxPENSTYLE_DOT;
    case 3: return wxPENSTYLE_DOT_DASH;
    case 4: return wxPENSTYLE_USER_DASH;
    default: return wxPENSTYLE_SOLID;
  }
}

// A sample line of the pen style from x0 to x1 at height y.
void DrawLineSample(wxDC& dc, int style, const wxColour& colour, int x0, int x1, int y) {
  wxPen pen(colour, 1, PenStyle(style));
  // Lengths alternate between dash and gap: a dash of 6, then two dots of 1, with gaps of 2. The
  // pen refers to this array without copying it, so it must outlive the pen, hence static.
  static const wxDash dashDotDot[] = {6, 2, 1, 2, 1, 2};
  if (style == 4) pen.SetDashes(6, dashDotDot);
  // The caller's pen is put back afterwards, because the same device context goes on drawing other
  // cells.
  const wxPen old = dc.GetPen();
  dc.SetPen(pen);
  dc.DrawLine(x0, y, x1, y);
  dc.SetPen(old);
}

class LineStyleRenderer : public wxPGDefaultRenderer {
 public:
  bool Render(wxDC& dc, const wxRect& rect, const wxPropertyGrid* grid, wxPGProperty* property,
              int column, int item, int flags) const override {
    if (column != 1) return wxPGDefaultRenderer::Render(dc, rect, grid, property, column, item,
                                                        flags);
    const wxPGChoices& choices = property->GetChoices();
    // A non-negative item is an entry of the open drop-down list; otherwise the cell itself is
    // drawn and the current choice counts. Without a valid choice the style falls back to 0, a
    // solid line.
    const int index = item >= 0 ? item : property->GetChoiceSelection();
    const int style = index >= 0 && index < static_cast<int>(choices.GetCount())
                          ? choices.GetValue(static_cast<unsigned>(index))
                          : 0;
    const int margin = grid->FromDIP(5);
    // In the cell the line stops short of the drop-down button; a list entry has none and needs
    // just the margin.
    DrawLineSample(dc, style, dc.GetTextForeground(), rect.x + margin,
                   rect.GetRight() - (item >= 0 ? margin : grid->FromDIP(widget::kItemDropButtonDip)),
                   rect.y + rect.height / 2);
    return true;
  }
};

// The standard palette of the colour popup: 8 columns.
constexpr std::uint32_t kPalette[] = {
    0xFF000000, 0xFF993300, 0xFF333300, 0xFF003300, 0xFF003366, 0xFF000080, 0xFF333399, 0xFF333333,
    0xFF800000, 0xFFFF6600, 0xFF808000, 0xFF008000, 0xFF008080, 0xFF0000FF, 0xFF666699, 0xFF808080,
    0xFFFF0000, 0xFFFF9900, 0xFF99CC00, 0xFF339966, 0xFF33CCCC, 0xFF3366FF, 0xFF800080, 0xFF999999,
    0xFFFF00FF, 0xFFFFCC00, 0xFFFFFF00, 0xFF00FF00, 0xFF00FFFF, 0xFF00CCFF, 0xFF993366, 0xFFC0C0C0,
    0xFFFF99CC, 0xFFFFCC99, 0xFFFFFF99, 0xFFCCFFCC, 0xFFCCFFFF, 0xFF99CCFF, 0xFFCC99FF, 0xFFFFFFFF};

// The popup now open, or null. Its constructor sets this, and closing or destroying that same
// popup clears it.
CCustomItemColorPopup* g_popup = nullptr;

// Tells the grid's owner that an item changed, as the toolkit does for a
// value it edits itself.
void NotifyChanged(wxPGProperty& item) {
  wxPropertyGrid* grid = item.GetGrid();
  // An item not yet in a grid has nobody to tell.
  if (!grid) return;
  wxPropertyGridEvent event(wxEVT_PG_CHANGED, grid->GetId());
  event.SetPropertyGrid(grid);
  event.SetProperty(&item);
  event.SetPropertyValue(item.GetValue());
  event.SetEventObject(grid);
  // Handlers run before this returns, so the item's state must be complete when it is called.
  grid->GetEventHandler()->ProcessEvent(event);
}

}  // namespace

// ---------------------------------------------------------------- the grid

const PropertyGridPaint* property_grid_paint(int theme) {
  // Made once and kept until the process ends, so callers may hold on to the returned pointer.
  static const PropertyGridPaint sheet{wxColour(0xE4, 0xE4, 0xE4),
                                       wxColour(0x20, 0x20, 0x20),
                                       wxColour(0xE4, 0xE4, 0xE4),
                                       wxColour(0xD0, 0xD0, 0xD0),
                                       *wxWHITE,
                                       wxColour(0x10, 0x10, 0x10),
                                       *wxWHITE};
  static const PropertyGridPaint grouped{wxColour(0xD5, 0xE1, 0xF2),
                                         wxColour(0x1C, 0x3A, 0x66),
                                         wxColour(0xD5, 0xE1, 0xF2),
                                         wxColour(0xC4, 0xD2, 0xE6),
                                         *wxWHITE,
                                         wxColour(0x10, 0x10, 0x10),
                                         *wxWHITE};
  switch (theme) {
    case 4:
      return &sheet;
    case 7:
      return &grouped;
    default:
      // Null means the theme has no colours of its own here; SetPaintTheme then returns to the
      // toolkit's.
      return nullptr;
  }
}

CPropertyItemsGrid::CPropertyItemsGrid(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                       const wxSize& size, long style)
    : FitsItsScrollBars(parent, id, pos, size, style) {
  // A refused value keeps the user in the row with its cell marked, and the message goes through
  // DoShowPropertyError below.
  SetValidationFailureBehavior(wxPG_VFB_STAY_IN_PROPERTY | wxPG_VFB_MARK_CELL |
                               wxPG_VFB_SHOW_MESSAGE);
  Bind(wxEVT_LEFT_DOWN, &CPropertyItemsGrid::OnLeftDown, this);
  Bind(wxEVT_KEY_DOWN, &CPropertyItemsGrid::OnKeyDown, this);
  // Rows move when the grid scrolls, collapses or resizes, and each of these repaints, so the
  // buttons are placed again with each paint.
  Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
    event.Skip();
    PlaceCategoryButtons();
  });
  Bind(wxEVT_SCROLLWIN_THUMBTRACK, [this](wxScrollWinEvent& event) {
    event.Skip();
    // The thumb event comes before the grid has scrolled; placing the buttons afterwards uses the
    // new position.
    CallAfter([this] { PlaceCategoryButtons(); });
  });
  Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& event) {
    // Mouse positions are relative to the visible area, while HitTest wants them in the whole
    // scrolled sheet.
    const wxPropertyGridHitTestResult hit = HitTest(CalcUnscrolledPosition(event.GetPosition()));
    if (auto* row = dynamic_cast<CCustomItemChildColor*>(hit.GetProperty());
        row && hit.GetColumn() == 0) {
      // Returning without Skip keeps the grid from acting on this double click too. A double click
      // on a choice's value, by contrast, steps to the next choice and is still passed on.
      OpenCaptionEditor(row);
      return;
    }
    if (auto* item = dynamic_cast<CustomItemEnum*>(hit.GetProperty()); item && hit.GetColumn() == 1)
      item->SelectNextConstraint();
    event.Skip();
  });
}

// Returns the value cell in client coordinates, from the splitter to the window's right edge: a
// splitter at 120 in a client width of 300 gives a width of 180. The width is at least 1 even when
// the splitter lies beyond the edge.
wxRect CPropertyItemsGrid::GetValueRect(wxPGProperty* property) const {
  wxRect row = GetPropertyRect(property, property);
  row.SetPosition(CalcScrolledPosition(row.GetPosition()));
  const int splitter = GetSplitterPosition();
  return {splitter, row.y, std::max(1, GetClientSize().x - splitter), row.height};
}

void CPropertyItemsGrid::OnLeftDown(wxMouseEvent& event) {
  const wxPropertyGridHitTestResult hit = HitTest(CalcUnscrolledPosition(event.GetPosition()));
  if (auto* item = dynamic_cast<CCustomItemColor*>(hit.GetProperty()); item && hit.GetColumn() == 1) {
    const std::vector<wxRect> swatches = item->SwatchRects(GetValueRect(item));
    for (std::size_t i = 0; i < swatches.size(); ++i)
      if (swatches[i].Contains(event.GetPosition())) {
        // The row is selected before its popup opens, because the click is not passed on and the
        // grid would not select it. Clicks beside the swatches take the normal way.
        SelectProperty(item);
        item->ShowColorPopup(static_cast<int>(i));
        return;
      }
  }
  event.Skip();
}

// One button for each category and id: asking again returns the existing one and ignores the new
// picture. A missing picture is replaced by a 12 by 12 bitmap. The grid is the button's parent,
// and the list holds plain pointers to it.
wxBitmapButton* CPropertyItemsGrid::AddCategoryButton(wxPGProperty* category, int id,
                                                      const wxBitmap& picture) {
  for (const auto& [row, button] : categoryButtons_)
    if (row == category && button->GetId() == id) return button;
  auto* button = new wxBitmapButton(this, id, picture.IsOk() ? picture : wxBitmap(12, 12),
                                    wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
  categoryButtons_.emplace_back(category, button);
  PlaceCategoryButtons();
  return button;
}

// A null category removes the buttons of every category.
void CPropertyItemsGrid::RemoveCategoryButtons(wxPGProperty* category) {
  std::erase_if(categoryButtons_, [category](const auto& entry) {
    if (category && entry.first != category) return false;
    entry.second->Hide();
    // Hidden at once but destroyed later, so a button can be removed from within its own click
    // handler.
    wxTheApp->ScheduleForDestruction(entry.second);
    return true;
  });
}

wxPGProperty* CPropertyItemsGrid::CategoryOfButton(const wxObject* button) const {
  for (const auto& [row, own] : categoryButtons_)
    if (own == button) return row;
  return nullptr;
}

bool CPropertyItemsGrid::HasCategoryButton(wxPGProperty* category, int id) const {
  return std::any_of(categoryButtons_.begin(), categoryButtons_.end(), [&](const auto& entry) {
    return entry.first == category && entry.second->GetId() == id;
  });
}

namespace {

// The mark is stored on the category as an attribute, so it goes with the row and is found again
// when the theme changes.
constexpr char kPlainAttribute[] = "QvPlainCategory";

void PaintPlain(wxPropertyGrid& grid, wxPGProperty& category) {
  // The flag limits the colours to the category's own row; without it the rows inside would be
  // painted over as well.
  category.SetBackgroundColour(grid.GetCellBackgroundColour(), wxPG_DONT_RECURSE);
  category.SetTextColour(grid.GetCellTextColour(), wxPG_DONT_RECURSE);
  category.GetCell(0).SetFont(grid.GetFont());
}

}  // namespace

void CPropertyItemsGrid::SetPaintTheme(int theme) {
  paintTheme_ = theme;
  if (const PropertyGridPaint* paint = property_grid_paint(theme)) {
    SetCaptionBackgroundColour(paint->caption);
    SetCaptionTextColour(paint->captionText);
    SetMarginColour(paint->margin);
    SetLineColour(paint->line);
    SetCellBackgroundColour(paint->cell);
    SetCellTextColour(paint->cellText);
    SetEmptySpaceColour(paint->empty);
  } else {
    // Undoes the colours of an earlier theme, which would otherwise stay in force.
    ResetColours();
  }
  // Plain categories carry copies of the grid's cell colours, so they are painted again, and after
  // the new colours are set, or they would keep those of the previous theme.
  for (auto it = GetIterator(wxPG_ITERATE_CATEGORIES); !it.AtEnd(); ++it)
    if (IsPlainCategory(*it.GetProperty())) PaintPlain(*this, *it.GetProperty());
  Refresh();
}

void CPropertyItemsGrid::SetPlainCategory(wxPGProperty* category) {
  // Null and rows that are not categories are ignored.
  if (!category || !category->IsCategory()) return;
  category->SetAttribute(kPlainAttribute, 1L);
  PaintPlain(*this, *category);
  RefreshProperty(category);
}

bool CPropertyItemsGrid::IsPlainCategory(const wxPGProperty& category) {
  return category.GetAttributeAsLong(kPlainAttribute, 0) != 0;
}

void CPropertyItemsGrid::PlaceCategoryButtons() {
  const int right = GetClientSize().x;
  for (const auto& [category, button] : categoryButtons_) {
    const wxRect rect = GetPropertyRect(category, category);
    // A square slightly lower than the row, at the right edge: a row 20 high in a client width of
    // 300 gives a side of 18 at x 280. The side is at least 8.
    const int side = std::max(rect.height - 2, 8);
    const wxPoint at = CalcScrolledPosition(rect.GetPosition());
    const wxRect place(right - side - 2, at.y + 1, side, side);
    // Resized when the place really differs, since this runs from the paint handler and needless
    // moves would cause more painting.
    if (button->GetRect() != place) button->SetSize(place);
    // A category inside a collapsed or hidden parent has no row on screen, so its button must go
    // too.
    button->Show(category->IsVisible());
  }
}

// Delete on a selected level row empties that level; other keys and other rows are passed on to
// the grid.
void CPropertyItemsGrid::OnKeyDown(wxKeyEvent& event) {
  auto* row = dynamic_cast<CCustomItemChildColor*>(GetSelection());
  if (!row || event.GetKeyCode() != WXK_DELETE) {
    event.Skip();
    return;
  }
  // The rows are built again, this one with them: after this handler.
  CCustomItemChilds* list = &row->List();
  // The list and the index are taken along instead of the row, because the row may be deleted by
  // the time the call runs.
  const std::size_t index = row->Row();
  CallAfter([list, index] { list->SetLevelText(std::string(), index); });
}

void CPropertyItemsGrid::OpenCaptionEditor(wxPGProperty* row) {
  // One caption is edited at a time; text left in an earlier editor is dropped.
  CloseCaptionEditor(false);
  wxRect rect = GetPropertyRect(row, row);
  rect.SetPosition(CalcScrolledPosition(rect.GetPosition()));
  // The box starts a little inside the row, past its margin, and ends at the splitter, but is at
  // least 30 units wide when the splitter is far left.
  rect.x += FromDIP(15);
  rect.width = std::max(FromDIP(30), GetSplitterPosition() - rect.x);
  editedRow_ = row;
  captionEditor_ = new wxTextCtrl(this, wxID_ANY, row->GetLabel(), rect.GetPosition(),
                                  rect.GetSize(), wxTE_PROCESS_ENTER | wxBORDER_SIMPLE);
  captionEditor_->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { CloseCaptionEditor(true); });
  captionEditor_->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
    // Esc applies the text as Enter does.
    if (event.GetKeyCode() == WXK_ESCAPE)
      CloseCaptionEditor(true);
    else
      event.Skip();
  });
  // Leaving the box drops the text, unlike Enter and Esc, which apply it.
  captionEditor_->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
    event.Skip();
    CloseCaptionEditor(false);
  });
  captionEditor_->SelectAll();
  captionEditor_->SetFocus();
}

void CPropertyItemsGrid::CloseCaptionEditor(bool apply) {
  wxTextCtrl* editor = captionEditor_;
  auto* row = dynamic_cast<CCustomItemChildColor*>(editedRow_);
  // Both pointers are cleared before the editor is hidden. Hiding it can take its focus away,
  // whose handler calls this method again; that second call then finds no editor and returns.
  captionEditor_ = nullptr;
  editedRow_ = nullptr;
  if (!editor) return;
  const std::string text = editor->GetValue().utf8_string();
  editor->Hide();
  // This often runs inside one of the editor's own events, so the control must live until that
  // event is over.
  CallAfter([editor] { editor->Destroy(); });
  // An empty caption is not applied here; a level is removed with the Delete key instead.
  if (apply && row && !text.empty()) {
    CCustomItemChilds* list = &row->List();
    const std::size_t index = row->Row();
    // SetLevelText rebuilds the rows, among them the one being edited, so it waits until the
    // current event has been handled.
    CallAfter([list, index, text] { list->SetLevelText(text, index); });
  }
}

void CPropertyItemsGrid::DoShowPropertyError(wxPGProperty*, const wxString& message) {
  // The last message is kept for later queries. With a handler set, it takes the place of the
  // message box.
  lastError_ = message.utf8_string();
  if (onError_)
    onError_(lastError_);
  else
    wxMessageBox(message, "Properties", wxOK | wxICON_EXCLAMATION, this);
}

// ----------------------------------------------------------- colour items

CCustomItemColor::CCustomItemColor(const wxString& caption, std::vector<std::uint32_t> colors,
                                   std::vector<std::uint32_t> defaultColors,
                                   std::vector<std::string> defaultNames, const wxString& name)
    : wxStringProperty(caption, name, wxString::FromUTF8(widget::FormatColorList(colors))),
      colors_(std::move(colors)),
      defaults_(std::move(defaultColors)),
      names_(std::move(defaultNames)) {}

// An index outside the list yields the "no colour" value instead of failing, so callers need no
// check of their own.
std::uint32_t CCustomItemColor::GetColorAt(int i) const {
  return i >= 0 && i < static_cast<int>(colors_.size()) ? colors_[static_cast<std::size_t>(i)]
                                                        : widget::kNoItemColor;
}

std::uint32_t CCustomItemColor::GetDefaultColorAt(int i) const {
  return i >= 0 && i < static_cast<int>(defaults_.size()) ? defaults_[static_cast<std::size_t>(i)]
                                                          : widget::kNoItemColor;
}

std::string CCustomItemColor::GetDefaultNameAt(int i) const {
  return i >= 0 && i < static_cast<int>(names_.size()) ? names_[static_cast<std::size_t>(i)]
                                                       : std::string();
}

// The program's way to set a colour: the value text follows, but no change event is sent. An index
// out of range does nothing.
void CCustomItemColor::SetColorAt(std::uint32_t color, int i) {
  if (i < 0 || i >= static_cast<int>(colors_.size())) return;
  colors_[static_cast<std::size_t>(i)] = color;
  SetValue(wxString::FromUTF8(widget::FormatColorList(colors_)));
}

// The user's way to set a colour. The "no colour" value stands for the default, so picking it for
// swatch 1 copies defaults_[1]. An index missing from either list leaves the colours as they are.
void CCustomItemColor::OnColorPicked(std::uint32_t color, int i) {
  if (i >= 0 && i < static_cast<int>(colors_.size()) && i < static_cast<int>(defaults_.size()))
    colors_[static_cast<std::size_t>(i)] =
        color == widget::kNoItemColor ? defaults_[static_cast<std::size_t>(i)] : color;
  Changed();
}

// The colour vector is the real state and the property's text is made from it. In a grid the text
// goes in as an edit, so the owner hears of it.
void CCustomItemColor::Changed() {
  const wxString text = wxString::FromUTF8(widget::FormatColorList(colors_));
  if (wxPropertyGrid* grid = GetGrid())
    grid->ChangePropertyValue(this, text);
  else
    SetValue(text);
}

std::vector<wxRect> CCustomItemColor::SwatchRects(const wxRect& value) const {
  const wxPropertyGrid* grid = GetGrid();
  // Space at the right is kept free for the drop-down button, so that it does not cover the last
  // swatch.
  const int margin = grid ? grid->FromDIP(widget::kItemDropButtonDip) : widget::kItemDropButtonDip;
  std::vector<wxRect> rects;
  // GetRight() is the last pixel inside the cell, so one is added to get the end. Each swatch
  // leaves a pixel free above and below: a cell 20 high gives swatches of 18.
  for (const widget::SwatchSpan& span :
       widget::SwatchSpans(value.x, value.GetRight() + 1 - margin, colors_.size()))
    rects.emplace_back(span.x, value.y + 1, span.width, std::max(1, value.height - 2));
  return rects;
}

void CCustomItemColor::ShowColorPopup(int i) {
  auto* grid = dynamic_cast<CPropertyItemsGrid*>(GetGrid());
  if (!grid) return;
  const wxRect value = grid->GetValueRect(this);
  // The popup hangs under the cell, starting 158 units left of its right end but not left of the
  // grid's client area. With the cell's right end at 299 and no scaling, it starts at x 141.
  const wxPoint at = grid->ClientToScreen(
      wxPoint(std::max(0, value.GetRight() - grid->FromDIP(158)), value.GetBottom()));
  OpenColorPopup(*this, i, at);
}

wxPGCellRenderer* CCustomItemColor::GetCellRenderer(int column) const {
  // One renderer serves all colour items, which works because it holds no state and reads
  // everything from the row it draws.
  static SwatchRenderer renderer;
  return column == 1 ? &renderer : wxStringProperty::GetCellRenderer(column);
}

const wxPGEditor* CCustomItemColor::DoGetEditorClass() const { return SwatchEditor(); }

// The button's event is handled by the editor class, so nothing is left to do here.
bool CCustomItemColor::OnEvent(wxPropertyGrid*, wxWindow*, wxEvent&) { return false; }

// -------------------------------------------------------------- date-time

CCustomItemDateTime::CCustomItemDateTime(const wxString& caption, double date)
    : wxStringProperty(caption, wxPG_LABEL, wxString::FromUTF8(widget::FormatItemDateTime(date))),
      date_(date) {}

void CCustomItemDateTime::SetDateTimeValue(double date) {
  // The date is stored before the text is set: OnSetValue compares the two, and finding them equal
  // it keeps this exact value.
  date_ = date;
  SetValue(wxString::FromUTF8(widget::FormatItemDateTime(date)));
}

bool CCustomItemDateTime::StringToValue(wxVariant& variant, const wxString& text, int) const {
  // Kept as text, for the validator to read or refuse with the row's name.
  variant = text;
  // True even for text that is no date, so that the value reaches ValidateValue, which gives the
  // message.
  return true;
}

bool CCustomItemDateTime::ValidateValue(wxVariant& value, wxPGValidationInfo& info) const {
  const std::string text = value.GetString().utf8_string();
  // Blank text is accepted and means no date; it is reduced to an empty string, which OnSetValue
  // turns into a NaN.
  if (text.find_first_not_of(" \t") == std::string::npos) {
    value = wxString();
    return true;
  }
  const std::optional<double> date = widget::ParseItemDateTime(text);
  if (!date) {
    info.SetFailureMessage(wxString::Format(
        "\"%s\" takes a date and time as 5-Mar-2021 [02:30 PM]; \"%s\" is not one.", GetLabel(),
        value.GetString()));
    return false;
  }
  // Accepted input is rewritten in the standard form, so the row shows one format however it was
  // typed.
  value = wxString::FromUTF8(widget::FormatItemDateTime(*date));
  return true;
}

void CCustomItemDateTime::OnSetValue() {
  // The program's own date keeps its seconds; a typed one is read back.
  const std::string text = m_value.GetString().utf8_string();
  // Equal text means date_ already holds the value, perhaps with seconds the text does not show.
  // Reading 02:30 PM back would lose the 25 seconds of 02:30:25 PM.
  if (text != widget::FormatItemDateTime(date_)) {
    if (text.empty())
      date_ = std::nan("");
    else if (const std::optional<double> date = widget::ParseItemDateTime(text))
      date_ = *date;
  }
  wxStringProperty::OnSetValue();
}

// ------------------------------------------------------------ level lists

CCustomItemChilds::CCustomItemChilds(const wxString& caption, std::uint32_t defaultColor,
                                     bool integers)
    : wxStringProperty(caption, wxPG_LABEL, wxString()), levels_(defaultColor), integers_(integers) {
  // The children are rows of their own, not parts of one composed value. The parent's text is a
  // summary made by Rebuild, so it is read-only.
  SetParentalType(wxPG_PROP_MISC_PARENT);
  ChangeFlag(wxPG_PROP_READONLY, true);
}

// Filling from the program rebuilds the rows but sends no change event; user edits through
// SetLevelText and SetLevelColor do.
void CCustomItemChilds::SetDoubleLevels(std::vector<widget::LevelList::DoubleLevel> levels,
                                        std::uint32_t color) {
  levels_.SetDefaultColor(color);
  levels_.FillDoubleLevels(std::move(levels));
  Rebuild();
}

void CCustomItemChilds::SetIntLevels(std::vector<widget::LevelList::IntLevel> levels,
                                     std::uint32_t color) {
  levels_.SetDefaultColor(color);
  levels_.FillIntLevels(std::move(levels));
  Rebuild();
}

// Returns false, with the levels untouched, for an index past the end or for text that is not a
// number. Empty text passes the check, as this is how the Delete key clears a level.
bool CCustomItemChilds::SetLevelText(const std::string& text, std::size_t i) {
  if (i >= levels_.size()) return false;
  if (!text.empty() && !widget::ParseNumberEntry(text)) {
    const wxString message = wxString::Format("\"%s\" takes numbers as levels; \"%s\" is not one.",
                                              GetLabel(), wxString::FromUTF8(text));
    if (auto* grid = dynamic_cast<CPropertyItemsGrid*>(GetGrid())) grid->ShowEntryError(this, message);
    return false;
  }
  levels_.SetLevelText(text, i);
  // Sorted again at once, with a placeholder, so that every row's index
  // names its level (a row left with a stale index would edit another).
  if (integers_)
    levels_.FillIntLevels(levels_.GetIntLevels());
  else
    levels_.FillDoubleLevels(levels_.GetDoubleLevels());
  // The child rows are deleted and made again here, so a pointer to one is no longer good
  // afterwards. Row events therefore defer this call.
  Rebuild();
  Changed();
  return true;
}

// A colour does not affect the order, so the rows stay and just the one swatch is updated. The row
// that passed the pick on is therefore still alive when this returns.
void CCustomItemChilds::SetLevelColor(std::uint32_t color, std::size_t i) {
  if (!levels_.SetLevelColor(color, i)) return;
  if (i < GetChildCount())
    if (auto* row = dynamic_cast<CCustomItemColor*>(Item(static_cast<unsigned>(i))))
      row->SetColorAt(levels_.ShownColor(i), 0);
  Changed();
}

void CCustomItemChilds::Rebuild() {
  // A selected child must be deselected before it is deleted, or the grid would be left with a
  // selection that no longer exists.
  wxPropertyGrid* grid = GetGrid();
  if (grid && grid->GetSelection() && grid->GetSelection()->GetParent() == this)
    grid->ClearSelection(false);
  DeleteChildren();
  // Row i shows level i, and both edits and colour picks rely on that match.
  for (std::size_t i = 0; i < levels_.size(); ++i)
    AppendChild(new CCustomItemChildColor(*this, i));
  wxString text;
  // The last level is the placeholder for a new entry and is left out of the summary: levels 10
  // and 20 with the placeholder read "10; 20". An empty list gives empty text.
  for (std::size_t i = 0; i + 1 < levels_.size(); ++i)
    text += (text.empty() ? "" : "; ") + wxString::FromUTF8(levels_.Text(i));
  SetValue(text);
  if (grid) grid->RefreshGrid();
}

// The summary was set with SetValue, which sends nothing, so the event is raised by hand.
void CCustomItemChilds::Changed() { NotifyChanged(*this); }

// A one-swatch colour row whose caption is the level's text and whose name comes from its index,
// such as level2, so that siblings differ. It points back to its list, which owns the data.
CCustomItemChildColor::CCustomItemChildColor(CCustomItemChilds& list, std::size_t row)
    : CCustomItemColor(wxString::FromUTF8(list.Levels().Text(row)), {list.Levels().ShownColor(row)},
                       {list.Levels().DefaultColor()}, {std::string()},
                       wxString::Format("level%zu", row)),
      list_(&list),
      row_(row) {}

// The pick goes to the list instead of this row's own colours; the list stores it and then updates
// the row's swatch. The swatch index is ignored as there is just one.
void CCustomItemChildColor::OnColorPicked(std::uint32_t color, int) {
  list_->SetLevelColor(color, row_);
}

// ------------------------------------------------------------ colour popup

class CCustomItemColorPopup : public wxPopupTransientWindow {
 public:
  // Takes the swatch's current and default colour as they are on opening; later changes to the
  // item do not show in an open popup.
  CCustomItemColorPopup(CCustomItemColor& item, int swatch)
      : wxPopupTransientWindow(item.GetGrid(), wxBORDER_SIMPLE),
        grid_(item.GetGrid()),
        item_(&item),
        swatch_(swatch),
        color_(item.GetColorAt(swatch)),
        default_(item.GetDefaultColorAt(swatch)) {
    g_popup = this;
    const std::string name = item.GetDefaultNameAt(swatch);
    // The label is cut to 255 bytes, however long the default's name is.
    label_ = name.empty() ? "Default" : ("Default (" + name + ")").substr(0, 255);
    auto* panel = new wxPanel(this);
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* byDefault = new wxButton(panel, wxID_ANY, wxString::FromUTF8(label_));
    byDefault->SetToolTip("Default Color");
    byDefault->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Pick(widget::kNoItemColor); });
    column->Add(byDefault, 0, wxEXPAND | wxALL, FromDIP(3));
    auto* grid = new wxGridSizer(8, FromDIP(2), FromDIP(2));
    for (std::uint32_t argb : kPalette) {
      // The current colour stands out by its raised border. Setting the alpha byte on both sides
      // makes 0x00FF0000 match 0xFFFF0000.
      auto* cell = new wxPanel(panel, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(16, 16)),
                               (argb | 0xFF000000u) == (color_ | 0xFF000000u) ? wxBORDER_RAISED
                                                                              : wxBORDER_SIMPLE);
      cell->SetBackgroundColour(ToColour(argb));
      cell->SetToolTip(wxString::FromUTF8(widget::FormatColorHex(argb)));
      cell->Bind(wxEVT_LEFT_DOWN, [this, argb](wxMouseEvent&) { Pick(argb); });
      grid->Add(cell);
    }
    column->Add(grid, 0, wxALL, FromDIP(3));
    auto* more = new wxButton(panel, wxID_ANY, "More Colors...");
    more->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
      wxColourData data;
      data.SetColour(ToColour(color_));
      wxColourDialog dialog(grid_, &data);
      if (dialog.ShowModal() == wxID_OK) {
        const wxColour c = dialog.GetColourData().GetColour();
        // The dialog's colour is packed as opaque: red 255 with no green or blue becomes
        // 0xFFFF0000.
        Pick(0xFF000000u | (c.Red() << 16) | (c.Green() << 8) | c.Blue());
      }
    });
    column->Add(more, 0, wxEXPAND | wxALL, FromDIP(3));
    panel->SetSizerAndFit(column);
    SetClientSize(panel->GetSize());
  }
  ~CCustomItemColorPopup() override {
    // A newer popup may have taken the pointer by now and must keep it.
    if (g_popup == this) g_popup = nullptr;
  }

  ColorPopupState State() const { return {swatch_, color_, default_, label_}; }

  // Both the default button and the palette cells end up here. The stored item pointer is compared
  // with the grid's present rows before it is used, so a row deleted meanwhile is not touched, and
  // the popup closes in either case.
  void Pick(std::uint32_t argb) {
    // The item is the grid's; pick only while both are there.
    if (grid_)
      for (wxPropertyGridIterator it = grid_->GetIterator(wxPG_ITERATE_ALL); !it.AtEnd(); ++it)
        if (*it == item_) {
          item_->OnColorPicked(argb, swatch_);
          // The walk stops at once, because the pick sends a change event whose handlers may alter
          // the rows under the iterator.
          break;
        }
    Close();
  }

  // Hidden and then destroyed, once, however it closes.
  void Close() {
    Dismiss();
    // Dismiss hides the window without calling OnDismiss, so the clean-up is started by hand.
    OnDismiss();
  }

 private:
  void OnDismiss() override {
    // Close and the toolkit can both get here; the flag keeps the window from being destroyed
    // twice.
    if (closing_) return;
    closing_ = true;
    if (g_popup == this) g_popup = nullptr;
    // The call often comes from one of the popup's own buttons, so destruction waits until that
    // event is finished.
    CallAfter([this] { Destroy(); });
  }

  bool closing_ = false;
  // Turns null by itself when the grid is destroyed, which Pick checks before looking for the
  // item.
  wxWeakRef<wxPropertyGrid> grid_;
  CCustomItemColor* item_;
  int swatch_;
  std::uint32_t color_;
  std::uint32_t default_;
  std::string label_;
};

CCustomItemColorPopup* OpenColorPopup(CCustomItemColor& item, int swatch, const wxPoint& at) {
  if (!item.GetGrid()) return nullptr;
  // The earlier popup gives up the shared pointer here, before the new one's constructor takes it.
  if (g_popup) g_popup->Close();
  auto* popup = new CCustomItemColorPopup(item, swatch);
  popup->Position(at, wxSize(0, 0));
  popup->Popup();
  return popup;
}

// The popup's class is defined in this source file, so code elsewhere reads and drives it through
// these functions.
CCustomItemColorPopup* CurrentColorPopup() { return g_popup; }
ColorPopupState GetPopupState(const CCustomItemColorPopup& popup) { return popup.State(); }
void PickPopupDefault(CCustomItemColorPopup& popup) { popup.Pick(widget::kNoItemColor); }
void PickPopupColor(CCustomItemColorPopup& popup, std::uint32_t argb) { popup.Pick(argb); }
void CloseColorPopup(CCustomItemColorPopup& popup) { popup.Close(); }

// ---------------------------------------------------------------- spin item

CCustomItemSpin::CCustomItemSpin(const wxString& caption, double value, int decimals, double step,
                                 int minimum, int maximum)
    : wxFloatProperty(caption, wxPG_LABEL, 0.0), range_{minimum, maximum, decimals, step} {
  SetAttribute(wxPG_FLOAT_PRECISION, decimals);
  SetAttribute(wxPG_ATTR_SPINCTRL_STEP, step);
  // The first value takes the program's path, so a row can start out showing "-".
  SetDouble(value);
}

void CCustomItemSpin::SetDouble(double value) {
  const widget::SpinValue shown = widget::SpinSetByProgram(range_, value);
  // Tells OnSetValue that this is not a user's entry, so that it leaves missing_ alone. missing_
  // itself is set before SetValue, since the text made from the value depends on it.
  byProgram_ = true;
  missing_ = shown.text == "-";
  SetValue(shown.number);
  number_ = shown.number;
  byProgram_ = false;
}

void CCustomItemSpin::Step(int delta) {
  // Steps from number_, the last value set, not from the text on screen. In a grid the result is
  // validated and reported like a typed number.
  const double next = widget::SpinStep(range_, number_, delta);
  if (wxPropertyGrid* grid = GetGrid())
    grid->ChangePropertyValue(this, next);
  else
    SetValue(next);
}

wxString CCustomItemSpin::ValueToString(wxVariant& value, int) const {
  if (missing_) return "-";
  // Text that could not be read as a number is shown as it was typed, so the user sees what was
  // refused.
  if (value.GetType() != "double") return value.GetString();
  return wxString::FromUTF8(widget::SpinSetByUser(range_, value.GetDouble()).text);
}

bool CCustomItemSpin::StringToValue(wxVariant& variant, const wxString& text, int) const {
  // An untouched "-" is no edit: returning false keeps the value missing instead of raising an
  // error.
  if (missing_ && text.Strip(wxString::both) == "-") return false;  // left as it was
  if (const auto number = widget::ParseNumberEntry(text.utf8_string())) {
    variant = *number;
    return true;
  }
  // Kept as text, for the validator to refuse with the row's name.
  variant = text;
  return true;
}

bool CCustomItemSpin::ValidateValue(wxVariant& value, wxPGValidationInfo& info) const {
  // StringToValue leaves unreadable input as text, so the type alone tells here whether a number
  // was given.
  if (value.GetType() != "double") {
    info.SetFailureMessage(wxString::Format("\"%s\" takes a number; \"%s\" is not one.",
                                            GetLabel(), value.GetString()));
    return false;
  }
  // A number is not refused for its size; it is replaced by what the item's range and decimals
  // make of it.
  value = widget::SpinSetByUser(range_, value.GetDouble()).number;
  return true;
}

// Keeps number_ in step with any numeric value, so the next step starts from it. A value that did
// not come from SetDouble also ends the "-" state.
void CCustomItemSpin::OnSetValue() {
  if (m_value.GetType() == "double") number_ = m_value.GetDouble();
  if (!byProgram_) missing_ = false;
  wxFloatProperty::OnSetValue();
}

const wxPGEditor* CCustomItemSpin::DoGetEditorClass() const {
  // A read-only row gets the plain text editor, without arrows that could change it.
  return HasFlag(wxPG_PROP_READONLY) ? wxPGEditor_TextCtrl : SpinEditor();
}

// --------------------------------------------------------------- choices

CustomItemEnum::CustomItemEnum(const wxString& caption, int value)
    : wxEnumProperty(caption, wxPG_LABEL, wxArrayString(), wxArrayInt(), value) {}

void CustomItemEnum::SelectNextConstraint() {
  const wxPGChoices& choices = GetChoices();
  if (choices.GetCount() == 0) return;
  const int now = GetChoiceSelection();
  // Moves on by one and wraps: with 3 choices, index 2 gives 3 % 3 = 0. With nothing selected it
  // starts at the first.
  const unsigned next = now < 0 ? 0u : static_cast<unsigned>(now + 1) % choices.GetCount();
  // The property holds a choice's value, which need not equal its index.
  const long value = choices.GetValue(next);
  if (wxPropertyGrid* grid = GetGrid())
    grid->ChangePropertyValue(this, value);
  else
    SetValue(value);
}

CStringItemsEnum::CStringItemsEnum(const wxString& caption, int initial, const std::string& current,
                                   const std::vector<std::string>& choices)
    : CustomItemEnum(caption, initial) {
  int chosen = initial;
  for (std::size_t i = 0; i < choices.size(); ++i) {
    // Each choice's value is its position in the given list.
    AddChoice(wxString::FromUTF8(choices[i]), static_cast<int>(i));
    // If the text occurs twice, the later position wins; if it does not occur, the initial value
    // stays.
    if (choices[i] == current) chosen = static_cast<int>(i);
  }
  // Set again now, because the base class was given its value before any choice existed.
  SetValue(static_cast<long>(chosen));
}

CCustomItemLineStyle::CCustomItemLineStyle(const wxString& caption, int style)
    : CustomItemEnum(caption, style) {
  // Its choices are drawn by the item itself.
  ChangeFlag(wxPG_PROP_CUSTOMIMAGE, true);
  // The value of each choice is its position among the names, and this number is what the drawing
  // code takes as the pen style.
  for (int i = 0; i < static_cast<int>(std::size(widget::kLineStyleNames)); ++i)
    AddChoice(widget::kLineStyleNames[i], i);
  SetValue(static_cast<long>(style));
}

int CCustomItemLineStyle::GetLineStyleValue(const CCustomItemLineStyle& item) {
  // The number is looked up from the shown name, not read from the stored value.
  return widget::GetLineStyleValue(item.GetValueAsString().utf8_string());
}

wxPGCellRenderer* CCustomItemLineStyle::GetCellRenderer(int column) const {
  static LineStyleRenderer renderer;
  return column == 1 ? &renderer : CustomItemEnum::GetCellRenderer(column);
}

wxSize CCustomItemLineStyle::OnMeasureImage(int) const {
  const wxPropertyGrid* grid = GetGrid();
  // A sample 40 units wide; -1 leaves the height to the grid.
  return wxSize(grid ? grid->FromDIP(40) : 40, -1);
}

void CCustomItemLineStyle::OnCustomPaint(wxDC& dc, const wxRect& rect, wxPGPaintData& paint) {
  const wxPGChoices& choices = GetChoices();
  // A non-negative choice is a list entry being drawn; otherwise the selected one is shown. An
  // index outside the choices falls back to style 0.
  const int index = paint.m_choiceItem >= 0 ? paint.m_choiceItem : GetChoiceSelection();
  const int style = index >= 0 && index < static_cast<int>(choices.GetCount())
                        ? choices.GetValue(static_cast<unsigned>(index))
                        : 0;
  const wxPropertyGrid* grid = GetGrid();
  const int margin = grid ? grid->FromDIP(2) : 2;
  DrawLineSample(dc, style, dc.GetTextForeground(), rect.x + margin, rect.GetRight() - margin,
                 rect.y + rect.height / 2);
}

// ---------------------------------------------------------- indent, bold

namespace {
// The grid keeps an item's depth to itself; a derived class may name it.
struct DepthOf : wxPGProperty {
  // The member is protected, but a derived class may take its address when naming it through
  // itself. The resulting pointer has the base class's type, so it works on any item.
  static constexpr unsigned char wxPGProperty::*kDepth = &DepthOf::m_depth;
};
void SetDepth(wxPGProperty& item, int depth) {
  // The depth is stored in one byte, so it is kept within 1 to 255 instead of wrapping round.
  item.*DepthOf::kDepth = static_cast<unsigned char>(std::clamp(depth, 1, 255));
  // Children follow, each one level deeper than its parent, so the whole branch moves together.
  for (unsigned i = 0; i < item.GetChildCount(); ++i)
    SetDepth(*item.Item(i), depth + 1);
}
}  // namespace

void SetItemIndent(wxPGProperty& item, int extra) {
  const wxPGProperty* parent = item.GetParent();
  if (!parent) return;
  // Counted from the parent each time, so repeated calls do not add up. Under a category of depth
  // 1, an extra of 1 gives 1 + 1 + 1 = 3; under an ordinary item of depth 2 it gives 2 + 0 + 1 =
  // 3.
  SetDepth(item, static_cast<int>(parent->GetDepth()) + (parent->IsCategory() ? 1 : 0) + extra);
  if (wxPropertyGrid* grid = item.GetGrid()) grid->Refresh();
}

void SetCaptionBold(wxPGProperty& item) {
  wxPGCell cell = item.GetCell(0);
  // Starts from the system's interface font, not the grid's, and makes it bold and upright in
  // grey. The caption cell alone is replaced; the value cell keeps its look.
  wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  font.SetWeight(wxFONTWEIGHT_BOLD);
  font.SetStyle(wxFONTSTYLE_NORMAL);
  cell.SetFont(font);
  cell.SetFgCol(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
  item.SetCell(0, cell);
  if (wxPropertyGrid* grid = item.GetGrid()) grid->Refresh();
}
