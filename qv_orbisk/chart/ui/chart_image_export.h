// The chart's picture leaving the program: saved under a name the user
// chooses in one of the formats offered, or handed to the desktop's mail
// program as an attachment.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// The formats "Save Image" offers, in the save dialog's filter order.
struct ChartImageFormat {
  const char* name;       // "PNG"
  const char* extension;  // "png"
};
const std::vector<ChartImageFormat>& chart_image_formats();
// The save dialog's filter: "PNG (*.png)|*.png|JPEG ...".
std::string chart_image_filter();
// The path as written: the format of the filter entry chosen is added when
// the name ends in none of the formats' extensions (a code such as "D05.SI"
// ends in a market, not a format).
std::filesystem::path chart_image_path(const std::filesystem::path& chosen, int filterIndex);

// The part of a printed page the chart is drawn in: the page (in device
// pixels) inset by the margin (in inches) on all four edges at the
// printer's pixels an inch; empty when the margins leave nothing.
struct ChartPrintArea {
  int x = 0, y = 0, width = 0, height = 0;
};
ChartPrintArea chart_print_area(int pageWidth, int pageHeight, int ppiX, int ppiY,
                                double marginInches);
inline constexpr double kChartPrintMarginInches = 0.4;

// The attachment of a mail: a file of its own in the user's runtime folder
// (owner-only), made with a unique name and mode 0600 so that nobody else
// can plant or read it. The mail program reads it after it was started, so
// the file stays until the next mail or the end of the program.
class ChartMailAttachment {
 public:
  // Empty on success, else why no file could be made; `stem` is a code
  // the frame accepts (letters, digits, ".", "_", "-").
  std::string Create(const std::string& stem, const std::string& extension);
  const std::filesystem::path& Path() const { return path_; }
  // Gives the file back its owner-only mode after a writer replaced it
  // (pictures are written under a temporary name and renamed into place).
  bool KeepPrivate() const;
  void Remove();
  ~ChartMailAttachment() { Remove(); }

 private:
  std::filesystem::path path_;
};

// Starts the mail program ("xdg-email") with the subject and the
// attachment as its own arguments, never through a shell, and does not
// wait for it; false when it could not be started.
bool send_chart_mail(const std::string& subject, const std::filesystem::path& attachment);
