#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "lib_qv_protocol/socket/basic_socket.h"
#include "lib_qv_protocol/socket/socket_export.h"

// A BasicSocket that replays a file as a byte stream, or records a stream
// into a file. Destinations are "file-name[:mode][@rate]": mode "r" (the
// default) reads, "w" creates or empties the file for writing, any other
// mode text (such as "rw") reads from the start and appends what is sent.
// Reads are paced to at most `rate` bytes within each whole second counted
// from the socket's construction. The object owns its file: it moves but
// does not copy.
class QV_SOCKET_API FileSocket : public BasicSocket {
 public:
  static constexpr unsigned int default_rate = 100 * 1048576;

  FileSocket();
  FileSocket(FileSocket&&) noexcept = default;
  FileSocket(const FileSocket&) = delete;
  FileSocket& operator=(const FileSocket&) = delete;
  FileSocket& operator=(FileSocket&&) noexcept = default;
  ~FileSocket() override = default;

  using BasicSocket::recv;
  using BasicSocket::send;

  bool connect(std::string destination, Error* error) override;
  // Always true; closes the file when one is open.
  bool disconnect(Error* error) override;
  unsigned int send(const char* data, unsigned int size, Error* error) override;
  // The end of the file gives 0 without a report.
  unsigned int recv(char* buffer, unsigned int size, Error* error) override;

  // Opens `name` (closing any open file) with a mode text as in a
  // destination; a given `rate` replaces the current one.
  bool open_file(const std::string& name, const std::string& mode_text,
                 std::optional<unsigned int> rate, Error* error);

  unsigned int get_rate() const { return rate; }

 private:
  enum Mode { READ = 0, WRITE = 1, READ_WRITE = 2 };

  struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };

  std::unique_ptr<std::FILE, FileCloser> file;
  int mode = READ;
  unsigned int rate = default_rate;
  std::chrono::steady_clock::time_point start_clock;
  unsigned int second_bytes = 0;
  std::int64_t current_second = 0;
};
