/*
 * Plays a folder's matching files as one stream. Connecting splits the destination, turns the
 * pattern into a regular expression, puts the matching files in a sorted queue and opens the
 * first. Reading draws on the open file until it gives 0 bytes, then takes the next path from the
 * queue. One FileSocket serves the whole group, so its count of bytes in the current second is
 * kept from file to file.
 */
#include "lib_qv_protocol/socket/file_group_socket.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <regex>

#include "lib_qv_protocol/socket/replay_destination.h"

namespace {

constexpr const char* format_message =
    "Wrong format of destination string. Correct format 'pathPATpattern[:rw][@100]'";

std::string expand_date_marks(std::string pattern) {
  const std::string mark = "YYYYMMDD";
  const std::string digits = R"(\d{8})";
  // The search resumes behind the inserted digits: "q_YYYYMMDD" becomes "q_\d{8}".
  for (auto at = pattern.find(mark); at != std::string::npos;
       at = pattern.find(mark, at + digits.size())) {
    pattern.replace(at, mark.size(), digits);
  }
  return pattern;
}

}  // namespace

bool FileGroupSocket::connect(std::string destination, Error* error) {
  namespace fs = std::filesystem;
  pending.clear();
  // The folder is the text before the first "PAT" that has text in front of it.
  const auto marker = destination.find("PAT", 1);
  const auto parsed =
      marker == std::string::npos
          ? std::nullopt
          : qv::socket_detail::parse_replay_destination(destination.substr(marker + 3));
  if (!parsed) {
    set_error(error, ERR_FAILED, format_message);
    return false;
  }
  const std::string folder = destination.substr(0, marker);
  // Each connect takes its own mode and rate; nothing carries over from an
  // earlier destination.
  mode_text = parsed->mode.value_or("r");
  rate.reset();
  if (parsed->rate) {
    rate = static_cast<unsigned int>(std::stoi(*parsed->rate));  // throws beyond the int range
  }
  const std::string pattern = expand_date_marks(parsed->name);
  std::regex matcher;
  try {
    matcher.assign(pattern);
  } catch (const std::regex_error&) {
    set_error(error, ERR_FAILED, format_message);
    return false;
  }

  std::error_code ec;
  // Passing ec makes a failed lookup count as a missing folder instead of throwing.
  if (!fs::exists(folder, ec)) {
    set_error(error, ERR_FAILED, "Cannot find path " + folder);
    return false;
  }
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    // The whole name must match, so the pattern "a\.dat" does not take "a.dat.bak".
    if (!entry.is_directory(ec) && std::regex_match(name, matcher)) {
      found.push_back((fs::path(folder) / name).string());
    }
  }
  if (found.empty()) {
    set_error(error, ERR_FAILED, "Cannot find any matched path for " + folder + pattern);
    return false;
  }
  // Directory iteration has no defined order; sorting plays names that differ only in a YYYYMMDD
  // date from oldest to newest.
  std::sort(found.begin(), found.end());
  pending.assign(found.begin(), found.end());
  return mount_file_from_group(error);
}

bool FileGroupSocket::mount_file_from_group(Error* error) {
  if (pending.empty()) {
    return false;
  }
  const std::string path = pending.front();
  // Removed before opening, so a file that fails to open is not tried again.
  pending.pop_front();
  std::cout << "Open " << path << std::endl;
  return current.open_file(path, mode_text, rate, error);
}

unsigned int FileGroupSocket::recv(char* buffer, unsigned int size, Error* error) {
  clear_error(error);
  const unsigned int n = current.recv(buffer, size, error);
  // A request for 0 bytes also yields 0; without the size test it would skip to the next file.
  if (n != 0 || size == 0) {
    return n;
  }
  if (mount_file_from_group(error)) {
    return current.recv(buffer, size, error);
  }
  set_error(error, ERR_FAILED, "run through the end of file group");
  return 0;
}

unsigned int FileGroupSocket::send(const char* data, unsigned int size, Error* error) {
  return current.send(data, size, error);
}

bool FileGroupSocket::disconnect(Error* error) {
  clear_error(error);
  current.disconnect(nullptr);
  pending.clear();
  return true;
}
