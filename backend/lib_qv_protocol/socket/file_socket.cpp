#include "lib_qv_protocol/socket/file_socket.h"

#include <algorithm>
#include <thread>

#include "lib_qv_protocol/socket/replay_destination.h"

FileSocket::FileSocket() : start_clock(std::chrono::steady_clock::now()) {}

bool FileSocket::connect(std::string destination, Error* error) {
  file.reset();
  const auto parsed = qv::socket_detail::parse_replay_destination(destination);
  if (!parsed) {
    set_error(error, ERR_FAILED,
              "Wrong format of destination string. Correct format 'file-name[:rw][@100]'");
    return false;
  }
  // A rate beyond the int range throws std::out_of_range.
  std::optional<unsigned int> new_rate;
  if (parsed->rate) {
    new_rate = static_cast<unsigned int>(std::stoi(*parsed->rate));
  }
  return open_file(parsed->name, parsed->mode.value_or("r"), new_rate, error);
}

bool FileSocket::open_file(const std::string& name, const std::string& mode_text,
                           std::optional<unsigned int> new_rate, Error* error) {
  file.reset();
  if (new_rate) {
    rate = *new_rate;
  }
  mode = mode_text == "w" ? WRITE : mode_text == "r" ? READ : READ_WRITE;
  // Read-write keeps what the file holds: replay starts at its beginning and
  // what is sent is appended.
  const char* open_mode = mode == READ ? "rb" : mode == WRITE ? "wb" : "a+b";
  file.reset(std::fopen(name.c_str(), open_mode));
  if (!file) {
    set_error(error, ERR_FAILED, "Could not open file " + name);
    return false;
  }
  clear_error(error);
  return true;
}

bool FileSocket::disconnect(Error* error) {
  clear_error(error);
  file.reset();
  return true;
}

unsigned int FileSocket::send(const char* data, unsigned int size, Error* error) {
  clear_error(error);
  if (mode == READ) {
    return 0;
  }
  if (!file) {
    set_error(error, ERR_NOT_READY, "FileSocket::send() - No file");
    return 0;
  }
  // In read-write mode writing goes to the end; the replay goes on from
  // where it was.
  const long read_position = mode == READ_WRITE ? std::ftell(file.get()) : -1;
  if (mode == READ_WRITE) {
    std::fseek(file.get(), 0, SEEK_END);
  }
  const std::size_t written = std::fwrite(data, 1, size, file.get());
  std::fflush(file.get());
  if (read_position >= 0) {
    std::fseek(file.get(), read_position, SEEK_SET);
  }
  return static_cast<unsigned int>(written);
}

unsigned int FileSocket::recv(char* buffer, unsigned int size, Error* error) {
  using namespace std::chrono;
  clear_error(error);
  if (mode == WRITE) {
    return 0;
  }
  if (!file) {
    set_error(error, ERR_NOT_READY, "FileSocket::recv() - No file");
    return 0;
  }
  const auto elapsed = steady_clock::now() - start_clock;
  std::int64_t second = duration_cast<seconds>(elapsed).count();
  if (second <= current_second) {
    if (second_bytes >= rate) {
      // This second's share is used up: wait for the next one, and count
      // what is read now against it.
      second = current_second + 1;
      std::this_thread::sleep_until(start_clock + seconds(second));
      second_bytes = 0;
    }
  } else {
    second_bytes = 0;
  }
  current_second = second;
  const unsigned int wanted = std::min(rate - second_bytes, size);
  const std::size_t n = std::fread(buffer, 1, wanted, file.get());
  second_bytes += static_cast<unsigned int>(n);
  return static_cast<unsigned int>(n);
}
