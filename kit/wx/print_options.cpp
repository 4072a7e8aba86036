/*
 * Holds the settings of a report printout, converts page images to pure black and white, and runs
 * the dialog that edits the settings. The dialog fills its fields from the options when it is
 * built and works on a copy of the printer data. Nothing reaches the caller's options or printer
 * data until Apply, which the OK button runs, so Cancel needs no undoing. Both objects are held by
 * reference and must outlive the dialog.
 */
#include "kit/wx/print_options.h"

#include <algorithm>
#include <cmath>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/printdlg.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace kit {

// By default the title stands at the left of the header, and two part breaks push "Page 1" to the
// right of the footer.
ReportViewPrintOptions::ReportViewPrintOptions() : header_("&w"), footer_("&b&bPage &p") {}

void ReportViewPrintOptions::SetMargins(const PrintMargins& margins) {
  margins_ = {std::max(0, margins.left), std::max(0, margins.top), std::max(0, margins.right),
              std::max(0, margins.bottom)};
}

wxRect ReportViewPrintOptions::GetMarginRect(const wxRect& page) const {
  const int width = std::max(0, page.width - margins_.left - margins_.right);
  const int height = std::max(0, page.height - margins_.top - margins_.bottom);
  // The corner is held within the page as well: margins of 50 on a page 30 by 30 at the origin
  // give an empty rectangle at (30, 30), not one beyond the page.
  return wxRect(page.x + std::min(margins_.left, page.width),
                page.y + std::min(margins_.top, page.height), width, height);
}

void ReportViewPrintOptions::SetBlackWhiteContrast(int contrast) {
  contrast_ = std::clamp(contrast, 0, 255);
}

bool ReportViewPrintOptions::UsesPageCount() const {
  // The namespace is spelled out because the member of the same name hides the free function.
  return kit::UsesPageCount(header_.GetFormatString()) ||
         kit::UsesPageCount(footer_.GetFormatString());
}

void ConvertToBlackWhite(wxImage& image, int contrast) {
  if (!image.IsOk()) return;
  const int level = std::clamp(contrast, 0, 255);
  unsigned char* p = image.GetData();
  // Widened before multiplying, so that the product is not formed in int. The data is three bytes
  // per pixel, with any alpha kept apart and left alone.
  const long count = static_cast<long>(image.GetWidth()) * image.GetHeight();
  for (long i = 0; i < count; ++i, p += 3) {
    // Rec. 601 luma in integers: what the eye takes for the pixel's grey.
    const int grey = (p[0] * 299 + p[1] * 587 + p[2] * 114 + 500) / 1000;
    // The weights add up to 1000 and the 500 rounds to nearest, so white comes out as exactly 255
    // and passes even the highest level. A red of (200, 30, 30) gives 81330 / 1000 = 81 and turns
    // black at level 128. At level 0 every pixel turns white.
    const unsigned char v = grey >= level ? 255 : 0;
    p[0] = p[1] = p[2] = v;
  }
}

// Rounds to a tenth of a millimetre, the one digit the dialog's fields show: 50 gives 127 / 10 =
// 12.7, and 37 gives 93.98, rounded to 94, so 9.4.
double HundredthsInchToMM(int value) { return std::round(value * 2.54) / 10.0; }
// Undoes the conversion above exactly: a tenth's rounding is off by at most 0.05 mm, less than
// half of the 0.254 mm step. So 9.4 / 0.254 = 37.008 returns to 37, and pressing OK on untouched
// margins does not make them drift.
int MMToHundredthsInch(double mm) { return static_cast<int>(std::lround(mm / 0.254)); }

ReportPageSetupDialog::ReportPageSetupDialog(wxWindow* parent, ReportViewPrintOptions& options,
                                             wxPrintData& printer)
    : wxDialog(parent, wxID_ANY, _("Page Setup"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE),
      options_(options),
      printer_(printer),
      chosen_printer_(printer) {
  auto* grid = new wxFlexGridSizer(4, FromDIP(6), FromDIP(6));
  // Left, top, right, bottom: the values below, the margin fields and the pointers in Apply all
  // rely on this order.
  const char* names[4] = {"Left (mm):", "Top (mm):", "Right (mm):", "Bottom (mm):"};
  const PrintMargins& m = options.GetMargins();
  const int values[4] = {m.left, m.top, m.right, m.bottom};
  for (int side = 0; side < 4; ++side) {
    grid->Add(new wxStaticText(this, wxID_ANY, names[side]), 0, wxALIGN_CENTER_VERTICAL);
    margins_[side] =
        new wxSpinCtrlDouble(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                             wxSP_ARROW_KEYS, 0.0, 100.0, HundredthsInchToMM(values[side]), 0.5);
    margins_[side]->SetDigits(1);
    grid->Add(margins_[side], 0, wxEXPAND);
  }
  auto* texts = new wxFlexGridSizer(2, FromDIP(6), FromDIP(6));
  texts->AddGrowableCol(1);
  texts->Add(new wxStaticText(this, wxID_ANY, _("Header:")), 0, wxALIGN_CENTER_VERTICAL);
  header_ =
      new wxTextCtrl(this, wxID_ANY, wxString::FromUTF8(options.GetPageHeader().GetFormatString()));
  texts->Add(header_, 1, wxEXPAND);
  texts->Add(new wxStaticText(this, wxID_ANY, _("Footer:")), 0, wxALIGN_CENTER_VERTICAL);
  footer_ =
      new wxTextCtrl(this, wxID_ANY, wxString::FromUTF8(options.GetPageFooter().GetFormatString()));
  texts->Add(footer_, 1, wxEXPAND);
  // A label takes a single ampersand as a mnemonic mark, so each one to be seen is doubled: "&&w"
  // shows as "&w", and "&&&&" as "&&".
  auto* codes = new wxStaticText(
      this, wxID_ANY, _("&&w title, &&p page, &&P pages, &&b next part, &&&& ampersand"));

  black_white_ = new wxCheckBox(this, wxID_ANY, _("Print in black and white"));
  black_white_->SetValue(options.IsBlackWhitePrinting());
  contrast_ = new wxSlider(this, wxID_ANY, options.GetBlackWhiteContrast(), 0, 255);
  // The checkbox event comes only with a user's click, so the slider's first state has to be set
  // here.
  contrast_->Enable(options.IsBlackWhitePrinting());
  black_white_->Bind(wxEVT_CHECKBOX,
                     [this](wxCommandEvent&) { contrast_->Enable(black_white_->GetValue()); });
  auto* contrast = new wxBoxSizer(wxHORIZONTAL);
  contrast->Add(new wxStaticText(this, wxID_ANY, _("Contrast:")), 0, wxALIGN_CENTER_VERTICAL);
  contrast->Add(contrast_, 1, wxEXPAND | wxLEFT, FromDIP(6));

  auto* printer_button = new wxButton(this, wxID_ANY, _("Printer..."));
  printer_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    // Paper and orientation are the printer's: the toolkit's own dialog.
    wxPageSetupDialogData data(chosen_printer_);
    wxPageSetupDialog dialog(this, &data);
    if (dialog.ShowModal() == wxID_OK) {
      // Kept in the copy, so that a later Cancel of this dialog drops the choice of paper too; a
      // second press of the button starts from it.
      chosen_printer_ = dialog.GetPageSetupDialogData().GetPrintData();
    }
  });

  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* margin_box = new wxStaticBoxSizer(wxVERTICAL, this, _("Margins"));
  margin_box->Add(grid, 0, wxEXPAND | wxALL, FromDIP(6));
  sizer->Add(margin_box, 0, wxEXPAND | wxALL, FromDIP(8));
  auto* text_box = new wxStaticBoxSizer(wxVERTICAL, this, _("Header and footer"));
  text_box->Add(texts, 0, wxEXPAND | wxALL, FromDIP(6));
  text_box->Add(codes, 0, wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(6));
  sizer->Add(text_box, 0, wxEXPAND | wxLEFT | wxRIGHT, FromDIP(8));
  sizer->Add(black_white_, 0, wxALL, FromDIP(8));
  sizer->Add(contrast, 0, wxEXPAND | wxLEFT | wxRIGHT, FromDIP(8));
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(printer_button, 0, wxALIGN_CENTER_VERTICAL);
  buttons->AddStretchSpacer();
  buttons->Add(CreateButtonSizer(wxOK | wxCANCEL), 0);
  sizer->Add(buttons, 0, wxEXPAND | wxALL, FromDIP(8));
  SetSizerAndFit(sizer);
  // Runs ahead of the dialog's own handling of OK. Skip() passes the event on to that handling,
  // which closes the dialog; without it the window would stay open.
  Bind(
      wxEVT_BUTTON,
      [this](wxCommandEvent& e) {
        Apply();
        e.Skip();
      },
      wxID_OK);
  CentreOnParent();
}

void ReportPageSetupDialog::Apply() {
  PrintMargins m;
  int* sides[4] = {&m.left, &m.top, &m.right, &m.bottom};
  for (int side = 0; side < 4; ++side)
    *sides[side] = MMToHundredthsInch(margins_[side]->GetValue());
  options_.SetMargins(m);
  // Changes only the format inside the existing header and footer, so a font set on them is kept.
  options_.GetPageHeader().SetFormatString(header_->GetValue().utf8_string());
  options_.GetPageFooter().SetFormatString(footer_->GetValue().utf8_string());
  options_.SetBlackWhitePrinting(black_white_->GetValue());
  options_.SetBlackWhiteContrast(contrast_->GetValue());
  printer_ = chosen_printer_;
}

}  // namespace kit
