/*
 * Builds the drawing panel: a tool palette with a colour picker, the list of drawn objects, and
 * the property grid with its text box. Commands from the palette go straight to the owner, while
 * list and property edits go to the shared DrawingPanelModel. News of objects comes in through
 * CDrawObjTaskPanel, which updates the model and then, where rows may have changed, syncs the
 * list. The model shows an object by calling back into the panel, which passes it to
 * CDrawObjProperties; that class rebuilds its rows for a new object and only refreshes them for
 * the same one. Programmatic updates and user edits are kept apart by remembering the last shown
 * values and text.
 */
#include "qv_orbisk/chart/ui/drawing_task_panel.h"

#include <algorithm>
#include <cmath>

#include <wx/dcclient.h>
#include <wx/menu.h>
#include <wx/propgrid/advprops.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "kit/wx/command_bars.h"
#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/chart/drawing/drawing_tool_table.h"
#include "qv_orbisk/chart/ui/input_text_dialog.h"
#include "qv_orbisk/common/theme_color_table.h"
#include "qv_orbisk/formula/visual_attribute.h"
#include "qv_orbisk/session/user_options.h"
#include "qv_orbisk/widgets/ui/property_items.h"

namespace {

constexpr int kThemeEvenRow = 3;
constexpr int kThemeOddRow = 4;
constexpr int kThemeSelection = 18;
constexpr int kSaveDefaultPicture = 10096;

wxColour theme_colour(int entry) {
  return wxColour(static_cast<unsigned long>(get_theme_color(entry)));
}

wxBitmap picture(int id) { return task_panel_picture(id); }

InstanceRowBox box_of(const wxRect& rect) { return {rect.x, rect.y, rect.width, rect.height}; }

// Colours between the panel's ARGB and the option's 0x00BBGGRR.
std::uint32_t rgb_to_colorref(std::uint32_t rgb) {
  // Swaps the first and third bytes and keeps the middle one: 0x112233 becomes 0x332211, and a
  // second pass gives 0x112233 again.
  return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

}  // namespace

// Without a current resource bundle the result is an invalid bitmap, so a caller that draws it has
// to test IsOk first, as DrawRow does.
wxBitmap task_panel_picture(int id) {
  auto bundle = kit::ResourceBundle::Current();
  return bundle ? kit::CommandIcons::Load(id, *bundle) : wxBitmap();
}

const kit::CommandIcons& task_panel_icons() {
  // Built once, at the first call. If no resource bundle is current at that moment the set stays
  // empty for the rest of the run.
  static const kit::CommandIcons icons = [] {
    kit::CommandIcons made;
    if (auto bundle = kit::ResourceBundle::Current())
      made.Register(kSaveDefaultPicture, kSaveDefaultCommand, *bundle);
    return made;
  }();
  return icons;
}

// ---- CInstanceListBox ------------------------------------------------------

CInstanceListBox::CInstanceListBox(wxWindow* parent, wxWindowID id, bool showDeleteButtons)
    : kit::CheckListBox(parent, id, wxDefaultPosition, wxDefaultSize,
                        wxBORDER_SIMPLE | wxVSCROLL | wxTAB_TRAVERSAL),
      showDeleteButtons_(showDeleteButtons),
      deletePicture_(picture(kDeletePicture)) {
  Bind(wxEVT_LEFT_UP, &CInstanceListBox::OnLeftUp, this);
  // The delete squares sit at the right edge, so a new width moves them in every row and the whole
  // list is repainted.
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    event.Skip();
    Refresh(false);
  });
}

int CInstanceListBox::GetPreferredHeight() const {
  return instance_list_preferred_height(GetRowHeight(), GetCount());
}

// A fixed row is measured as one without a delete square, so no point of it can fall into that
// zone. An empty row rectangle counts as outside.
InstanceRowZone CInstanceListBox::ZoneAt(int row, const wxPoint& point) const {
  const wxRect rect = GetRowRect(row);
  if (rect.IsEmpty()) return InstanceRowZone::kOutside;
  return instance_row_zone(box_of(rect), point.x, point.y, GetCheckBoxWidth(),
                           showDeleteButtons_ && !IsFixedRow(row));
}

wxColour CInstanceListBox::RowBackground(int row) const {
  if (IsSelected(row)) return theme_colour(kThemeSelection);
  return theme_colour(row % 2 == 0 ? kThemeEvenRow : kThemeOddRow);
}

void CInstanceListBox::DrawRow(wxDC& dc, const wxRect& rect, int row) const {
  wxRect work = rect;
  // SetLeft moves the rectangle but keeps its width, which is why the fill below uses a rectangle
  // of its own for fixed rows. With x 20 and width 100, work would cover 0 to 99, the fill covers
  // 0 to 119.
  if (IsFixedRow(row)) work.SetLeft(0);
  work.x += FromDIP(2);
  work.width -= FromDIP(2);
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(RowBackground(row));
  dc.DrawRectangle(IsFixedRow(row) ? wxRect(0, rect.y, rect.GetRight() + 1, rect.height) : work);
  dc.SetTextForeground(theme_colour(kThemeColorText));
  dc.DrawText(wxString::FromUTF8(GetString(row)), work.x + FromDIP(2), work.y);
  if (showDeleteButtons_ && !IsFixedRow(row) && deletePicture_.IsOk()) {
    const int side = rect.height;
    // The delete picture is scaled to a square as high as the row and set flush with the row's
    // right edge.
    wxImage image = deletePicture_.ConvertToImage().Scale(side, side, wxIMAGE_QUALITY_HIGH);
    dc.DrawBitmap(wxBitmap(image), rect.GetRight() + 1 - side, rect.y, true);
  }
  if (HasFocus() && GetSelection() == row) {
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(theme_colour(kThemeColorText), 1, wxPENSTYLE_DOT));
    dc.DrawRectangle(work);
  }
}

// Looks for the delete square under the pointer from the first visible row downwards and stops at
// the first hit. The request carries the row number through messages_; the derived list registers
// the handler that acts on it.
void CInstanceListBox::OnLeftUp(wxMouseEvent& event) {
  event.Skip();
  if (!showDeleteButtons_) return;
  for (int row = static_cast<int>(GetVisibleBegin()); row < GetCount(); ++row) {
    if (!IsFixedRow(row) && HitDeleteButton(row, event.GetPosition())) {
      messages_.PostMessage(kDeleteRequest, static_cast<std::uintptr_t>(row), 0);
      return;
    }
  }
}

void CInstanceListBox::OnDoubleClickAt(const wxPoint& point) {
  if (showDeleteButtons_) {
    // A double click on a delete square is swallowed here, as the button releases already made
    // their delete requests; the base class would take it as a double click on the row.
    for (int row = static_cast<int>(GetVisibleBegin()); row < GetCount(); ++row)
      if (HitDeleteButton(row, point)) return;
  }
  kit::CheckListBox::OnDoubleClickAt(point);
}

// ---- CDrawObjInstanceList --------------------------------------------------

CDrawObjInstanceList::CDrawObjInstanceList(wxWindow* parent, wxWindowID id,
                                           DrawObjInstanceRows& rows)
    : CInstanceListBox(parent, id, true), rows_(rows) {
  rows_.SetRowHeight(GetRowHeight());
  // This handler does not skip, so it ends the event's way. The panel's resync still runs, because
  // wxWidgets tries handlers bound later first and that one skips.
  Bind(wxEVT_CHECKLISTBOX, [this](wxCommandEvent& event) {
    rows_.OnCheckChange(event.GetInt(), IsChecked(event.GetInt()));
  });
  Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { rows_.OnSelChange(GetSelection()); });
  messages_.On(kDeleteRequest, [this](std::uintptr_t row, std::intptr_t) {
    rows_.OnDeleteRequest(static_cast<int>(row));
    return 0L;
  });
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    event.Skip();
    // The editor was placed from the old row geometry, so the rename is finished before the rows
    // learn their new height.
    EndRename();
    rows_.SetRowHeight(GetRowHeight());
    rows_.OnResize();
  });
  // Scrolling moves the rows away from under the editor, which stays where it was put; so the
  // rename ends before the list scrolls.
  Bind(wxEVT_MOUSEWHEEL, [this](wxMouseEvent& event) {
    EndRename();
    event.Skip();
  });
}

// With editor_ null, EndRename returns at once, so no rename is stored while the list is being
// torn down.
CDrawObjInstanceList::~CDrawObjInstanceList() { editor_ = nullptr; }

void CDrawObjInstanceList::Sync() { SyncRows(rows_.Rows(), rows_.GetSelection()); }

// Starts a rename only when the double click falls on the text of the selected row; a click on the
// box, the delete square or another row keeps the base behaviour. The editor is a child window
// laid over the text, and EndRename takes its content back.
void CDrawObjInstanceList::OnDoubleClickAt(const wxPoint& point) {
  const int row = GetSelection();
  if (row == wxNOT_FOUND || RowAt(point) != row || ZoneAt(row, point) != InstanceRowZone::kText) {
    CInstanceListBox::OnDoubleClickAt(point);
    return;
  }
  EndRename();
  const InstanceRowBox box =
      instance_rename_box(box_of(GetRowRect(row)), GetCheckBoxWidth(), FromDIP(2));
  // The rows may refuse the rename; this is asked before the editor is made, so a refusal leaves
  // no window behind.
  if (!rows_.BeginRename(row)) return;
  editor_ =
      new wxTextCtrl(this, wxID_ANY, wxString::FromUTF8(GetString(row)), wxPoint(box.x, box.y),
                     wxSize(box.width, box.height), wxTE_PROCESS_ENTER | wxBORDER_SIMPLE);
  editor_->SetFont(GetFont());
  editor_->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { EndRename(); });
  // The rename ends after the focus event is over, because EndRename hides the editor and moves
  // the focus itself.
  editor_->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
    event.Skip();
    CallAfter([this] { EndRename(); });
  });
  // Tab gives the focus to the list, and the editor's focus loss then ends the rename. Skipping
  // the key would let it go on to the usual Tab navigation.
  editor_->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_TAB) {
      SetFocus();
      return;
    }
    event.Skip();
  });
  editor_->SelectAll();
  editor_->SetFocus();
  // Only the window's selection is cleared while the editor is open; the Sync in EndRename passes
  // the selection held by rows_ back to the list.
  SetSelection(wxNOT_FOUND);
}

// editor_ is cleared before the window is hidden, so a focus loss caused by hiding finds no rename
// to end a second time. Destroy waits for CallAfter because this can run inside one of the
// editor's own event handlers.
void CDrawObjInstanceList::DropEditor() {
  wxTextCtrl* editor = editor_;
  editor_ = nullptr;
  if (!editor) return;
  editor->Hide();
  CallAfter([editor] { editor->Destroy(); });
}

// Every way out of a rename comes here: Enter, focus loss, a resize, the wheel or another rename.
// The text is read before the editor is dropped, and a call without an editor does nothing, so
// late deferred calls do no harm.
void CDrawObjInstanceList::EndRename() {
  if (!editor_) return;
  const std::string text = editor_->GetValue().utf8_string();
  DropEditor();
  rows_.EndRename(text);
  Sync();
  SetFocus();
}

// ---- CDrawObjColorPicker ---------------------------------------------------

const CDrawObjColorPicker::Swatch CDrawObjColorPicker::kSwatches[kSwatchCount] = {
    {0x000000, 9900}, {0xFFFFFF, 9939}, {0x808080, 9915}, {0xC0C0C0, 9931}, {0x800000, 9908},
    {0xFF0000, 9916}, {0x808000, 9910}, {0xFFFF00, 9926}, {0x008000, 9911}, {0x00FF00, 9927},
    {0x008080, 9912}, {0x00FFFF, 9928}, {0x000080, 9905}, {0x0000FF, 9913}, {0x800080, 9922},
    {0xFF00FF, 9924}, {0xFFCC00, 9925}, {0xFFFF99, 9934}, {0x00CCFF, 9929}, {0x99CCFF, 9937},
    {0x333399, 9906}, {0xCC99FF, 9938}, {0x993300, 9901}, {0xFF6600, 9909},
};

// Keeps two colours: pending_ is the one whose swatch is marked and which GetColor returns, shown_
// the one on the large button. Both start from the stored option, whose bytes are in the opposite
// order.
CDrawObjColorPicker::CDrawObjColorPicker(wxWindow* parent, wxWindowID id)
    : wxPanel(parent, id, wxDefaultPosition, parent->FromDIP(wxSize(180, 25))) {
  // All drawing is done in OnPaint, which clears the background itself, so the system's separate
  // erase is switched off.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  const std::uint32_t stored = OptionManagerImpl::instance().GetDefaultColourOfDrawingTools();
  pending_ = shown_ = rgb_to_colorref(stored & 0xFFFFFF);  // the swap is its own inverse
  Bind(wxEVT_PAINT, &CDrawObjColorPicker::OnPaint, this);
  Bind(wxEVT_LEFT_DOWN, &CDrawObjColorPicker::OnLeftDown, this);
  SetMinSize(GetSize());
}

// Returns the pending colour made opaque, even if the large button has not stored it yet: 0xFF6600
// gives 0xFFFF6600.
std::uint32_t CDrawObjColorPicker::GetColor() const { return 0xFF000000u | pending_; }

// Drops the alpha byte and stores the colour in the options at once, unlike a click on a swatch.
void CDrawObjColorPicker::SetColor(std::uint32_t argb) {
  pending_ = shown_ = argb & 0xFFFFFF;
  OptionManagerImpl::instance().SetDefaultColourOfDrawingTools(rgb_to_colorref(pending_));
  Refresh(false);
  Update();
}

// Positions are counted from 1 here but from 0 in ClickSwatch. The table holds no colour twice, so
// the result has one entry, or none when the pending colour is not among the swatches.
std::vector<int> CDrawObjColorPicker::SelectedSwatches() const {
  std::vector<int> marked;
  for (int i = 0; i < kSwatchCount; ++i)
    if (kSwatches[i].rgb == pending_) marked.push_back(i + 1);
  return marked;
}

// Marks the swatch and changes what GetColor returns; the stored option and the large button wait
// for ClickLargeButton. A position outside the table is ignored.
void CDrawObjColorPicker::ClickSwatch(int position) {
  if (position < 0 || position >= kSwatchCount) return;
  pending_ = kSwatches[position].rgb;
  Refresh(false);
}

// Makes the pending colour the default for drawing tools, and only then does the large button show
// it.
void CDrawObjColorPicker::ClickLargeButton() {
  OptionManagerImpl::instance().SetDefaultColourOfDrawingTools(rgb_to_colorref(pending_));
  shown_ = pending_;
  Refresh(false);
  Update();
}

wxRect CDrawObjColorPicker::SwatchRect(int k) const {
  // Swatches run down and then right, two to a column: k = 5 is column 2, row 1, at (26, 13). The
  // last column ends at 11 * 13 + 11 = 154, just before the large button at 156.
  return wxRect(FromDIP(wxPoint((k / 2) * 13, (k % 2) * 13)), FromDIP(wxSize(11, 11)));
}

wxRect CDrawObjColorPicker::LargeRect() const {
  return wxRect(FromDIP(wxPoint(156, 0)), FromDIP(wxSize(22, 24)));
}

static wxColour rgb_colour(std::uint32_t rgb) {
  return wxColour((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

void CDrawObjColorPicker::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  dc.SetBackground(GetParent()->GetBackgroundColour());
  dc.Clear();
  for (int k = 0; k < kSwatchCount; ++k) {
    const wxRect rect = SwatchRect(k);
    // The mark follows pending_ while the large button below is painted from shown_, so the two
    // differ between a click on a swatch and one on the button.
    const bool marked = kSwatches[k].rgb == pending_;
    dc.SetPen(marked ? wxPen(*wxBLACK, 2) : wxPen(wxColour(128, 128, 128)));
    dc.SetBrush(rgb_colour(kSwatches[k].rgb));
    dc.DrawRectangle(rect);
  }
  const wxRect large = LargeRect();
  dc.SetPen(wxPen(wxColour(64, 64, 64)));
  dc.SetBrush(rgb_colour(shown_));
  dc.DrawRectangle(large);
}

// The gaps between the swatches belong to none of them, so a click there does nothing.
void CDrawObjColorPicker::OnLeftDown(wxMouseEvent& event) {
  for (int k = 0; k < kSwatchCount; ++k)
    if (SwatchRect(k).Contains(event.GetPosition())) return ClickSwatch(k);
  if (LargeRect().Contains(event.GetPosition())) ClickLargeButton();
}

// ---- CDrawObjList ----------------------------------------------------------

CDrawObjList::CDrawObjList(wxWindow* parent, wxWindowID id, DrawingPanelOwner& owner)
    : wxPanel(parent, id), owner_(owner) {
  panel_ = new kit::TaskPanel(this, wxID_ANY);
  std::vector<kit::TaskPanel::IconButton> icons;
  for (const DrawingToolEntry& tool : drawing_tool_table()) {
    icons.push_back({tool.command, wxBitmapBundle(picture(tool.icon)), tool.caption});
    // Remembers which picture each command shows, so that SetToolIcon can tell a real change from
    // a repeat.
    icons_.emplace(tool.command, tool.icon);
  }
  const int tools = panel_->AddIconGroup(kToolsGroup, "", icons);
  panel_->SetGroupFixed(tools, true);
  panel_->SetHighlightedIcon(tools, kPointerToolCommand);
  picker_ = new CDrawObjColorPicker(panel_, CDrawObjColorPicker::kControlId);
  const int colours = panel_->AddGroup(kColorGroup, "", picker_);
  panel_->SetGroupFixed(colours, true);
  panel_->Bind(wxEVT_TOOL, [this](wxCommandEvent& event) { Click(event.GetId()); });
  // The inner panel is fitted first, since its layout decides the content height. The outer panel
  // is asked for a new height only when it differs from the present one; otherwise each resize
  // would ask for the next.
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    panel_->SetSize(event.GetSize());
    panel_->Reposition();
    if (auto* owner = dynamic_cast<kit::TaskPanel*>(GetParent())) {
      const int height = ContentHeight();
      if (height != event.GetSize().y) {
        const int index = owner->FindGroup(kDrawingToolsGroup);
        if (index >= 0) owner->RequestGroupHeight(index, height);
      }
    }
  });
}

int CDrawObjList::ContentHeight() const { return panel_->GetVirtualSize().y; }

// Passes a palette command to the owner. The highlight is not touched here; it follows when the
// owner reports the mode through OnDrawingModeChanged. A command that is neither listed nor a
// figure tool is ignored.
void CDrawObjList::Click(int commandId) {
  switch (commandId) {
    case kPointerToolCommand:
      owner_.ResetMouseState();
      return;
    case kEraseToolCommand:
      owner_.BeginErase();
      return;
    case kEraseAllToolCommand:
      owner_.EraseAll();
      return;
    case kUndoToolCommand:
      owner_.Undo();
      return;
    case kRedoToolCommand:
      owner_.Redo();
      return;
    default:
      if (is_figure_tool(commandId)) owner_.BeginDrawing(drawing_tool_key(commandId));
  }
}

int CDrawObjList::ToolIcon(int commandId) const {
  const auto it = icons_.find(commandId);
  return it == icons_.end() ? 0 : it->second;
}

void CDrawObjList::EnableTools(bool enable) {
  panel_->Enable(enable);
  picker_->Enable(enable);
}

std::optional<std::uint32_t> CDrawObjList::GetLineColor() const {
  if (!picker_) return std::nullopt;
  return picker_->GetColor();
}

void CDrawObjList::SetLineColor(std::uint32_t argb) {
  if (picker_) picker_->SetColor(argb);
}

// A key without a command gives 0, and the highlight stays where it was.
void CDrawObjList::SelectTool(const std::string& key) {
  if (const int command = drawing_tool_command(key))
    panel_->SetHighlightedIcon(panel_->FindGroup(kToolsGroup), command);
}

void CDrawObjList::SelectPointer() {
  panel_->SetHighlightedIcon(panel_->FindGroup(kToolsGroup), kPointerToolCommand);
}

int CDrawObjList::GetHighlighted() const {
  return panel_->GetHighlightedIcon(panel_->FindGroup(kToolsGroup));
}

void CDrawObjList::SetToolIcon(int iconId, int commandId) {
  const auto it = icons_.find(commandId);
  // An unknown command or the picture already shown changes nothing, which spares the lookup and
  // the repaint.
  if (it == icons_.end() || it->second == iconId) return;
  it->second = iconId;
  panel_->SetIcon(panel_->FindGroup(kToolsGroup), commandId, wxBitmapBundle(picture(iconId)));
}

// ---- CDrawObjProperties ----------------------------------------------------

namespace {

std::vector<widget::LevelList::DoubleLevel> to_rows(const std::vector<RatioLevel>& levels) {
  std::vector<widget::LevelList::DoubleLevel> rows;
  for (const RatioLevel& l : levels) rows.emplace_back(l.Color, l.Ratio);
  return rows;
}
std::vector<widget::LevelList::IntLevel> to_rows(const std::vector<IntervalLevel>& levels) {
  std::vector<widget::LevelList::IntLevel> rows;
  for (const IntervalLevel& l : levels) rows.emplace_back(l.Color, l.Value);
  return rows;
}

const char* const kPriceChoices[] = {"Open",   "High",    "Low",           "Close",
                                     "Median", "Typical", "Weighted Close"};
const char* const kPitchforkChoices[] = {"Standard", "Schiff", "Modified Schiff", "Inside"};
const char* const kLabelChoices[] = {"Left", "Right", "Hide"};

// The position in the array is the value stored in the drawing, so the order of the choices must
// not change: for the price row 0 is "Open" and 3 is "Close".
template <std::size_t N>
CustomItemEnum* choice_row(const std::string& caption, int value, const char* const (&choices)[N]) {
  auto* row = new CustomItemEnum(wxString::FromUTF8(caption), value);
  wxPGChoices list;
  for (std::size_t i = 0; i < N; ++i) list.Add(choices[i], static_cast<int>(i));
  row->SetChoices(list);
  // Set again once the choices are there, as the row was made without any and had nothing to match
  // the value to.
  row->SetValue(static_cast<long>(value));
  return row;
}

// Falls back to the normal font when the value holds no font, a null pointer or an invalid font,
// so the row can be built in each case.
wxFont font_of(const PropertyValue& value) {
  const ChartFontPtr* font = std::get_if<ChartFontPtr>(&value);
  return font && *font && (*font)->IsOk() ? **font : *wxNORMAL_FONT;
}

// The font row of a text drawing: its size in the units the text dialog
// takes (pixels at 96 dots per inch: "14" for a text typed at 14), not the
// toolkit's points, both in the row and in its "Size" row.
class TextFontProperty : public wxFontProperty {
 public:
  TextFontProperty(const wxString& label, const wxFont& font)
      : wxFontProperty(label, wxPG_LABEL, font) {
    if (GetChildCount() > 0) Item(0)->SetLabel("Size");
    // The base constructor cannot reach this class's override, so the size is put into the "Size"
    // row by this call.
    RefreshChildren();
  }
  void RefreshChildren() override {
    // The base writes its own point size into the first child; the override has to come after it
    // to replace that number.
    wxFontProperty::RefreshChildren();
    wxFont font;
    font << m_value;
    if (GetChildCount() > 0 && font.IsOk()) Item(0)->SetValue(static_cast<long>(SizeOf(font)));
  }
  // Only the first child, the size, is handled here; the other rows keep the toolkit's handling.
  // The entry is limited to 1 to 999 and turned into a pixel height for the current resolution, so
  // the font is changed in a copy and handed back as a variant.
  wxVariant ChildChanged(wxVariant& thisValue, int childIndex,
                         wxVariant& childValue) const override {
    if (childIndex != 0) return wxFontProperty::ChildChanged(thisValue, childIndex, childValue);
    wxFont font;
    font << thisValue;
    const int size = static_cast<int>(std::clamp(childValue.GetLong(), 1L, 999L));
    font.SetPixelSize(wxSize(0, CInputTextDlg::HeightOfSize(size, Dpi())));
    wxVariant changed;
    changed << font;
    return changed;
  }
  // The size the dialog would have been given for the font: its pixel
  // height at 96 dots per inch.
  static int SizeOf(const wxFont& font) {
    const int dpi = Dpi();
    // At 144 dots per inch a pixel height of 21 gives 21 * 96 / 144 = 14. A resolution of zero or
    // less gives 0 instead of a division by zero.
    return dpi <= 0 ? 0 : static_cast<int>(std::lround(font.GetPixelSize().y * 96.0 / dpi));
  }

 private:
  // Scaling 96 yields the resolution itself: 96 at normal size, 144 at 150 percent on a platform
  // that scales pixels.
  static int Dpi() { return wxWindow::FromDIP(96, nullptr); }
};

// The kind is kept as a number in the row's client data pointer, put there by Rebuild; nothing is
// allocated, so nothing has to be freed.
int kind_of(const wxPGProperty* row) {
  return static_cast<int>(reinterpret_cast<std::intptr_t>(row->GetClientData()));
}

}  // namespace

CDrawObjProperties::CDrawObjProperties(wxWindow* parent, wxWindowID id, DrawingPanelModel& model,
                                       DrawingPanelView& view)
    : wxPanel(parent, id), model_(model), view_(view) {
  grid_ = new CPropertyItemsGrid(this, kGridId, wxDefaultPosition, wxDefaultSize,
                                 wxPG_DEFAULT_STYLE | wxPG_SPLITTER_AUTO_CENTER);
  grid_->SetPaintTheme(4);
  grid_->Bind(wxEVT_PG_CHANGED, &CDrawObjProperties::OnChanged, this);
  textLabel_ = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
  text_ = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                         wxTE_MULTILINE | wxTE_RICH2);
  textLabel_->Hide();
  text_->Hide();
  // A typed text is one step when the user leaves the box, as a grid row's
  // edit is one when its editor closes; Escape gives the drawing's text back.
  text_->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
    event.Skip();
    CommitText();
  });
  // Escape is not skipped, so it goes no further than the text box. With the old text back, the
  // commit at focus loss finds nothing changed.
  text_->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
    if (event.GetKeyCode() != WXK_ESCAPE) {
      event.Skip();
      return;
    }
    text_->ChangeValue(wxString::FromUTF8(textShown_));
  });
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) { Arrange(event.GetSize()); });
}

int CDrawObjProperties::TextBoxHeight() const {
  if (!HasTextBox()) return 0;
  // Five lines of the box's font, its borders and a row's gap above.
  const int line = text_->GetCharHeight();
  // The difference between outer and client size is what borders and scroll bars take. With a line
  // height of 16 and a frame of 4, five lines need 80 + 4 + 10 = 94 pixels.
  const wxSize frame = text_->GetSize() - text_->GetClientSize();
  return kTextLines * line + frame.y + 8 + 2;
}

// The text box sits at the bottom and the grid gets the rest. For a height of 200 and a box of 94
// the grid is 106 high, the text starts at 108 and is 92 high, ending at 200. A panel lower than
// the box leaves the grid no height.
void CDrawObjProperties::Arrange(const wxSize& size) {
  const int textHeight = std::min(TextBoxHeight(), size.y);
  grid_->SetSize(0, 0, size.x, size.y - textHeight);
  grid_->Refresh();
  if (!HasTextBox()) return;
  // As a row of the grid: the caption in the grid's first column, the text
  // in its second.
  const int split = std::clamp(grid_->GetSplitterPosition(), 0, size.x);
  const int top = size.y - textHeight + 2;
  textLabel_->SetSize(4, top + 3, std::max(split - 6, 0), textLabel_->GetCharHeight() + 2);
  text_->SetSize(split, top, std::max(size.x - split, 0), textHeight - 2);
}

// Shows the text box for a string value and hides it for a null pointer or a value of another
// type. textShown_ is the drawing's own text, against which CommitText compares what was typed.
void CDrawObjProperties::ShowText(const std::string& name, const PropertyValue* value) {
  const auto* text = value ? std::get_if<std::string>(value) : nullptr;
  // Read before textName_ changes: the layout is redone at the end only if the box appeared or
  // went away.
  const bool shown = HasTextBox();
  textName_ = text ? name : std::string();
  // A text that is already shown is not written again, so a refresh during typing keeps the user's
  // unfinished text and the caret.
  if (text && (!shown || *text != textShown_)) {
    textShown_ = *text;
    text_->ChangeValue(wxString::FromUTF8(*text));
  }
  if (!text) textShown_.clear();
  textLabel_->SetLabel(wxString::FromUTF8(textName_));
  textLabel_->Show(text != nullptr);
  text_->Show(text != nullptr);
  if (shown != HasTextBox()) Arrange(GetSize());
}

// Sends the typed text as one change, and only if it differs from the text shown. The object is
// passed along explicitly, since SetObject calls this while object_ is still the previous drawing.
void CDrawObjProperties::CommitText() {
  if (!HasTextBox() || !object_ || !sending_) return;
  const std::string typed = text_->GetValue().utf8_string();
  if (typed == textShown_) return;
  // Set before the model is told: if the change comes back as a refresh, ShowText finds the same
  // text and leaves the box alone.
  textShown_ = typed;
  model_.OnPropertyChanged(object_, textName_, PropertyValue(typed));
}

wxPGProperty* CDrawObjProperties::Row(const std::string& caption) const {
  for (wxPGProperty* row : rows_)
    if (row->GetLabel().utf8_string() == caption) return row;
  return nullptr;
}

// Counts the lines now visible in the grid, so the category and the opened level rows are included
// while closed ones are not. Without rows and text box the height is 0.
int CDrawObjProperties::ContentHeight() const {
  if (rows_.empty() && !HasTextBox()) return 0;
  int count = 0;
  for (wxPropertyGridIterator it = grid_->GetIterator(wxPG_ITERATE_VISIBLE); !it.AtEnd(); ++it)
    ++count;
  return count * grid_->GetRowHeight() + 2 + TextBoxHeight();
}

// The same drawing is only refreshed, which keeps the grid's rows and an open editor's place;
// another one is rebuilt. A null or invisible drawing empties the page. The height is requested in
// each case, as even a refresh can change the number of level rows.
void CDrawObjProperties::SetObject(const DrawingObjectPtr& object) {
  // A text typed for the drawing shown so far is its step before another
  // drawing comes.
  if (object != object_) CommitText();
  if (!object || !object->IsVisible()) {
    // rows_ holds plain pointers to rows owned by the grid, so it is emptied together with it and
    // before the grid deletes them.
    rows_.clear();
    values_.clear();
    grid_->Clear();
    object_.reset();
    ShowText({}, nullptr);
  } else if (object == object_) {
    Refresh();
  } else {
    object_ = object;
    Rebuild();
  }
  view_.RequestGroupHeight(kDrawingPropertiesGroup, ContentHeight());
}

// Makes a row for each property the grid can show and records row and value at the same index in
// rows_ and values_; Refresh and ValueOf depend on that pairing. Expects object_ to be set.
void CDrawObjProperties::Rebuild() {
  rows_.clear();
  values_.clear();
  grid_->Clear();
  const std::vector<PropertyItem> items = object_->GetProperties();
  // The text property gets the box below the grid instead of a row; in the loop its kind falls to
  // the default case.
  const auto text = std::find_if(items.begin(), items.end(),
                                 [](const PropertyItem& item) { return item.Kind == TextKind; });
  // Done before the early return, so the box of the previous drawing goes away even if the new one
  // has no properties.
  ShowText(text == items.end() ? std::string() : text->Name,
           text == items.end() ? nullptr : &text->Value);
  if (items.empty()) return;
  wxPGProperty* options = grid_->Append(new wxPropertyCategory("Options"));
  // The latest colour property seen so far serves as default colour for the level lists after it,
  // so the order of the properties matters.
  std::uint32_t defaultColor = kNoColor;
  for (const PropertyItem& item : items) {
    const wxString caption = wxString::FromUTF8(item.Name);
    wxPGProperty* row = nullptr;
    switch (item.Kind) {
      case ColorKind: {
        const std::uint32_t color = property_as_color(item.Value);
        defaultColor = color;
        row = new CCustomItemColor(caption, {color}, {color}, {item.Name});
        break;
      }
      case BoolKind:
        row = new wxBoolProperty(caption, wxPG_LABEL, property_as_int(item.Value) != 0);
        break;
      case IntKind:
        row = new CCustomItemSpin(caption, property_as_int(item.Value), 0, 1, -32768, 32767);
        break;
      case FloatKind:
        row = new CCustomItemSpin(caption, property_as_float(item.Value), 3, 0.5, -32768, 32767);
        break;
      case FontKind:
        row = new TextFontProperty(caption, font_of(item.Value));
        break;
      case RatioListKind:
      case IntervalListKind: {
        auto* list = new CCustomItemChilds(caption, defaultColor, item.Kind == IntervalListKind);
        row = list;
        break;
      }
      case LineStyleKind:
        row = new CCustomItemLineStyle(caption, property_as_int(item.Value));
        break;
      case PriceFieldKind:
        row = choice_row("Price", property_as_int(item.Value), kPriceChoices);
        break;
      case PitchforkStyleKind:
        row = choice_row("Pitchfork", property_as_int(item.Value), kPitchforkChoices);
        break;
      case LabelPositionKind:
        row = choice_row(item.Name, property_as_int(item.Value), kLabelChoices);
        break;
      default:
        // Leaves the switch and the loop pass together, so a kind without a row adds nothing to
        // rows_ or values_.
        continue;
    }
    row->SetClientData(reinterpret_cast<void*>(static_cast<std::intptr_t>(item.Kind)));
    grid_->AppendIn(options, row);
    if (auto* list = dynamic_cast<CCustomItemChilds*>(row)) {
      if (item.Kind == RatioListKind) {
        // A value of another type gives a null pointer and an empty list. The decltype below only
        // names the row type and does not evaluate its operand, so the null pointer is not
        // followed.
        const auto* levels = std::get_if<std::vector<RatioLevel>>(&item.Value);
        list->SetDoubleLevels(levels ? to_rows(*levels) : decltype(to_rows(*levels)){},
                              defaultColor);
      } else {
        const auto* levels = std::get_if<std::vector<IntervalLevel>>(&item.Value);
        list->SetIntLevels(levels ? to_rows(*levels) : decltype(to_rows(*levels)){}, defaultColor);
      }
      SetItemIndent(*list, 1);
      grid_->Expand(list);
    }
    rows_.push_back(row);
    values_.push_back(item.Value);
  }
  grid_->Expand(options);
}

// Updates the rows in place from the drawing's present properties, matching them by position, not
// by name. The text property is taken out first and goes to ShowText.
void CDrawObjProperties::Refresh() {
  const std::vector<PropertyItem> items = object_->GetProperties();
  std::vector<const PropertyItem*> shown;
  for (const PropertyItem& item : items) {
    if (item.Kind == TextKind) ShowText(item.Name, &item.Value);
    // Must let through the same kinds that Rebuild makes rows for, or the positions would no
    // longer match.
    if (item.Kind >= ColorKind && item.Kind <= LabelPositionKind && item.Kind != TextKind)
      shown.push_back(&item);
  }
  // With a different number of properties the pairing is lost, and no row is touched.
  if (shown.empty() || shown.size() != rows_.size()) return;
  std::uint32_t defaultColor = kNoColor;
  bool changed = false;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    wxPGProperty* row = rows_[i];
    const PropertyValue& value = shown[i]->Value;
    // Taken before the unchanged rows are passed over, so that a list further down gets the right
    // default colour even when the colour itself stayed.
    if (kind_of(row) == ColorKind) defaultColor = property_as_color(value);
    // A drag moves points, not properties: rows whose value stayed are left
    // alone and nothing is repainted.
    if (i < values_.size() && values_[i] == value) continue;
    changed = true;
    switch (kind_of(row)) {
      case ColorKind:
        // The row's real class is checked before use, as the client data only tells which kind the
        // row was made for.
        if (auto* colour = dynamic_cast<CCustomItemColor*>(row))
          colour->SetColorAt(defaultColor, 0);
        break;
      case BoolKind:
        row->SetValue(property_as_int(value) != 0);
        break;
      case IntKind:
        if (auto* spin = dynamic_cast<CCustomItemSpin*>(row))
          spin->SetDouble(property_as_int(value));
        break;
      case FloatKind:
        if (auto* spin = dynamic_cast<CCustomItemSpin*>(row))
          spin->SetDouble(property_as_float(value));
        break;
      case FontKind: {
        wxVariant variant;
        variant << font_of(value);
        row->SetValue(variant);
        break;
      }
      case RatioListKind:
        if (auto* list = dynamic_cast<CCustomItemChilds*>(row))
          if (const auto* levels = std::get_if<std::vector<RatioLevel>>(&value))
            list->SetDoubleLevels(to_rows(*levels), defaultColor);
        break;
      case IntervalListKind:
        if (auto* list = dynamic_cast<CCustomItemChilds*>(row))
          if (const auto* levels = std::get_if<std::vector<IntervalLevel>>(&value))
            list->SetIntLevels(to_rows(*levels), defaultColor);
        break;
      default:
        // Line style, price field, pitchfork style and label position are all plain integers to
        // their rows.
        row->SetValue(static_cast<long>(property_as_int(value)));
        break;
    }
  }
  if (!changed) return;
  // The remembered values are replaced only after the loop, which compares against the old ones.
  values_.clear();
  for (const PropertyItem* item : shown) values_.push_back(item->Value);
  grid_->RefreshGrid();
}

// Reads a grid row back as the property's name and value, in the types the drawing uses. Gives
// nullopt for a row that belongs to no property or is not of the class its kind calls for.
std::optional<std::pair<std::string, PropertyValue>> CDrawObjProperties::ValueOf(
    wxPGProperty* row) const {
  // A level's own rows stand for their list.
  while (row && std::find(rows_.begin(), rows_.end(), row) == rows_.end()) row = row->GetParent();
  // Climbing from the "Options" category or any other row outside rows_ ends at null.
  if (!row) return std::nullopt;
  const std::string name = row->GetLabel().utf8_string();
  switch (kind_of(row)) {
    case ColorKind:
      if (auto* colour = dynamic_cast<CCustomItemColor*>(row))
        return std::pair{name, PropertyValue(colour->GetColorAt(0))};
      return std::nullopt;
    case BoolKind:
      if (!dynamic_cast<wxBoolProperty*>(row)) return std::nullopt;
      // Booleans travel as the integers 1 and 0, which is how Rebuild and Refresh read them too.
      return std::pair{name, PropertyValue(row->GetValue().GetBool() ? 1 : 0)};
    // The spin's number, not its text: the range's ends show "-".
    case IntKind:
      if (auto* spin = dynamic_cast<CCustomItemSpin*>(row))
        return std::pair{name, PropertyValue(static_cast<int>(spin->GetNumber()))};
      return std::nullopt;
    case FloatKind:
      if (auto* spin = dynamic_cast<CCustomItemSpin*>(row))
        return std::pair{name, PropertyValue(static_cast<float>(spin->GetNumber()))};
      return std::nullopt;
    case FontKind: {
      wxFont font;
      font << row->GetValue();
      // Each edit makes a new shared font, so a font held by an earlier value is not altered.
      return std::pair{name, PropertyValue(ChartFontPtr(std::make_shared<const wxFont>(font)))};
    }
    case RatioListKind:
      if (auto* list = dynamic_cast<CCustomItemChilds*>(row)) {
        std::vector<RatioLevel> levels;
        // A change to a single level sends the whole list, since the drawing keeps its levels as
        // one property.
        for (const auto& [color, ratio] : list->GetDoubleLevels()) levels.push_back({color, ratio});
        return std::pair{name, PropertyValue(levels)};
      }
      return std::nullopt;
    case IntervalListKind:
      if (auto* list = dynamic_cast<CCustomItemChilds*>(row)) {
        std::vector<IntervalLevel> levels;
        for (const auto& [color, value] : list->GetIntLevels()) levels.push_back({color, value});
        return std::pair{name, PropertyValue(levels)};
      }
      return std::nullopt;
    case LineStyleKind:
      if (auto* style = dynamic_cast<CCustomItemLineStyle*>(row))
        return std::pair{name, PropertyValue(CCustomItemLineStyle::GetLineStyleValue(*style))};
      return std::nullopt;
    case PriceFieldKind:
    case PitchforkStyleKind:
    case LabelPositionKind:
      if (!dynamic_cast<wxEnumProperty*>(row)) return std::nullopt;
      return std::pair{name, PropertyValue(static_cast<int>(row->GetValue().GetLong()))};
    default:
      return std::nullopt;
  }
}

// Handles edits of the grid rows only; the text box reports through CommitText. A row without a
// value is dropped silently.
void CDrawObjProperties::OnChanged(wxPropertyGridEvent& event) {
  if (const auto change = ValueOf(event.GetProperty()))
    model_.OnPropertyChanged(change->first, change->second);
}

// ---- CDrawObjTaskPanel -----------------------------------------------------

CDrawObjTaskPanel::CDrawObjTaskPanel(wxWindow* parent, wxWindowID id, DrawingPanelOwner& owner)
    : CToolbarTaskPanel(parent, id, wxCLIP_CHILDREN), owner_(owner) {
  // Created before the child windows because the list and the property page keep references to the
  // model or its rows.
  model_ = std::make_unique<DrawingPanelModel>(owner_, *this);
  SetCommandIcons(&task_panel_icons());
  SetTheme(std::make_unique<CQVTaskPanelToolboxTheme>());

  AddToolbarGroup(kDrawingToolsGroup);
  tools_ = new CDrawObjList(this, 0, owner_);
  SetGroupClient(kDrawingToolsGroup, tools_);
  SetGroupCaption(kDrawingToolsGroup, "Drawing Toolkit");

  AddToolbarGroup(kDrawingInstancesGroup);
  list_ = new CDrawObjInstanceList(this, 1, model_->Rows());
  SetGroupClient(kDrawingInstancesGroup, list_);
  SetGroupCaption(kDrawingInstancesGroup, "Instances");

  CToolbarTaskPanelGroup* properties = AddToolbarGroup(kDrawingPropertiesGroup);
  properties_ = new CDrawObjProperties(this, 2, *model_, *this);
  SetGroupClient(kDrawingPropertiesGroup, properties_);
  properties->AddToolbar(kSaveDefaultCommand, "Save as default properties");
  SetGroupCaption(kDrawingPropertiesGroup, "Properties");
  for (int group = 0; group < GetGroupCount(); ++group) SetGroupFixed(group, true);
  // Saving starts disabled and stays so until EnableSaveDefault is called with true.
  EnableToolbarButton(kDrawingPropertiesGroup, kSaveDefaultCommand, false);

  // Every list act may change the rows.
  const auto resync = [this](wxCommandEvent& event) {
    event.Skip();
    // Runs before the list's own handler, which was bound earlier, so the Sync is put off until
    // the rows have taken in the act.
    CallAfter([this] { Sync(); });
  };
  list_->Bind(wxEVT_CHECKLISTBOX, resync);
  list_->Bind(wxEVT_LISTBOX, resync);
  Bind(wxEVT_TOOL, [this](wxCommandEvent& event) {
    // Only the save button is handled here; other tool events are passed on.
    if (event.GetId() == kSaveDefaultCommand) return OnTemplateButton();
    event.Skip();
  });
  SetGroupClientHeight(kDrawingToolsGroup, tools_->FromDIP(160));
  SetGroupClientHeight(kDrawingInstancesGroup, list_->GetPreferredHeight());
  // One pixel is a placeholder; SetObject asks for the real height when a drawing is shown or
  // cleared.
  SetGroupClientHeight(kDrawingPropertiesGroup, 1);
}

CDrawObjTaskPanel::~CDrawObjTaskPanel() {
  // The text box may lose the focus as the windows go, after the model.
  if (properties_) properties_->StopSending();
}

void CDrawObjTaskPanel::Sync() {
  if (list_) list_->Sync();
}

void CDrawObjTaskPanel::ClearObjects() {
  model_->ClearObjects();
  Sync();
}

// The model is told first and the list synced after it, because Sync copies the model's rows and
// selection; removal, selection and clearing keep the same order.
void CDrawObjTaskPanel::OnObjectAdded(const DrawingObjectPtr& object, bool interactive) {
  model_->OnObjectAdded(object, interactive);
  Sync();
}

void CDrawObjTaskPanel::OnObjectChanged(const DrawingObjectPtr& object) {
  // The list is not synced here, unlike after an addition, a removal or a selection.
  model_->OnObjectChanged(object);
}

void CDrawObjTaskPanel::OnObjectRemoved(const DrawingObjectPtr& object, bool reselect) {
  model_->OnObjectRemoved(object, reselect);
  Sync();
}

void CDrawObjTaskPanel::OnObjectSelected(const DrawingObjectPtr& object) {
  model_->OnObjectSelected(object);
  Sync();
}

// Moves the highlight to match the chart's mode: 1 marks the tool of the given key, 2 the eraser,
// and any other value the pointer. The key matters in mode 1 alone.
void CDrawObjTaskPanel::OnDrawingModeChanged(int mode, const std::string& toolKey) {
  switch (mode) {
    case 1:
      tools_->SelectTool(toolKey);
      break;
    case 2:
      tools_->Panel().SetHighlightedIcon(tools_->Panel().FindGroup(CDrawObjList::kToolsGroup),
                                         kEraseToolCommand);
      break;
    default:
      tools_->SelectPointer();
  }
}

void CDrawObjTaskPanel::EnableDrawing(bool enable) {
  tools_->EnableTools(enable);
  list_->Enable(enable);
  properties_->Enable(enable);
}

void CDrawObjTaskPanel::ShowObject(const DrawingObjectPtr& object) {
  if (properties_) properties_->SetObject(object);
}

void CDrawObjTaskPanel::EnableSaveDefault(bool enable) {
  EnableToolbarButton(kDrawingPropertiesGroup, kSaveDefaultCommand, enable);
}

void CDrawObjTaskPanel::ChooseTemplate(int id) { model_->OnTemplateChoice(id); }

// Resets the mouse state before the menu opens, then offers the entries the model builds. If there
// are none, no menu appears, but the reset has been made.
void CDrawObjTaskPanel::OnTemplateButton() {
  owner_.ResetMouseState();
  const std::vector<DrawingTemplateMenuEntry> entries = model_->BuildTemplateMenu();
  if (entries.empty()) return;
  wxMenu menu;
  for (const DrawingTemplateMenuEntry& entry : entries) {
    // Id 0 stands for a separator and can therefore never be a choice.
    if (entry.id == 0) {
      menu.AppendSeparator();
      continue;
    }
    menu.Append(entry.id, wxString::FromUTF8(entry.text))->Enable(entry.enabled);
  }
  const wxRect bar = GetToolbarRect(kDrawingPropertiesGroup);
  // The toolbar rectangle is in screen coordinates, so its top right corner is converted for the
  // popup call.
  const int chosen =
      GetPopupMenuSelectionFromUser(menu, ScreenToClient(wxPoint(bar.GetRight(), bar.GetTop())));
  // wxID_NONE means the menu was closed without a choice; the model then hears nothing.
  if (chosen != wxID_NONE) ChooseTemplate(chosen);
}
