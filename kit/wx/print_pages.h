// A printout printed into memory images instead of onto a printer: the
// toolkit's print loop (prepare, page range, document, pages) on one
// image per page. For page images people look at and for previews.
#pragma once

#include <vector>

#include <wx/image.h>

class wxPrintout;

namespace kit {

struct ImagePrintSetup {
  wxSize page{827, 1169};  // pixels: A4 at 100 pixels an inch
  int ppi = 100;
  // The pages asked for, as a print dialog's range; 0 for "all".
  int from_page = 0;
  int to_page = 0;
};

struct ImagePrintResult {
  int min_page = 0, max_page = 0;  // what the printout gave after preparing
  std::vector<int> pages;          // the numbers of the pages printed
  std::vector<wxImage> images;     // one per printed page
};

// Runs the printout's whole job; the page range is clamped to the pages the
// printout reports, and the job stops at the first page it does not have.
ImagePrintResult PrintToImages(wxPrintout& printout, const ImagePrintSetup& setup);

}  // namespace kit
