/*
 * Connects a PatternPageModel to the controls of its page and runs that page in a modal sheet.
 * Ticks, buttons and colour pickers feed the model, and the model answers through two callbacks:
 * on_focus fills the description and picture, on_modified marks the page as changed. The
 * constructor therefore builds the controls first, sets the callbacks next and calls Init near its
 * end. The sheet's Apply and Cancel go straight to the model, which talks to the chart through the
 * attached listener.
 */
#include "qv_orbisk/chart/ui/pattern_dialog.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/image.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "kit/wx/colour_picker.h"
#include "kit/wx/report_control.h"
#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/chart/ui/check_box_report_list.h"
#include "qv_orbisk/chart/ui/pattern_description_view.h"
#include "qv_orbisk/chart/window/chart_window.h"
#include "qv_orbisk/common/ui/road_probe.h"
#include "qv_orbisk/formula/pattern_picture_map.h"

namespace {

// Drops the alpha byte: 0xFF008000 becomes red 0, green 128, blue 0.
wxColour rgb_of(ArgbColor argb) {
  return wxColour((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

// The top byte stays zero, so pure blue gives 0x000000FF; a caller that needs an opaque ARGB value
// has to add the alpha itself.
unsigned rgb_of(const wxColour& c) {
  return (static_cast<unsigned>(c.Red()) << 16) | (static_cast<unsigned>(c.Green()) << 8) |
         c.Blue();
}

// The picture of a pattern with its magenta shown transparent; an empty
// bitmap when the bundle has none.
wxBitmap pattern_picture(int id) {
  const auto bundle = kit::ResourceBundle::Current();
  if (!bundle) return wxBitmap();
  wxImage image = bundle->Picture(id);
  if (!image.IsOk()) return wxBitmap();
  // The mask colour has to be set on the image before the conversion, because the bitmap takes its
  // mask from the image it is made from.
  image.SetMaskColour((kPatternPictureMask >> 16) & 0xFF, (kPatternPictureMask >> 8) & 0xFF,
                      kPatternPictureMask & 0xFF);
  return wxBitmap(image);
}

}  // namespace

CPatternDialog::CPatternDialog(COptionsPropShts& sheet, const std::string& initialName,
                               const CandlePatterns& patterns, const CandlePatternColors& colors)
    : COptionsPropPage(sheet), model_(initialName) {
  // The model holds the chart's patterns and colours before the list is built over model_.List().
  model_.SetPatterns(patterns);
  model_.SetColors(colors);
  const CandlePatternColors defaults;
  auto picker = [this](int id, ArgbColor colour, ArgbColor fallback) {
    auto* p = new kit::ColourPicker(this, id, rgb_of(colour), rgb_of(fallback));
    // The colour passed in is ignored, since PickersChanged reads all three pickers again.
    p->on_changed = [this](const wxColour&) { PickersChanged(); };
    return p;
  };
  bull_ = picker(kBullPicker, colors.Bull, defaults.Bull);
  bear_ = picker(kBearPicker, colors.Bear, defaults.Bear);
  indecision_ = picker(kIndecisionPicker, colors.Indecision, defaults.Indecision);

  list_ = std::make_unique<CCheckBoxReportList>(this, model_.List());
  description_ = std::make_unique<PatternDescriptionView>(this);
  picture_ = new wxStaticBitmap(this, kPicture, wxBitmap());
  model_.on_focus = [this](const FormulaDefinition& d, std::optional<int> picture) {
    ShowFocused(d, picture);
  };
  model_.on_modified = [this] { SetModified(true); };

  auto* checkAll = new wxButton(this, kCheckAll, "Check All");
  auto* uncheckAll = new wxButton(this, kUncheckAll, "Uncheck All");
  auto* standard = new wxButton(this, kDefault, "Default");
  checkAll->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { model_.CheckAll(); });
  uncheckAll->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { model_.UncheckAll(); });
  standard->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { model_.CheckDefaults(); });

  const int gap = FromDIP(6);
  auto* right = new wxBoxSizer(wxVERTICAL);
  // Without a web engine there is no window to place, and the column holds just the picture and
  // the pickers.
  if (wxWindow* text = description_->Window()) {
    text->SetMinSize(FromDIP(wxSize(230, 150)));
    right->Add(text, 1, wxEXPAND | wxBOTTOM, gap);
  }
  right->Add(picture_, 0, wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, gap);
  picture_->SetMinSize(FromDIP(wxSize(120, 90)));
  auto* colours = new wxFlexGridSizer(2, gap, gap);
  for (auto [caption, p] : {std::pair{"Bullish", bull_}, std::pair{"Bearish", bear_},
                            std::pair{"Indecision", indecision_}}) {
    colours->Add(new wxStaticText(this, wxID_ANY, caption), 0, wxALIGN_CENTER_VERTICAL);
    colours->Add(p, 0, wxEXPAND);
  }
  right->Add(colours, 0, wxEXPAND);

  auto* top = new wxBoxSizer(wxHORIZONTAL);
  list_->GetControl()->SetMinSize(FromDIP(wxSize(460, 320)));
  top->Add(list_->GetControl(), 1, wxEXPAND | wxRIGHT, gap);
  top->Add(right, 0, wxEXPAND);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(checkAll, 0, wxRIGHT, gap);
  buttons->Add(uncheckAll, 0, wxRIGHT, gap);
  buttons->Add(standard, 0);

  auto* page = new wxBoxSizer(wxVERTICAL);
  page->Add(top, 1, wxEXPAND | wxALL, gap);
  page->Add(buttons, 0, wxLEFT | wxRIGHT | wxBOTTOM, gap);
  SetSizer(page);

  // Init comes after the callbacks and controls are in place, so a focus it reports can be shown;
  // Reload then brings the list in line with the model.
  model_.Init();
  list_->Reload();
}

CPatternDialog::~CPatternDialog() {
  // Both callbacks capture this page. Members die in reverse order of declaration, so list_ and
  // description_ go before model_, and a late call from the model would reach destroyed controls.
  model_.on_focus = nullptr;
  model_.on_modified = nullptr;
}

kit::ColourPicker* CPatternDialog::Picker(int id) const {
  switch (id) {
    case kBullPicker:
      return bull_;
    case kBearPicker:
      return bear_;
    case kIndecisionPicker:
      return indecision_;
    default:
      return nullptr;
  }
}

void CPatternDialog::ShowFocused(const FormulaDefinition& definition, std::optional<int> picture) {
  if (description_) description_->SetHtml(definition.description);
  if (!picture_) return;
  // A pattern without a picture gets an empty bitmap, which clears the picture of the one focused
  // before.
  const wxBitmap bitmap = picture ? pattern_picture(*picture) : wxBitmap();
  picture_->SetBitmap(bitmap.IsOk() ? bitmap : wxBitmap());
  // Pictures can differ in size, so the column is laid out again around the new one.
  Layout();
}

// The model takes the three colours together, so a change of one picker sends the current values
// of the other two as well.
void CPatternDialog::PickersChanged() {
  model_.ColorsPicked(rgb_of(bull_->GetColour()), rgb_of(bear_->GetColour()),
                      rgb_of(indecision_->GetColour()));
}

void CPatternDialog::OnSetActive() {
  // The pattern whose label was clicked is in view once the sheet is laid
  // out.
  CallAfter([this] { list_->ShowFocused(); });
}

void CPatternDialog::OnApply() { model_.Apply(); }

void CPatternDialog::OnCancel() { model_.Cancel(); }

void show_chart_configuration(ChartWindow& chart, const std::string& pattern,
                              const CandlePatterns& patterns, const CandlePatternColors& colors,
                              PatternDialogListener& listener) {
  ChartWindowHost* host = chart.Host();
  COptionsPropShts sheet("Chart Configuration", host ? host->Window() : nullptr);
  auto* page = new CPatternDialog(sheet, pattern, patterns, colors);
  // Attached after the constructor has run Init, so the listener hears nothing of the page's own
  // set-up.
  page->Model().attach(&listener);
  sheet.AddPage(page, CPatternDialog::kTitle);
  // The text lambda dereferences GetFocused(), so it may be asked for only while the first
  // lambda's condition holds. The registration is declared after the sheet and so ends before the
  // sheet it refers to is destroyed.
  const qv2::RoadProbeRegistration probe = qv2::AddRoadProbe(
      {"pattern_page", [&sheet, page] { return sheet.IsShown() && page->Model().GetFocused(); },
       [page] {
         const PatternPageModel& m = page->Model();
         return "pattern page: " + m.GetFocused()->fullName + ", " +
                std::to_string(m.Definitions().size()) + " patterns, " +
                std::to_string(page->Model().List().GetCheckedNames().size()) + " checked";
       },
       &sheet});
  sheet.ShowModal();
}
