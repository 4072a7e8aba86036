#include "kit/file_replace.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kit {

std::string ReplaceFileContents(const std::filesystem::path& path, std::string_view bytes,
                                mode_t mode) {
  if (path.empty()) return "No file name.";
  std::string temp = path.string() + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());  // made with mode 0600
  if (fd < 0) return std::strerror(errno);
  std::string error;
  if (::fchmod(fd, mode) != 0) error = std::strerror(errno);
  for (std::size_t done = 0; error.empty() && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno != EINTR) error = std::strerror(errno);
    } else {
      done += static_cast<std::size_t>(n);
    }
  }
  if (error.empty() && ::fsync(fd) != 0) error = std::strerror(errno);
  if (::close(fd) != 0 && error.empty()) error = std::strerror(errno);
  if (error.empty() && std::rename(temp.c_str(), path.c_str()) != 0) error = std::strerror(errno);
  if (!error.empty()) ::unlink(temp.c_str());
  return error;
}

}  // namespace kit
