/*
 * Prints a report grid page by page, in hundredths of an inch. Print asks about the selection and
 * hands a printout to the toolkit, whose loop calls back: preparing measures the job, then each
 * page is drawn, and the end drops the page data. Measuring and drawing share one path from
 * PrintPageAt down to PrintRows, told apart by a flag, so both break pages at the same row. They
 * meet in page_starts_, the first row of each page, which BeginPrinting must fill before a page is
 * drawn.
 */
#include "qv_orbisk/widgets/ui/report_printer.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/print.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "kit/wx/message_box.h"
#include "kit/wx/report_control.h"
#include "qv_orbisk/widgets/ui/print_options.h"
#include "qv_orbisk/widgets/ui/report_ctrl.h"

namespace widget {

namespace {

// Printouts draw in hundredths of an inch.
constexpr int kUnitsPerInch = 100;

// Shown during pagination without a modal loop: it takes input when CheckCancelled is called and
// remembers a press of Cancel.
class StatusDialog : public PrintStatus {
 public:
  StatusDialog(wxWindow* parent, const std::string& caption, const std::string& title,
               const std::string& printer) {
    dialog_ = new wxDialog(parent, wxID_ANY, wxString::FromUTF8(caption), wxDefaultPosition,
                           wxDefaultSize, wxCAPTION);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    const int gap = dialog_->FromDIP(8);
    sizer->Add(new wxStaticText(dialog_, wxID_ANY, wxString::FromUTF8(title)), 0, wxALL, gap);
    sizer->Add(new wxStaticText(dialog_, wxID_ANY, _("on ") + wxString::FromUTF8(printer)), 0,
               wxLEFT | wxRIGHT, gap);
    // Starts empty but with a fixed width, since SetPageText changes the text without a new
    // layout.
    page_ = new wxStaticText(dialog_, wxID_ANY, wxString(), wxDefaultPosition,
                             wxSize(dialog_->FromDIP(220), -1));
    sizer->Add(page_, 0, wxALL, gap);
    auto* cancel = new wxButton(dialog_, wxID_CANCEL, _("Cancel"));
    // Sets the flag without skipping the event, so wx's own handling of wxID_CANCEL does not close
    // the dialog during the pass.
    cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { cancelled_ = true; });
    sizer->Add(cancel, 0, wxALIGN_CENTER | wxBOTTOM, gap);
    dialog_->SetSizerAndFit(sizer);
    dialog_->CentreOnParent();
    dialog_->Show();
    dialog_->Update();
  }
  ~StatusDialog() override { dialog_->Destroy(); }

  void SetPageText(const std::string& text) override { page_->SetLabel(wxString::FromUTF8(text)); }
  bool CheckCancelled() override {
    // Only the dialog takes input meanwhile: the grid must not change under
    // the pass.
    wxSafeYield(dialog_, true);
    return cancelled_;
  }

 private:
  wxDialog* dialog_ = nullptr;
  wxStaticText* page_ = nullptr;
  bool cancelled_ = false;
};

std::string PrinterName(const wxPrintData& data) {
  const std::string name = data.GetPrinterName().utf8_string();
  return name.empty() ? "the default printer" : name;
}

// The toolkit's print loop calls this; the printer does the work.
class ReportPrintout : public wxPrintout {
 public:
  ReportPrintout(CReportCtrlPrinter& printer, const std::string& title)
      : wxPrintout(wxString::FromUTF8(title)), printer_(printer), title_(title) {}

  // Turns the page's pixels into hundredths of an inch: 5100 by 6600 pixels at 600 per inch become
  // 850 by 1100. BeginPrinting then paginates, so GetPageInfo can give a count from here on.
  void OnPreparePrinting() override {
    const wxSize ppi = PrinterPPI();
    int w = 0, h = 0;
    GetPageSizePixels(&w, &h);
    printer_.BeginPrinting(wxRect(0, 0, w * kUnitsPerInch / ppi.x, h * kUnitsPerInch / ppi.y),
                           title_);
    prepared_ = true;
  }

  void GetPageInfo(int* min_page, int* max_page, int* from, int* to) override {
    *min_page = *from = 1;
    // Before the job is prepared the count is unknown (0: the toolkit
    // offers any range). A cancelled count leaves one page that is not
    // there, so that nothing is printed.
    const int count = !prepared_                         ? 0
                      : printer_.IsPaginationCancelled() ? 1
                                                         : printer_.GetPageCount();
    *max_page = *to = count;
  }

  bool HasPage(int page) override {
    return !printer_.IsPaginationCancelled() && printer_.HasPage(page);
  }

  bool OnPrintPage(int page) override {
    wxDC* dc = GetDC();
    if (!dc) return false;
    const wxSize ppi = PrinterPPI();
    const double sx = static_cast<double>(ppi.x) / kUnitsPerInch;
    const double sy = static_cast<double>(ppi.y) / kUnitsPerInch;
    try {
      // The conversion needs finished pixels, so the page is built as an image of the device's
      // size and copied 1 to 1, with the device context left unscaled.
      if (printer_.GetPrintOptions().IsBlackWhitePrinting()) {
        int w = 0, h = 0;
        GetPageSizePixels(&w, &h);
        const kit::OffscreenImage& image = printer_.PrintBlackWhitePage(page, wxSize(w, h), sx);
        dc->DrawBitmap(image.Bitmap(), 0, 0);
        return true;
      }
      kit::Canvas canvas(*dc);
      canvas.Context().Scale(sx, sy);
      return printer_.PrintPage(canvas, page);
    } catch (const std::exception&) {
      // A device the drawing layer cannot draw on, or a page that is not
      // there: the page is not printed, the job goes on.
      return false;
    }
  }

  void OnEndPrinting() override { printer_.EndPrinting(); }

 private:
  // A resolution the device does not give counts as 100, which avoids a division by zero and makes
  // one pixel one unit.
  wxSize PrinterPPI() const {
    int x = 0, y = 0;
    GetPPIPrinter(&x, &y);
    return {x > 0 ? x : kUnitsPerInch, y > 0 ? y : kUnitsPerInch};
  }

  CReportCtrlPrinter& printer_;
  std::string title_;
  bool prepared_ = false;
};

}  // namespace

std::unique_ptr<PrintStatus> MakePrintStatusDialog(wxWindow* parent, const std::string& caption,
                                                   const std::string& title,
                                                   const std::string& printer) {
  return std::make_unique<StatusDialog>(parent, caption, title, printer);
}

CReportCtrlPrinter::CReportCtrlPrinter(kit::ReportControl& control)
    : control_(&control), options_(&GetReportPrintOptions()) {}

CReportCtrlPrinter::CReportCtrlPrinter(ReportCtrl& ctrl)
    : control_(ctrl.GetControl()), options_(&GetReportPrintOptions()) {}

CReportCtrlPrinter::~CReportCtrlPrinter() = default;

// Null goes back to the shared options. The pointer is kept but not owned, so the options must
// last as long as they are set here.
void CReportCtrlPrinter::SetPrintOptions(kit::ReportViewPrintOptions* options) {
  options_ = options ? options : &GetReportPrintOptions();
}

std::unique_ptr<wxPrintout> CReportCtrlPrinter::MakePrintout(const std::string& title) {
  return std::make_unique<ReportPrintout>(*this, title);
}

bool CReportCtrlPrinter::Print(const std::string& title) {
  if (!control_) return false;
  // Reset for each job, or an earlier answer would still hold when nothing is selected now.
  selection_only_ = false;
  if (!control_->GetSelectedRows().empty()) {
    const int answer = kit::MessageBox("Print only the selected rows?", kit::kWarningCaption,
                                       wxYES_NO | wxCANCEL | wxICON_QUESTION, control_);
    if (answer == wxID_CANCEL) return false;
    selection_only_ = answer == wxID_YES;
  }
  // A copy, so that changes made in the dialog reach the application's data after a successful job
  // and are dropped otherwise.
  wxPrintDialogData data(GetApplicationPrintData());
  data.EnablePrintToFile(false);
  wxPrinter printer(&data);
  status_printer_name_ = PrinterName(data.GetPrintData());
  std::unique_ptr<wxPrintout> printout = MakePrintout(title);
  if (printer.Print(control_, printout.get(), true)) {
    // The printer chosen in the dialog is the one the next printout offers.
    GetApplicationPrintData() = printer.GetPrintDialogData().GetPrintData();
    return true;
  }
  if (wxPrinter::GetLastError() == wxPRINTER_ERROR) {
    kit::ShowError("Could not start print job.", control_);
  }
  return false;
}

bool CReportCtrlPrinter::PageSetup(wxWindow* parent) {
  wxPrintData& printer = GetApplicationPrintData();
  if (!printer.IsOk()) return false;
  kit::ReportPageSetupDialog dialog(parent, GetReportPrintOptions(), printer);
  return dialog.ShowModal() == wxID_OK;
}

// The list also holds where a page after the last would start, which HasPage rules out. With 45
// rows and 20 to a page it is {0, 20, 40, 45}: four entries, three pages.
int CReportCtrlPrinter::GetPageCount() const {
  int count = 0;
  for (int page = 1; page <= static_cast<int>(page_starts_.size()); ++page) {
    if (HasPage(page)) ++count;
  }
  return count;
}

void CReportCtrlPrinter::BeginPrinting(const wxRect& page, const std::string& title) {
  page_ = page;
  title_ = title;
  page_starts_ = {0};
  cancelled_ = !PaginateTo(kAllPages);
}

bool CReportCtrlPrinter::HasPage(int page) const {
  if (!control_ || page < 1 || page > static_cast<int>(page_starts_.size())) return false;
  // A grid without rows still prints its one page of headers.
  if (page == 1 && control_->GetRowCount() == 0) return true;
  // The entry behind the last page fails here, being the row count, or INT_MAX when a page had no
  // room.
  return page_starts_[static_cast<std::size_t>(page - 1)] < control_->GetRowCount();
}

// Extends the known page starts up to page `wanted`, or to the end for kAllPages. False when the
// user cancelled or the rows end before that page.
bool CReportCtrlPrinter::PaginateTo(int wanted) {
  std::unique_ptr<PrintStatus> status;
  if (Options().UsesPageCount()) {
    status = status_factory_ ? status_factory_(kCalculatingCaption, title_)
                             : MakePrintStatusDialog(control_, kCalculatingCaption, title_,
                                                     status_printer_name_);
  }
  if (!measure_image_) measure_image_.emplace(wxSize(1, 1), *wxWHITE);
  bool cancelled = false;
  int page = static_cast<int>(page_starts_.size());
  measure_image_->Draw([&](kit::Canvas& canvas) {
    while ((wanted == kAllPages || page < wanted) && HasPage(page)) {
      if (status) status->SetPageText(std::to_string(page));
      PrintPageAt(canvas, page, false);
      ++page;
      if (status && status->CheckCancelled()) {
        cancelled = true;
        return;
      }
    }
  });
  if (cancelled) return false;
  return wanted == kAllPages || page >= wanted;
}

bool CReportCtrlPrinter::PrintPage(kit::Canvas& canvas, int page) {
  return PrintPageAt(canvas, page, true) >= 0;
}

// The reference holds this page until the next call draws over the image or EndPrinting frees it.
const kit::OffscreenImage& CReportCtrlPrinter::PrintBlackWhitePage(int page, wxSize pixels,
                                                                   double scale) {
  if (!page_image_ || page_image_->Size() != pixels) page_image_.emplace(pixels, *wxWHITE);
  bool printed = false;
  page_image_->Draw([&](kit::Canvas& canvas) {
    // Filled before the scale is set, as this size is in pixels. It also wipes the previous page,
    // since the image is reused while the size stays the same.
    canvas.FillRect(wxRect(pixels), *wxWHITE);
    canvas.Context().Scale(scale, scale);
    printed = PrintPageAt(canvas, page, true) >= 0;
  });
  if (!printed) throw std::invalid_argument("no such page");
  wxImage image = page_image_->Image();
  kit::ConvertToBlackWhite(image, Options().GetBlackWhiteContrast());
  const wxBitmap bitmap(image);
  page_image_->Draw([&](kit::Canvas& canvas) { canvas.Image(bitmap, 0, 0); });
  return *page_image_;
}

void CReportCtrlPrinter::EndPrinting() {
  page_starts_.clear();
  page_image_.reset();
}

int CReportCtrlPrinter::PrintPageAt(kit::Canvas& canvas, int page, bool draw) {
  if (page < 1 || page > static_cast<int>(page_starts_.size())) return -1;
  const int start = page_starts_[static_cast<std::size_t>(page - 1)];
  const int next = PrintReport(canvas, Options().GetMarginRect(page_), start, page, draw);
  // Page 1 on {0} that stops before row 20 gives {0, 20}. Drawing page 1 later writes the 20 in
  // place, so the list does not grow.
  if (page == static_cast<int>(page_starts_.size())) {
    page_starts_.push_back(next);
  } else {
    page_starts_[static_cast<std::size_t>(page)] = next;
  }
  return next;
}

int CReportCtrlPrinter::PrintReport(kit::Canvas& canvas, const wxRect& rect, int start_row,
                                    int page, bool draw) {
  // Nothing to print on: the largest row ends the pagination.
  if (!control_ || rect.IsEmpty()) return INT_MAX;
  kit::PrintPageHeaderFooter& header = Options().GetPageHeader();
  kit::PrintPageHeaderFooter& footer = Options().GetPageFooter();
  // While pages are being measured, the count covers just those found so far.
  const kit::PageHeaderFooterValues values{title_, page, GetPageCount()};
  header.FormatTexts(values);
  footer.FormatTexts(values);
  const wxFont& font = control_->GetGridFont();
  const int header_height = header.Measure(canvas, font);
  const int footer_height = footer.Measure(canvas, font);
  if (draw) {
    header.Draw(canvas, wxRect(rect.x, rect.y, rect.width, header_height), font);
    footer.Draw(canvas,
                wxRect(rect.x, rect.GetBottom() + 1 - footer_height, rect.width, footer_height),
                font);
  }
  // Two units stay free on either side of the body. A rect at y 50 and 1000 high, with header and
  // footer of 20 each, gives top 72 and bottom 1050 - 20 - 2 = 1028, so a body of 956.
  const int top = rect.y + header_height + 2;
  const int bottom = rect.GetBottom() + 1 - footer_height - 2;
  // No room for a body: INT_MAX lies past the rows, so HasPage denies the next page and the
  // pagination ends.
  if (bottom <= top) return INT_MAX;
  return PrintBody(canvas, wxRect(rect.x, top, rect.width, bottom - top), start_row, draw);
}

int CReportCtrlPrinter::PrintBody(kit::Canvas& canvas, const wxRect& body, int start_row,
                                  bool draw) {
  const int width = body.width - 2;
  const int header_height = control_->GetPrintHeaderHeight();
  if (draw) control_->PrintHeader(canvas, wxRect(body.x + 1, body.y + 1, width, header_height));
  // One unit on each side is left for the frame. A body of 956 with a column header of 20 leaves
  // 934 for rows: at 20 each that is 46 rows (920), as a 47th would need 940.
  const wxRect rows(body.x + 1, body.y + 1 + header_height, width, body.height - 2 - header_height);
  const int next = PrintRows(canvas, rows, start_row, draw);
  if (draw) {
    canvas.SetPen(*wxBLACK);
    canvas.SetNoBrush();
    canvas.Rectangle(body);
  }
  return next;
}

// Returns the first row of the next page, or the row count when the rows have run out.
int CReportCtrlPrinter::PrintRows(kit::Canvas& canvas, const wxRect& rect, int start_row,
                                  bool draw) {
  const int rows = control_->GetRowCount();
  const int height = control_->GetPrintRowHeight();
  int y = rect.y;
  bool printed = false;
  int row = start_row;
  for (; row < rows; ++row) {
    // Skipped before the room is checked, so a page break falls on a selected row. Unselected rows
    // at the end just run the loop out and add no empty page.
    if (selection_only_ && !control_->IsRowSelected(row)) continue;
    // A row taller than the page still takes a page of its own (cut off),
    // so that every page moves on.
    if (y + height > rect.GetBottom() + 1 && printed) break;
    if (draw) {
      canvas.Clip(rect);
      control_->PrintRow(canvas, row, wxRect(rect.x, y, rect.width, height));
      canvas.ResetClip();
    }
    y += height;
    printed = true;
  }
  return row;
}

}  // namespace widget
