// The page header and footer of printouts: a format text with codes that
// each page fills in, drawn across the top or bottom of the page.
//
// Codes: "&w" the document title, "&p" the page number, "&P" the number of
// pages, "&b" the break between the left, centred and right parts of a
// line, "&&" an ampersand. A line break ("\n") starts a new line. Any other
// "&" sequence is printed as written, so that a typo shows rather than
// vanishes.
#pragma once

#include <string>
#include <vector>

#include <wx/font.h>
#include <wx/gdicmn.h>

namespace kit {

class Canvas;

// What a page's codes stand for.
struct PageHeaderFooterValues {
  std::string title;
  int page = 1;
  int pages = 1;
};

// One line of a formatted header or footer: text before the first "&b" is
// left-aligned, text after it centred, text after a second one
// right-aligned (further "&b" stay in the right part).
struct HeaderFooterLine {
  std::string left, center, right;
  friend bool operator==(const HeaderFooterLine&, const HeaderFooterLine&) = default;
};

// The format text with the page's codes filled in, line by line; an empty
// format gives no lines.
std::vector<HeaderFooterLine> FormatHeaderFooter(const std::string& format,
                                                 const PageHeaderFooterValues& values);

// Whether the format shows the number of pages ("&P" as a code, not the
// text "&&P"): then every page must be counted before the first is printed.
bool UsesPageCount(const std::string& format);

class PrintPageHeaderFooter {
 public:
  PrintPageHeaderFooter() = default;
  explicit PrintPageHeaderFooter(std::string format) : format_(std::move(format)) {}

  const std::string& GetFormatString() const { return format_; }
  void SetFormatString(std::string format) { format_ = std::move(format); }
  // The font; an invalid one (the default) means the report's own.
  const wxFont& GetFont() const { return font_; }
  void SetFont(const wxFont& font) { font_ = font; }

  // Fills in the codes for one page; Measure and Draw use the result.
  void FormatTexts(const PageHeaderFooterValues& values);
  const std::vector<HeaderFooterLine>& GetLines() const { return lines_; }
  // The height the formatted lines take in the canvas's units; 0 for none.
  int Measure(Canvas& canvas, const wxFont& fallback) const;
  // Draws the lines from the top of the rectangle, each part aligned and
  // clipped to it.
  void Draw(Canvas& canvas, const wxRect& rect, const wxFont& fallback) const;

 private:
  const wxFont& FontOr(const wxFont& fallback) const { return font_.IsOk() ? font_ : fallback; }
  std::string format_;
  wxFont font_;
  std::vector<HeaderFooterLine> lines_;
};

}  // namespace kit
