/*
 * Settles under which name and format a chart picture is saved, how much of a printed page it may
 * fill, and how it reaches the desktop's mail program. One format table feeds both the dialog's
 * filter and the extension added to a bare name, so a filter index is also an index into that
 * table. For a mail, Create reserves an empty file, a writer fills its path, KeepPrivate restores
 * the mode, and send_chart_mail starts the mailer, which may still be reading the file after the
 * call returns.
 */
#include "qv_orbisk/chart/ui/chart_image_export.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <thread>

#include "kit/standard_folders.h"
#include "qv_orbisk/common/data_folders.h"

extern char** environ;

const std::vector<ChartImageFormat>& chart_image_formats() {
  static const std::vector<ChartImageFormat> formats = {
      {"PNG", "png"}, {"JPEG", "jpeg"}, {"GIF", "gif"}};
  return formats;
}

std::string chart_image_filter() {
  std::string filter;
  for (const ChartImageFormat& f : chart_image_formats()) {
    if (!filter.empty()) filter += "|";
    filter += std::string(f.name) + " (*." + f.extension + ")|*." + f.extension;
  }
  return filter;
}

// With filter index 1, "D05.SI" becomes "D05.SI.jpeg", while "chart.JPG" is returned unchanged
// because the comparison is made in lower case.
std::filesystem::path chart_image_path(const std::filesystem::path& chosen, int filterIndex) {
  std::string extension = chosen.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const char* known : {".png", ".jpg", ".jpeg", ".gif"})
    if (extension == known) return chosen;
  const auto& formats = chart_image_formats();
  // An index outside the table, such as -1, falls back to the first format, PNG.
  const std::size_t index =
      filterIndex >= 0 && static_cast<std::size_t>(filterIndex) < formats.size()
          ? static_cast<std::size_t>(filterIndex)
          : 0;
  std::filesystem::path path = chosen;
  path += std::string(".") + formats[index].extension;
  return path;
}

// A 2550 x 3300 page at 300 pixels an inch with 0.4 inch margins gives 120, 120, 2310, 3060.
ChartPrintArea chart_print_area(int pageWidth, int pageHeight, int ppiX, int ppiY,
                                double marginInches) {
  const int mx = static_cast<int>(marginInches * ppiX);
  const int my = static_cast<int>(marginInches * ppiY);
  ChartPrintArea area{mx, my, pageWidth - 2 * mx, pageHeight - 2 * my};
  if (area.width <= 0 || area.height <= 0) return {};
  return area;
}

std::string ChartMailAttachment::Create(const std::string& stem, const std::string& extension) {
  Remove();
  const std::string runtime = get_user_runtime_folder();
  if (runtime.empty()) return "the program's runtime folder cannot be made";
  const std::filesystem::path folder = std::filesystem::path(runtime) / "mail";
  if (!kit::MakePrivateFolder(folder) || !kit::IsOwnerOnlyFolder(folder))
    return "the folder " + folder.string() + " is not the user's own";
  std::string name = (folder / (stem + "-XXXXXX." + extension)).string();
  // The suffix length counts the dot, so "png" passes 4; the six X must stand right before it and
  // are overwritten in place, which leaves the real path in name.
  const int fd = ::mkstemps(name.data(), static_cast<int>(extension.size()) + 1);
  if (fd < 0) return std::strerror(errno);
  ::fchmod(fd, S_IRUSR | S_IWUSR);
  ::close(fd);
  path_ = name;
  return {};
}

bool ChartMailAttachment::KeepPrivate() const {
  return !path_.empty() && ::chmod(path_.c_str(), S_IRUSR | S_IWUSR) == 0;
}

void ChartMailAttachment::Remove() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove(path_, ignored);
  path_.clear();
}

bool send_chart_mail(const std::string& subject, const std::filesystem::path& attachment) {
  std::string program = "xdg-email";
  std::string subjectFlag = "--subject";
  std::string subjectText = subject;
  std::string attachFlag = "--attach";
  std::string file = attachment.string();
  char* argv[] = {program.data(),    subjectFlag.data(), subjectText.data(),
                  attachFlag.data(), file.data(),        nullptr};
  pid_t child = 0;
  // posix_spawnp returns an error number rather than setting errno, so anything but 0 means no
  // child to reap.
  if (posix_spawnp(&child, "xdg-email", nullptr, nullptr, argv, environ) != 0) return false;
  // Reaped on the side, so that no finished mailer stays behind.
  std::thread([child] { waitpid(child, nullptr, 0); }).detach();
  return true;
}
