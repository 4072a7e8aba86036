/*
 * Chooses between a link and a page for an announcement, and builds, stores and clears the pages
 * on disk. The folder path is what ties the calls together: the caller gets it, prepares the
 * folder, then writes pages into it. Writing makes no folder of its own and checks the rights
 * again each time. Failures come back as false, no value or a count of 0.
 */
#include "qv_orbisk/desktop/announcement_pages.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <regex>
#include <vector>

#include "kit/standard_folders.h"
#include "qv_orbisk/common/data_folders.h"
#include "qv_orbisk/common/xml_entity_table.h"

namespace qv2 {
namespace {

// Longer bodies are never taken for an address (and never run through the
// pattern, whose matcher recurses per character).
constexpr std::size_t kLongestLink = 2048;

std::string escaped(std::string_view text) { return xml::escape_markup(text, false, false); }

// A write may take only part of the text: if 4096 of 5000 bytes go out, the next round starts at
// 4096 with 904 left. A result of 0 counts as failure, so the loop cannot spin.
bool write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

// The pattern must cover the whole body and is case-sensitive. A host without a dot, a capitalised
// scheme or a full stop at the end all give kPage.
AnnouncementForm ChooseAnnouncementForm(std::string_view body) {
  static const std::regex link(
      R"(https?://[\w-]+(\.[\w-]+)+([\w\-.,@?^=%&:/~+#]*[\w\-@?^=%&/~+#])?)",
      std::regex::ECMAScript | std::regex::optimize);
  if (body.empty() || body.size() > kLongestLink) return AnnouncementForm::kPage;
  return std::regex_match(body.begin(), body.end(), link) ? AnnouncementForm::kLink
                                                          : AnnouncementForm::kPage;
}

std::string AnnouncementPageHtml(const data_module::AnnouncementRecord& record) {
  const std::string headline = escaped(record.headline);
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + headline +
         "</title><style>h1 {text-align:center;} p{text-align:center;} "
         "div{text-align:center;}</style></head><body><h1>" +
         headline + " </h1> <p>" + escaped(record.body) + " </p> <div>" + escaped(record.content) +
         " </div> </body></html>";
}

// Without a cache folder the path stays empty; joining anyway would give a relative path in the
// working directory.
std::filesystem::path AnnouncementPageFolder() {
  const std::string cache = get_user_cache_folder();
  return cache.empty() ? std::filesystem::path() : std::filesystem::path(cache) / "announcements";
}

bool PrepareAnnouncementPageFolder(const std::filesystem::path& folder) {
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) {
    // Only a missing entry leads to making the folder; any other lstat error ends here.
    if (errno != ENOENT || !kit::MakePrivateFolder(folder)) return false;
  } else if (S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) != 0) {
    // Our own folder made with wider rights (by hand, by an older version).
    if (::chmod(folder.c_str(), 0700) != 0) return false;
  }
  return kit::IsOwnerOnlyFolder(folder);
}

std::optional<std::filesystem::path> WriteAnnouncementPage(
    const std::filesystem::path& folder, const data_module::AnnouncementRecord& record) {
  if (!kit::IsOwnerOnlyFolder(folder)) return std::nullopt;
  const std::string pattern = (folder / "XXXXXX.html").string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // The 5 is the length of ".html", which mkstemps keeps while it replaces the six X in the
  // buffer.
  const int fd = ::mkstemps(name.data(), 5);
  if (fd < 0) return std::nullopt;
  const std::filesystem::path path(name.data());
  bool written = ::fchmod(fd, 0600) == 0 && write_all(fd, AnnouncementPageHtml(record));
  // close comes first in the condition so that the descriptor is released even after a failed
  // write.
  written = ::close(fd) == 0 && written;
  if (!written) {
    ::unlink(path.c_str());
    return std::nullopt;
  }
  return path;
}

int ClearAnnouncementPages(const std::filesystem::path& folder) {
  const int dir_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir_fd < 0) return 0;
  struct stat info {};
  if (::fstat(dir_fd, &info) != 0 || info.st_uid != ::getuid()) {
    ::close(dir_fd);
    return 0;
  }
  // From here the stream owns dir_fd, and closedir closes it.
  DIR* dir = ::fdopendir(dir_fd);
  if (!dir) {
    ::close(dir_fd);
    return 0;
  }
  int removed = 0;
  while (const dirent* entry = ::readdir(dir)) {
    struct stat item {};
    if (::fstatat(dir_fd, entry->d_name, &item, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(item.st_mode) && ::unlinkat(dir_fd, entry->d_name, 0) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

}  // namespace qv2
