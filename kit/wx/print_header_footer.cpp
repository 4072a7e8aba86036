/*
 * Expands a header or footer format into lines of three parts and draws them on a canvas.
 * FormatTexts keeps the expanded lines, and Measure and Draw only read them, so it has to run
 * again for each page and after a change of format. UsesPageCount walks the format in the same
 * pairs as the expansion, so both agree on what is a code.
 */
#include "kit/wx/print_header_footer.h"

#include <algorithm>

#include "kit/wx/canvas.h"

namespace kit {

std::vector<HeaderFooterLine> FormatHeaderFooter(const std::string& format,
                                                 const PageHeaderFooterValues& values) {
  std::vector<HeaderFooterLine> lines;
  if (format.empty()) return lines;
  lines.emplace_back();
  int part = 0;
  // Looks the string up afresh at each use: a new line may move the vector's elements, and `part`
  // changes along the way.
  auto target = [&]() -> std::string& {
    HeaderFooterLine& line = lines.back();
    return part == 0 ? line.left : (part == 1 ? line.center : line.right);
  };
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (c == '\n') {
      lines.emplace_back();
      part = 0;
      continue;
    }
    // An ampersand at the very end has no second character and is plain text.
    if (c != '&' || i + 1 == format.size()) {
      target() += c;
      continue;
    }
    const char code = format[++i];
    switch (code) {
      case 'w':
        target() += values.title;
        break;
      case 'p':
        target() += std::to_string(values.page);
        break;
      case 'P':
        target() += std::to_string(values.pages);
        break;
      case 'b':
        // Stays at the right part once there: "a&bb&bc&bd" gives "a", "b" and "cd".
        part = std::min(part + 1, 2);
        break;
      case '&':
        target() += '&';
        break;
      default:
        // Not a code: printed as written (a line break after it still
        // breaks the line).
        target() += '&';
        // Steps back so that the loop reads the character again as ordinary text or as a line
        // break.
        --i;
        break;
    }
  }
  return lines;
}

bool UsesPageCount(const std::string& format) {
  for (std::size_t i = 0; i + 1 < format.size(); ++i) {
    if (format[i] != '&') continue;
    if (format[i + 1] == 'P') return true;
    ++i;  // "&&" and the other codes take their second character with them
  }
  return false;
}

void PrintPageHeaderFooter::FormatTexts(const PageHeaderFooterValues& values) {
  lines_ = FormatHeaderFooter(format_, values);
}

int PrintPageHeaderFooter::Measure(Canvas& canvas, const wxFont& fallback) const {
  if (lines_.empty()) return 0;
  canvas.SetFont(FontOr(fallback), *wxBLACK);
  // One sample with a capital and a descender sets the height of each line, so an empty line takes
  // as much room as a full one. Draw must step by the same measure.
  const int line = canvas.TextExtent("Ag").GetHeight();
  return line * static_cast<int>(lines_.size());
}

void PrintPageHeaderFooter::Draw(Canvas& canvas, const wxRect& rect, const wxFont& fallback) const {
  if (lines_.empty() || rect.IsEmpty()) return;
  canvas.SetFont(FontOr(fallback), *wxBLACK);
  const int height = canvas.TextExtent("Ag").GetHeight();
  canvas.Clip(rect);
  int y = rect.y;
  for (const HeaderFooterLine& line : lines_) {
    if (!line.left.empty()) canvas.Text(line.left, rect.x, y);
    if (!line.center.empty()) {
      const int w = canvas.TextExtent(line.center).GetWidth();
      // A text wider than the rectangle gets a start left of it, and the clip then cuts both ends
      // evenly.
      canvas.Text(line.center, rect.x + (rect.width - w) / 2, y);
    }
    if (!line.right.empty()) {
      const int w = canvas.TextExtent(line.right).GetWidth();
      // GetRight() is the last column inside, hence the 1: in a rectangle 300 wide at x 0, a text
      // 40 wide starts at 299 + 1 - 40 = 260.
      canvas.Text(line.right, rect.GetRight() + 1 - w, y);
    }
    y += height;
  }
  canvas.ResetClip();
}

}  // namespace kit
