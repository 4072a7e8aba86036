#pragma once

#include <deque>
#include <optional>
#include <string>

#include "lib_qv_protocol/socket/basic_socket.h"
#include "lib_qv_protocol/socket/file_socket.h"
#include "lib_qv_protocol/socket/socket_export.h"

// A BasicSocket that replays every file of a folder whose name matches a
// pattern, one after another in ascending order of path, as one stream.
// Destinations are "<folder>PAT<pattern>[:mode][@rate]"; the pattern is a
// regular expression in which "YYYYMMDD" stands for eight digits. Each file
// is played as a FileSocket with the destination's mode and rate, and the
// pacing runs on across files.
class QV_SOCKET_API FileGroupSocket : public BasicSocket {
 public:
  FileGroupSocket() = default;
  FileGroupSocket(FileGroupSocket&&) noexcept = default;
  FileGroupSocket& operator=(FileGroupSocket&&) noexcept = default;
  ~FileGroupSocket() override = default;

  using BasicSocket::recv;
  using BasicSocket::send;

  // Builds the play list and opens its first file. A folder that is a file
  // throws std::filesystem::filesystem_error.
  bool connect(std::string destination, Error* error) override;
  bool disconnect(Error* error) override;
  unsigned int send(const char* data, unsigned int size, Error* error) override;
  // Moves on to the next file when the current one is finished; when none is
  // left it reports "run through the end of file group".
  unsigned int recv(char* buffer, unsigned int size, Error* error) override;

 private:
  bool mount_file_from_group(Error* error);

  FileSocket current;
  std::deque<std::string> pending;
  // The destination's mode and rate, used for every file of the group.
  std::string mode_text = "r";
  std::optional<unsigned int> rate;
};
