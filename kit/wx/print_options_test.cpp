/*
 * Checks the printout settings from the format codes up to the dialog. The formatting, page count
 * and conversion tests run tables of cases, the drawing test looks for dark pixels in an offscreen
 * image, and the last one opens the page setup dialog modally, first cancelling it and then
 * pressing OK. That order matters, since the second run also shows that the cancelled one changed
 * nothing.
 */
#include "kit/wx/print_options.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include "kit/wx/canvas.h"
#include "testing/gui/gui_harness.h"

namespace kit {
namespace {

namespace gui = qv::testing::gui;

using Lines = std::vector<HeaderFooterLine>;

TEST(PrintHeaderFooterTest, CodesAreFilledInPerPage) {
  // Page and page count differ, so a mix-up of "&p" and "&P" would show.
  const PageHeaderFooterValues values{"Top Volume", 2, 5};
  struct Case {
    const char* format;
    Lines lines;
  };
  const Case cases[] = {
      {"", {}},
      {"&w", {{"Top Volume", "", ""}}},
      {"Page &p of &P", {{"Page 2 of 5", "", ""}}},
      {"&w&bPage &p", {{"Top Volume", "Page 2", ""}}},
      {"&b&b&p/&P", {{"", "", "2/5"}}},
      {"a&bb&bc&bd", {{"a", "b", "cd"}}},
      // A doubled ampersand is one ampersand and no code: "&&P" is the text.
      {"P&&L &&P", {{"P&L &P", "", ""}}},
      // Anything else after "&" is printed as written, a last "&" too.
      {"&x&d 100%&", {{"&x&d 100%&", "", ""}}},
      {"&w\n&b&bp&p", {{"Top Volume", "", ""}, {"", "", "p2"}}},
      {"&\n&p", {{"&", "", ""}, {"2", "", ""}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatHeaderFooter(c.format, values), c.lines) << c.format;
  }
}

TEST(PrintHeaderFooterTest, OnlyThePageCountCodeNeedsCounting) {
  struct Case {
    const char* format;
    bool counts;
  };
  // Ampersands pair up from the left: "&&&P" is an ampersand followed by the code, while "&&&&P"
  // is two ampersands and a plain P.
  const Case cases[] = {
      {"", false},    {"&w &p", false}, {"&P", true},   {"Page &p of &P", true}, {"&&P", false},
      {"&&&P", true}, {"P&", false},    {"&b&P", true}, {"&&&&P", false},
  };
  for (const Case& c : cases) EXPECT_EQ(UsesPageCount(c.format), c.counts) << c.format;

  ReportViewPrintOptions options;
  // The default footer has "&p" but no "&P".
  EXPECT_FALSE(options.UsesPageCount());
  options.GetPageFooter().SetFormatString("&p / &P");
  EXPECT_TRUE(options.UsesPageCount());
}

TEST(PrintHeaderFooterTest, LinesAreMeasuredAndAlignedInTheirRectangle) {
  PrintPageHeaderFooter header("L&bC&bR\nsecond");
  header.FormatTexts({"t", 1, 1});
  OffscreenImage image(wxSize(300, 60), *wxWHITE);
  const wxFont font(wxFontInfo(10).Family(wxFONTFAMILY_SWISS));
  int height = 0;
  image.Draw([&](Canvas& canvas) {
    // Measured within the same drawing, so the rectangle handed to Draw is exactly as high as the
    // two lines need.
    height = header.Measure(canvas, font);
    header.Draw(canvas, wxRect(0, 0, 300, height), font);
  });
  int line = 0;
  image.Draw([&](Canvas& canvas) {
    canvas.SetFont(font, *wxBLACK);
    line = canvas.TextExtent("Ag").GetHeight();
  });
  EXPECT_EQ(height, 2 * line);
  // Ink in the left, middle and right thirds of the first line; none below
  // the second line.
  auto inked = [&](int x0, int x1, int y0, int y1) {
    // The upper bounds are excluded. Only pixels darker than half count, so the faint edges of
    // smoothed letters are passed over.
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        if (image.Pixel(x, y).Red() < 128) return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(inked(0, 20, 0, line));
  EXPECT_TRUE(inked(140, 160, 0, line));
  EXPECT_TRUE(inked(280, 300, 0, line));
  // The gap between "L" and "C" must stay blank, which a part drawn at the wrong place would
  // spoil.
  EXPECT_FALSE(inked(40, 130, 0, line));
  // Leaves one row of slack below the second line.
  EXPECT_FALSE(inked(0, 300, 2 * line + 1, 60));

  PrintPageHeaderFooter empty;
  empty.FormatTexts({"t", 1, 1});
  image.Draw([&](Canvas& canvas) { EXPECT_EQ(empty.Measure(canvas, font), 0); });
}

TEST(PrintOptionsTest, MarginsContrastAndTheBlackWhiteConversion) {
  ReportViewPrintOptions options;
  options.SetMargins({10, 20, 30, -5});
  EXPECT_EQ(options.GetMargins(), (PrintMargins{10, 20, 30, 0}));
  // 850 - 10 - 30 = 810 wide and 1100 - 20 - 0 = 1080 high, the bottom margin of -5 having become
  // 0.
  EXPECT_EQ(options.GetMarginRect(wxRect(0, 0, 850, 1100)), wxRect(10, 20, 810, 1080));
  // Margins wider than the page leave an empty rectangle, not a negative one.
  EXPECT_EQ(options.GetMarginRect(wxRect(0, 0, 30, 30)).GetWidth(), 0);
  options.SetBlackWhiteContrast(400);
  EXPECT_EQ(options.GetBlackWhiteContrast(), 255);
  options.SetBlackWhiteContrast(-1);
  EXPECT_EQ(options.GetBlackWhiteContrast(), 0);

  struct Case {
    wxColour in;
    int contrast;
    unsigned char out;
  };
  // The levels are tried at their edges: grey 128 at level 128 is white and 127 is black, black
  // itself turns white at level 0, and 300 counts as 255. The blue (51, 153, 255) has grey 134,
  // which is below 200 and so prints black.
  const Case cases[] = {
      {{255, 255, 255}, 255, 255}, {{255, 255, 255}, 300, 255}, {{0, 0, 0}, 0, 255},
      {{0, 0, 0}, 1, 0},           {{245, 247, 250}, 128, 255}, {{200, 30, 30}, 128, 0},
      {{128, 128, 128}, 128, 255}, {{127, 127, 127}, 128, 0},   {{51, 153, 255}, 200, 0},
  };
  for (const Case& c : cases) {
    wxImage image(1, 1);
    image.SetRGB(0, 0, c.in.Red(), c.in.Green(), c.in.Blue());
    ConvertToBlackWhite(image, c.contrast);
    EXPECT_EQ(image.GetRed(0, 0), c.out)
        << c.in.GetAsString().utf8_string() << " at " << c.contrast;
    EXPECT_EQ(image.GetGreen(0, 0), c.out);
    EXPECT_EQ(image.GetBlue(0, 0), c.out);
  }

  EXPECT_DOUBLE_EQ(HundredthsInchToMM(50), 12.7);
  EXPECT_EQ(MMToHundredthsInch(12.7), 50);
  // 37 is no whole number of tenths: it shows as 9.4 mm and must still come back as 37.
  EXPECT_EQ(MMToHundredthsInch(HundredthsInchToMM(37)), 37);
}

TEST(PrintOptionsTest, PageSetupWritesBackOnOkOnly) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Setup");
  ReportViewPrintOptions options;
  wxPrintData printer;
  // Opens the dialog in the first function and works it from the second while it is modal,
  // returning the code it closed with. Both runs fill in the same values, so only the button
  // pressed tells them apart.
  auto drive = [&](bool ok) {
    return gui::RunModal(
        [&] {
          ReportPageSetupDialog dialog(frame, options, printer);
          return dialog.ShowModal();
        },
        [&] {
          auto* dialog = gui::WaitForModal<ReportPageSetupDialog>();
          ASSERT_NE(dialog, nullptr);
          if (ok) gui::SaveScreenshot(*dialog, "report_page_setup");
          // Holds in the second run as well, because the cancelled 25.4 never reached the options.
          EXPECT_DOUBLE_EQ(dialog->MarginField(0)->GetValue(), 12.7);
          dialog->MarginField(0)->SetValue(25.4);
          dialog->MarginField(3)->SetValue(0);
          dialog->HeaderField()->SetValue("&w&b&bPage &p of &P");
          dialog->BlackWhiteField()->SetValue(true);
          dialog->ContrastField()->SetValue(90);
          gui::Flush();
          // The click is sent to the dialog itself under the button's id, which is what its OK
          // handler is bound to.
          wxCommandEvent click(wxEVT_BUTTON, ok ? wxID_OK : wxID_CANCEL);
          click.SetEventObject(dialog->FindWindow(ok ? wxID_OK : wxID_CANCEL));
          dialog->GetEventHandler()->ProcessEvent(click);
        });
  };
  EXPECT_EQ(drive(false), wxID_CANCEL);
  EXPECT_EQ(options.GetMargins(), PrintMargins{});
  EXPECT_FALSE(options.IsBlackWhitePrinting());

  EXPECT_EQ(drive(true), wxID_OK);
  // 25.4 / 0.254 = 100 on the left and 0 at the bottom. Top and right were not touched and come
  // back as 50 after their trip through 12.7 mm.
  EXPECT_EQ(options.GetMargins(), (PrintMargins{100, 50, 50, 0}));
  EXPECT_EQ(options.GetPageHeader().GetFormatString(), "&w&b&bPage &p of &P");
  EXPECT_TRUE(options.UsesPageCount());
  EXPECT_TRUE(options.IsBlackWhitePrinting());
  EXPECT_EQ(options.GetBlackWhiteContrast(), 90);
  // The options and printer data are locals that the dialogs referred to; both dialogs are gone by
  // now, and only the frame is left to remove.
  frame->Destroy();
  gui::Flush();
}

}  // namespace
}  // namespace kit
