// Printing of any report grid: the rows paginated onto pages with the
// shared print options (margins, page header and footer, black and white),
// each page drawn with the grid's own cells. The printer lives for one
// command; the toolkit's print loop drives it through a printout.
//
// Pages are drawn in hundredths of an inch. Every page's first row is known
// before the first page is printed, because the system's print operation
// asks for the number of pages up front; when the header or footer shows
// that number ("&P"), the counting runs as a pass of its own with a
// "Calculating pages..." status that can be cancelled.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/gdicmn.h>

#include "kit/wx/canvas.h"
#include "kit/wx/print_options.h"

class wxPrintout;
class wxWindow;

namespace kit {
class ReportControl;
}

namespace widget {

class ReportCtrl;

// What a long print step shows while it runs.
class PrintStatus {
 public:
  virtual ~PrintStatus() = default;
  virtual void SetPageText(const std::string& text) = 0;
  // Lets pending events run (so that Cancel can be pressed) and tells
  // whether it was.
  virtual bool CheckCancelled() = 0;
};

// The modeless status dialog: caption, document title, printer and the page
// text, with a Cancel button; centred on the parent.
std::unique_ptr<PrintStatus> MakePrintStatusDialog(wxWindow* parent, const std::string& caption,
                                                   const std::string& title,
                                                   const std::string& printer);

class CReportCtrlPrinter {
 public:
  static constexpr int kAllPages = 0xFFFF;
  static constexpr const char* kCalculatingCaption = "Calculating pages...";

  explicit CReportCtrlPrinter(kit::ReportControl& control);
  explicit CReportCtrlPrinter(ReportCtrl& ctrl);
  ~CReportCtrlPrinter();
  CReportCtrlPrinter(const CReportCtrlPrinter&) = delete;
  CReportCtrlPrinter& operator=(const CReportCtrlPrinter&) = delete;

  // Prints the grid: when rows are selected, asks whether to print only
  // them; then the print dialog on the application's printer and the pages.
  // The title is the document's name and what "&w" shows. False when
  // cancelled or failed (a job that cannot start is reported in an "Error"
  // box).
  bool Print(const std::string& title);

  // The page setup dialog on the shared print options and the
  // application's printer; true when OK was pressed.
  static bool PageSetup(wxWindow* parent);

  // The printout the print loop drives; it prints through this printer,
  // which must outlive it.
  std::unique_ptr<wxPrintout> MakePrintout(const std::string& title);

  void SetPrintSelectionOnly(bool on) { selection_only_ = on; }
  bool IsPrintSelectionOnly() const { return selection_only_; }
  // Print options other than the shared ones (null: the shared ones again).
  void SetPrintOptions(kit::ReportViewPrintOptions* options);
  const kit::ReportViewPrintOptions& GetPrintOptions() const { return *options_; }

  // What shows the status of the counting pass; the status dialog unless
  // set.
  using StatusFactory = std::function<std::unique_ptr<PrintStatus>(const std::string& caption,
                                                                   const std::string& title)>;
  void SetStatusFactory(StatusFactory factory) { status_factory_ = std::move(factory); }

  // Entry p - 1 is the first display row of page p; the entry past the last
  // page is where a next page would start.
  const std::vector<int>& GetPageStarts() const { return page_starts_; }
  // Pages known so far (one for a grid without rows).
  int GetPageCount() const;
  bool IsPaginationCancelled() const { return cancelled_; }

  // --- the print loop's steps (called by the printout) ---
  // A new job on a page of `page` (hundredths of an inch): every page's
  // start is found.
  void BeginPrinting(const wxRect& page, const std::string& title);
  // Finds page starts up to the wanted page (kAllPages: all); false when
  // cancelled or when the wanted page does not exist.
  bool PaginateTo(int page);
  bool HasPage(int page) const;
  // Draws page p on the canvas (already in hundredths of an inch); false
  // for a page whose start is unknown.
  bool PrintPage(kit::Canvas& canvas, int page);
  // The page drawn into an image of `pixels`, turned black and white, for
  // the printer to copy.
  const kit::OffscreenImage& PrintBlackWhitePage(int page, wxSize pixels, double scale);
  void EndPrinting();

 private:
  int PrintPageAt(kit::Canvas& canvas, int page, bool draw);
  int PrintReport(kit::Canvas& canvas, const wxRect& rect, int start_row, int page, bool draw);
  int PrintBody(kit::Canvas& canvas, const wxRect& body, int start_row, bool draw);
  int PrintRows(kit::Canvas& canvas, const wxRect& rect, int start_row, bool draw);
  kit::ReportViewPrintOptions& Options() const { return *options_; }

  kit::ReportControl* control_ = nullptr;
  kit::ReportViewPrintOptions* options_ = nullptr;
  std::vector<int> page_starts_;
  bool selection_only_ = false;
  bool cancelled_ = false;
  wxRect page_;  // the whole page, hundredths of an inch
  std::string title_;
  std::string status_printer_name_ = "the default printer";
  StatusFactory status_factory_;
  std::optional<kit::OffscreenImage> page_image_;     // black-and-white pages, kept between pages
  std::optional<kit::OffscreenImage> measure_image_;  // the canvas that counting measures on
};

}  // namespace widget
