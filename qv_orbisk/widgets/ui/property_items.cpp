#include "qv_orbisk/widgets/ui/property_items.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/colordlg.h>
#include <wx/msgdlg.h>
#include <wx/popupwin.h>
#include <wx/propgrid/advprops.h>
#include <wx/propgrid/editors.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/weakref.h>

namespace {

wxColour ToColour(std::uint32_t argb) {
  return wxColour((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

// A colour item has no text box, only its drop-down button.
class SwatchButtonEditor : public wxPGEditor {
 public:
  wxString GetName() const override { return "QvSwatchButton"; }
  wxPGWindowList CreateControls(wxPropertyGrid* grid, wxPGProperty*, const wxPoint& pos,
                                const wxSize& size) const override {
    return wxPGWindowList(nullptr, grid->GenerateEditorButton(pos, size));
  }
  void UpdateControl(wxPGProperty*, wxWindow*) const override {}
  bool OnEvent(wxPropertyGrid* grid, wxPGProperty* property, wxWindow*,
               wxEvent& event) const override {
    if (event.GetEventType() == wxEVT_BUTTON)
      if (auto* item = dynamic_cast<CCustomItemColor*>(property)) {
        grid->CallAfter([item] { item->ShowColorPopup(0); });
        return false;
      }
    return false;
  }
  bool GetValueFromControl(wxVariant&, wxPGProperty*, wxWindow*) const override { return false; }
  void SetValueToUnspecified(wxPGProperty*, wxWindow*) const override {}
};

// The spin button steps a spin item by its own rule: clamped, then cut to
// whole steps.
class StepSpinEditor : public wxPGSpinCtrlEditor {
 public:
  wxString GetName() const override { return "QvStepSpin"; }
  bool OnEvent(wxPropertyGrid* grid, wxPGProperty* property, wxWindow* wnd,
               wxEvent& event) const override {
    const wxEventType type = event.GetEventType();
    auto* spin = dynamic_cast<CCustomItemSpin*>(property);
    if (spin && (type == wxEVT_SCROLL_LINEUP || type == wxEVT_SCROLL_LINEDOWN)) {
      grid->CommitChangesFromEditor();
      spin->Step(type == wxEVT_SCROLL_LINEUP ? +1 : -1);
      return false;
    }
    return wxPGSpinCtrlEditor::OnEvent(grid, property, wnd, event);
  }
};

const wxPGEditor* SwatchEditor() {
  static const wxPGEditor* editor = wxPropertyGrid::RegisterEditorClass(new SwatchButtonEditor);
  return editor;
}
const wxPGEditor* SpinEditor() {
  static const wxPGEditor* editor = wxPropertyGrid::RegisterEditorClass(new StepSpinEditor);
  return editor;
}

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

wxPenStyle PenStyle(int style) {
  switch (style) {
    case 1: return wxPENSTYLE_SHORT_DASH;
    case 2: return wxPENSTYLE_DOT;
    case 3: return wxPENSTYLE_DOT_DASH;
    case 4: return wxPENSTYLE_USER_DASH;
    default: return wxPENSTYLE_SOLID;
  }
}

class LineStyleRenderer : public wxPGDefaultRenderer {
 public:
  bool Render(wxDC& dc, const wxRect& rect, const wxPropertyGrid* grid, wxPGProperty* property,
              int column, int item, int flags) const override {
    if (column != 1) return wxPGDefaultRenderer::Render(dc, rect, grid, property, column, item,
                                                        flags);
    const wxPGChoices& choices = property->GetChoices();
    const int index = item >= 0 ? item : property->GetChoiceSelection();
    const int style = index >= 0 && index < static_cast<int>(choices.GetCount())
                          ? choices.GetValue(static_cast<unsigned>(index))
                          : 0;
    wxPen pen(dc.GetTextForeground(), 1, PenStyle(style));
    static const wxDash dashDotDot[] = {6, 2, 1, 2, 1, 2};
    if (style == 4) pen.SetDashes(6, dashDotDot);
    const wxPen old = dc.GetPen();
    dc.SetPen(pen);
    const int y = rect.y + rect.height / 2;
    const int margin = grid->FromDIP(5);
    dc.DrawLine(rect.x + margin, y,
                rect.GetRight() - (item >= 0 ? margin : grid->FromDIP(widget::kItemDropButtonDip)),
                y);
    dc.SetPen(old);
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

CCustomItemColorPopup* g_popup = nullptr;

}  // namespace

// ---------------------------------------------------------------- the grid

CPropertyItemsGrid::CPropertyItemsGrid(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                       const wxSize& size, long style)
    : wxPropertyGrid(parent, id, pos, size, style) {
  SetValidationFailureBehavior(wxPG_VFB_STAY_IN_PROPERTY | wxPG_VFB_MARK_CELL |
                               wxPG_VFB_SHOW_MESSAGE);
  Bind(wxEVT_LEFT_DOWN, &CPropertyItemsGrid::OnLeftDown, this);
  Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& event) {
    const wxPropertyGridHitTestResult hit = HitTest(CalcUnscrolledPosition(event.GetPosition()));
    if (auto* item = dynamic_cast<CustomItemEnum*>(hit.GetProperty()); item && hit.GetColumn() == 1)
      item->SelectNextConstraint();
    event.Skip();
  });
}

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
        SelectProperty(item);
        item->ShowColorPopup(static_cast<int>(i));
        return;
      }
  }
  event.Skip();
}

void CPropertyItemsGrid::DoShowPropertyError(wxPGProperty*, const wxString& message) {
  lastError_ = message.utf8_string();
  if (onError_)
    onError_(lastError_);
  else
    wxMessageBox(message, "Properties", wxOK | wxICON_EXCLAMATION, this);
}

// ----------------------------------------------------------- colour items

CCustomItemColor::CCustomItemColor(const wxString& caption, std::vector<std::uint32_t> colors,
                                   std::vector<std::uint32_t> defaultColors,
                                   std::vector<std::string> defaultNames)
    : wxStringProperty(caption, wxPG_LABEL, wxString::FromUTF8(widget::FormatColorList(colors))),
      colors_(std::move(colors)),
      defaults_(std::move(defaultColors)),
      names_(std::move(defaultNames)) {}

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

void CCustomItemColor::SetColorAt(std::uint32_t color, int i) {
  if (i < 0 || i >= static_cast<int>(colors_.size())) return;
  colors_[static_cast<std::size_t>(i)] = color;
  SetValue(wxString::FromUTF8(widget::FormatColorList(colors_)));
}

void CCustomItemColor::OnColorPicked(std::uint32_t color, int i) {
  if (i >= 0 && i < static_cast<int>(colors_.size()) && i < static_cast<int>(defaults_.size()))
    colors_[static_cast<std::size_t>(i)] =
        color == widget::kNoItemColor ? defaults_[static_cast<std::size_t>(i)] : color;
  Changed();
}

void CCustomItemColor::Changed() {
  const wxString text = wxString::FromUTF8(widget::FormatColorList(colors_));
  if (wxPropertyGrid* grid = GetGrid())
    grid->ChangePropertyValue(this, text);
  else
    SetValue(text);
}

std::vector<wxRect> CCustomItemColor::SwatchRects(const wxRect& value) const {
  const wxPropertyGrid* grid = GetGrid();
  const int margin = grid ? grid->FromDIP(widget::kItemDropButtonDip) : widget::kItemDropButtonDip;
  std::vector<wxRect> rects;
  for (const widget::SwatchSpan& span :
       widget::SwatchSpans(value.x, value.GetRight() + 1 - margin, colors_.size()))
    rects.emplace_back(span.x, value.y + 1, span.width, std::max(1, value.height - 2));
  return rects;
}

void CCustomItemColor::ShowColorPopup(int i) {
  auto* grid = dynamic_cast<CPropertyItemsGrid*>(GetGrid());
  if (!grid) return;
  const wxRect value = grid->GetValueRect(this);
  const wxPoint at = grid->ClientToScreen(
      wxPoint(std::max(0, value.GetRight() - grid->FromDIP(158)), value.GetBottom()));
  OpenColorPopup(*this, i, at);
}

wxPGCellRenderer* CCustomItemColor::GetCellRenderer(int column) const {
  static SwatchRenderer renderer;
  return column == 1 ? &renderer : wxStringProperty::GetCellRenderer(column);
}

const wxPGEditor* CCustomItemColor::DoGetEditorClass() const { return SwatchEditor(); }

bool CCustomItemColor::OnEvent(wxPropertyGrid*, wxWindow*, wxEvent&) { return false; }

// ------------------------------------------------------------ colour popup

class CCustomItemColorPopup : public wxPopupTransientWindow {
 public:
  CCustomItemColorPopup(CCustomItemColor& item, int swatch)
      : wxPopupTransientWindow(item.GetGrid(), wxBORDER_SIMPLE),
        grid_(item.GetGrid()),
        item_(&item),
        swatch_(swatch),
        color_(item.GetColorAt(swatch)),
        default_(item.GetDefaultColorAt(swatch)) {
    g_popup = this;
    const std::string name = item.GetDefaultNameAt(swatch);
    label_ = name.empty() ? "Default" : ("Default (" + name + ")").substr(0, 255);
    auto* panel = new wxPanel(this);
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* byDefault = new wxButton(panel, wxID_ANY, wxString::FromUTF8(label_));
    byDefault->SetToolTip("Default Color");
    byDefault->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Pick(widget::kNoItemColor); });
    column->Add(byDefault, 0, wxEXPAND | wxALL, FromDIP(3));
    auto* grid = new wxGridSizer(8, FromDIP(2), FromDIP(2));
    for (std::uint32_t argb : kPalette) {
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
        Pick(0xFF000000u | (c.Red() << 16) | (c.Green() << 8) | c.Blue());
      }
    });
    column->Add(more, 0, wxEXPAND | wxALL, FromDIP(3));
    panel->SetSizerAndFit(column);
    SetClientSize(panel->GetSize());
  }
  ~CCustomItemColorPopup() override {
    if (g_popup == this) g_popup = nullptr;
  }

  ColorPopupState State() const { return {swatch_, color_, default_, label_}; }

  void Pick(std::uint32_t argb) {
    // The item is the grid's; pick only while both are there.
    if (grid_ && grid_->GetPropertyByName(item_->GetName()) == item_)
      item_->OnColorPicked(argb, swatch_);
    Close();
  }

  // Hidden and then destroyed, once, however it closes.
  void Close() {
    Dismiss();
    OnDismiss();
  }

 private:
  void OnDismiss() override {
    if (closing_) return;
    closing_ = true;
    if (g_popup == this) g_popup = nullptr;
    CallAfter([this] { Destroy(); });
  }

  bool closing_ = false;
  wxWeakRef<wxPropertyGrid> grid_;
  CCustomItemColor* item_;
  int swatch_;
  std::uint32_t color_;
  std::uint32_t default_;
  std::string label_;
};

CCustomItemColorPopup* OpenColorPopup(CCustomItemColor& item, int swatch, const wxPoint& at) {
  if (!item.GetGrid()) return nullptr;
  if (g_popup) g_popup->Close();
  auto* popup = new CCustomItemColorPopup(item, swatch);
  popup->Position(at, wxSize(0, 0));
  popup->Popup();
  return popup;
}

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
  SetDouble(value);
}

void CCustomItemSpin::SetDouble(double value) {
  const widget::SpinValue shown = widget::SpinSetByProgram(range_, value);
  byProgram_ = true;
  missing_ = shown.text == "-";
  SetValue(shown.number);
  number_ = shown.number;
  byProgram_ = false;
}

void CCustomItemSpin::Step(int delta) {
  const double next = widget::SpinStep(range_, number_, delta);
  if (wxPropertyGrid* grid = GetGrid())
    grid->ChangePropertyValue(this, next);
  else
    SetValue(next);
}

wxString CCustomItemSpin::ValueToString(wxVariant& value, int) const {
  if (missing_) return "-";
  if (value.GetType() != "double") return value.GetString();
  return wxString::FromUTF8(widget::SpinSetByUser(range_, value.GetDouble()).text);
}

bool CCustomItemSpin::StringToValue(wxVariant& variant, const wxString& text, int) const {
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
  if (value.GetType() != "double") {
    info.SetFailureMessage(wxString::Format("\"%s\" takes a number; \"%s\" is not one.",
                                            GetLabel(), value.GetString()));
    return false;
  }
  value = widget::SpinSetByUser(range_, value.GetDouble()).number;
  return true;
}

void CCustomItemSpin::OnSetValue() {
  if (m_value.GetType() == "double") number_ = m_value.GetDouble();
  if (!byProgram_) missing_ = false;
  wxFloatProperty::OnSetValue();
}

const wxPGEditor* CCustomItemSpin::DoGetEditorClass() const { return SpinEditor(); }

// --------------------------------------------------------------- choices

CustomItemEnum::CustomItemEnum(const wxString& caption, int value)
    : wxEnumProperty(caption, wxPG_LABEL, wxArrayString(), wxArrayInt(), value) {}

void CustomItemEnum::SelectNextConstraint() {
  const wxPGChoices& choices = GetChoices();
  if (choices.GetCount() == 0) return;
  const int now = GetChoiceSelection();
  const unsigned next = now < 0 ? 0u : static_cast<unsigned>(now + 1) % choices.GetCount();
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
    AddChoice(wxString::FromUTF8(choices[i]), static_cast<int>(i));
    if (choices[i] == current) chosen = static_cast<int>(i);
  }
  SetValue(static_cast<long>(chosen));
}

CCustomItemLineStyle::CCustomItemLineStyle(const wxString& caption, int style)
    : CustomItemEnum(caption, style) {
  for (int i = 0; i < static_cast<int>(std::size(widget::kLineStyleNames)); ++i)
    AddChoice(widget::kLineStyleNames[i], i);
  SetValue(static_cast<long>(style));
}

int CCustomItemLineStyle::GetLineStyleValue(const CCustomItemLineStyle& item) {
  return widget::GetLineStyleValue(item.GetValueAsString().utf8_string());
}

wxPGCellRenderer* CCustomItemLineStyle::GetCellRenderer(int column) const {
  static LineStyleRenderer renderer;
  return column == 1 ? &renderer : CustomItemEnum::GetCellRenderer(column);
}
