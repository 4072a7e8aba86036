/*
 * Drives a printout's callbacks over one memory bitmap that serves the pages in turn: each is
 * cleared, drawn and copied out as an image before the next is drawn.
 */
#include "kit/wx/print_pages.h"

#include <algorithm>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/prntbase.h>

namespace kit {

ImagePrintResult PrintToImages(wxPrintout& printout, const ImagePrintSetup& setup) {
  ImagePrintResult result;
  wxBitmap bitmap(setup.page, 24);
  wxMemoryDC dc(bitmap);
  printout.SetDC(&dc);
  printout.SetPPIScreen(setup.ppi, setup.ppi);
  printout.SetPPIPrinter(setup.ppi, setup.ppi);
  printout.SetPageSizePixels(setup.page.GetWidth(), setup.page.GetHeight());
  printout.SetPaperRectPixels(wxRect(setup.page));
  // Whole millimetres, rounded down: at 100 ppi, 827 * 254 / 1000 gives 210 and 1169 * 254 / 1000
  // gives 296.
  printout.SetPageSizeMM(setup.page.GetWidth() * 254 / (setup.ppi * 10),
                         setup.page.GetHeight() * 254 / (setup.ppi * 10));
  printout.OnPreparePrinting();
  int from = 0, to = 0;
  printout.GetPageInfo(&result.min_page, &result.max_page, &from, &to);
  if (result.max_page > 0) {
    from = setup.from_page > 0 ? setup.from_page : result.min_page;
    to = setup.to_page > 0 ? setup.to_page : result.max_page;
    from = std::max(from, result.min_page);
    to = std::min(to, result.max_page);
    printout.OnBeginPrinting();
    if (printout.OnBeginDocument(from, to)) {
      for (int page = from; page <= to && printout.HasPage(page); ++page) {
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        if (!printout.OnPrintPage(page)) break;
        // The bitmap leaves the context while it is converted and is selected again for the next
        // page.
        dc.SelectObject(wxNullBitmap);
        result.pages.push_back(page);
        result.images.push_back(bitmap.ConvertToImage());
        dc.SelectObject(bitmap);
      }
      printout.OnEndDocument();
    }
  }
  printout.OnEndPrinting();
  // The context ends with this call but the printout does not, so its pointer is cleared.
  printout.SetDC(nullptr);
  return result;
}

}  // namespace kit
