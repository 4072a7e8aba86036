// What a report printout is printed with: margins, the page header and
// footer, and black-and-white printing; the page setup dialog that edits
// them, and the black-and-white conversion of a page image.
#pragma once

#include <wx/cmndata.h>
#include <wx/dialog.h>
#include <wx/image.h>

#include "kit/wx/print_header_footer.h"

class wxCheckBox;
class wxSlider;
class wxSpinCtrlDouble;
class wxTextCtrl;

namespace kit {

// Page margins in hundredths of an inch, the unit printouts draw in.
struct PrintMargins {
  int left = 50, top = 50, right = 50, bottom = 50;
  friend bool operator==(const PrintMargins&, const PrintMargins&) = default;
};

class ReportViewPrintOptions {
 public:
  ReportViewPrintOptions();

  PrintPageHeaderFooter& GetPageHeader() { return header_; }
  const PrintPageHeaderFooter& GetPageHeader() const { return header_; }
  PrintPageHeaderFooter& GetPageFooter() { return footer_; }
  const PrintPageHeaderFooter& GetPageFooter() const { return footer_; }

  const PrintMargins& GetMargins() const { return margins_; }
  // Negative margins are taken as none.
  void SetMargins(const PrintMargins& margins);
  // The rectangle reduced by the margins (never below an empty one).
  wxRect GetMarginRect(const wxRect& page) const;

  bool IsBlackWhitePrinting() const { return black_white_; }
  void SetBlackWhitePrinting(bool on) { black_white_ = on; }
  // The grey level (0..255) at or above which a pixel prints white.
  int GetBlackWhiteContrast() const { return contrast_; }
  void SetBlackWhiteContrast(int contrast);

  // Whether the header or the footer shows the number of pages.
  bool UsesPageCount() const;

 private:
  PrintPageHeaderFooter header_;
  PrintPageHeaderFooter footer_;
  PrintMargins margins_;
  bool black_white_ = false;
  int contrast_ = 128;
};

// Turns the image into black and white: a pixel whose grey level is at or
// above the contrast level (clamped to 0..255) becomes white, any other
// black. White stays white at every contrast.
void ConvertToBlackWhite(wxImage& image, int contrast);

// Margins in millimetres for people, hundredths of an inch for printouts.
double HundredthsInchToMM(int value);
int MMToHundredthsInch(double mm);

// The page setup dialog: margins, header and footer formats, black and
// white with its contrast, and a "Printer..." button for paper and
// orientation on the printer data. OK writes both back.
class ReportPageSetupDialog : public wxDialog {
 public:
  ReportPageSetupDialog(wxWindow* parent, ReportViewPrintOptions& options, wxPrintData& printer);

  // Copies the fields into the options and the printer data.
  void Apply();

  wxSpinCtrlDouble* MarginField(int side) const { return margins_[side]; }  // l, t, r, b
  wxTextCtrl* HeaderField() const { return header_; }
  wxTextCtrl* FooterField() const { return footer_; }
  wxCheckBox* BlackWhiteField() const { return black_white_; }
  wxSlider* ContrastField() const { return contrast_; }

 private:
  ReportViewPrintOptions& options_;
  wxPrintData& printer_;
  wxPrintData chosen_printer_;
  wxSpinCtrlDouble* margins_[4] = {};
  wxTextCtrl* header_ = nullptr;
  wxTextCtrl* footer_ = nullptr;
  wxCheckBox* black_white_ = nullptr;
  wxSlider* contrast_ = nullptr;
};

}  // namespace kit
