#include "lib_qv_protocol/socket/serial_port_socket.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string_view>
#include <utility>

#include "lib_qv_protocol/socket/posix_socket_support.h"

namespace {

constexpr int default_port = 1;
constexpr int default_baud = 19200;

std::optional<speed_t> speed_of(int baud) {
  switch (baud) {
    case 50:
      return B50;
    case 75:
      return B75;
    case 110:
      return B110;
    case 134:
      return B134;
    case 150:
      return B150;
    case 200:
      return B200;
    case 300:
      return B300;
    case 600:
      return B600;
    case 1200:
      return B1200;
    case 1800:
      return B1800;
    case 2400:
      return B2400;
    case 4800:
      return B4800;
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
    case 230400:
      return B230400;
    case 460800:
      return B460800;
    case 500000:
      return B500000;
    case 576000:
      return B576000;
    case 921600:
      return B921600;
    case 1000000:
      return B1000000;
    case 1152000:
      return B1152000;
    case 1500000:
      return B1500000;
    case 2000000:
      return B2000000;
    case 2500000:
      return B2500000;
    case 3000000:
      return B3000000;
    case 3500000:
      return B3500000;
    case 4000000:
      return B4000000;
    default:
      return std::nullopt;
  }
}

// How the destination asks the line to be paced.
enum class FlowControl {
  Unchanged,  // no "flow=": hardware flow control stays as the port has it
  None,       // "flow=none"
  XonXoff,    // "flow=xonxoff": software flow control (0x11 and 0x13 pace the line)
  RtsCts,     // "flow=rtscts": hardware flow control
};

struct SerialSettings {
  int port;
  int baud;
  FlowControl flow;
};

// Sets the baud rate and 8-bit bytes and puts the line in raw mode: every
// byte value passes unchanged both ways (no echo, no line editing, no
// character translation, no signals) and a read returns as soon as any byte
// is there. Software flow control is off, since 0x11 and 0x13 are data on
// the wire, unless the destination asks for it. Parity and stop bits stay as
// the port has them.
bool configure_port(int handle, const SerialSettings& wanted) {
  const auto speed = speed_of(wanted.baud);
  termios settings{};
  if (!speed || tcgetattr(handle, &settings) != 0) {
    return false;
  }
  if (cfsetispeed(&settings, *speed) != 0 || cfsetospeed(&settings, *speed) != 0) {
    return false;
  }
  settings.c_cflag = (settings.c_cflag & ~CSIZE) | CS8 | CREAD | CLOCAL;
  settings.c_lflag &= ~(ICANON | ECHO | ECHOE | ECHOK | ECHONL | ISIG | IEXTEN);
  settings.c_iflag &= ~(INLCR | IGNCR | ICRNL | IUCLC | ISTRIP | IGNBRK | BRKINT | PARMRK | IXON |
                        IXOFF | IXANY | IMAXBEL);
  settings.c_oflag &= ~OPOST;
  switch (wanted.flow) {
    case FlowControl::Unchanged:
      break;
    case FlowControl::None:
      settings.c_cflag &= ~CRTSCTS;
      break;
    case FlowControl::XonXoff:
      settings.c_cflag &= ~CRTSCTS;
      settings.c_iflag |= IXON | IXOFF;
      break;
    case FlowControl::RtsCts:
      settings.c_cflag |= CRTSCTS;
      break;
  }
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  return tcsetattr(handle, TCSANOW, &settings) == 0;
}

void replace_all(std::string& text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// Reads the number behind `key` at the front of `rest` ("port=3"); none
// when `rest` does not start with the key and at least one digit.
std::optional<std::string_view> take_number(std::string_view& rest, std::string_view key) {
  if (rest.substr(0, key.size()) != key) {
    return std::nullopt;
  }
  std::size_t end = key.size();
  while (end < rest.size() && rest[end] >= '0' && rest[end] <= '9') {
    ++end;
  }
  if (end == key.size()) {
    return std::nullopt;
  }
  const std::string_view digits = rest.substr(key.size(), end - key.size());
  rest.remove_prefix(end);
  return digits;
}

// A number of the destination; beyond the int range it throws std::out_of_range.
int to_int(std::optional<std::string_view> digits, int fallback) {
  return digits ? std::stoi(std::string(*digits)) : fallback;
}

// The flow-control part "flow=<name>" at the front of `rest`: Unchanged when
// there is none, no value when the name is unknown.
std::optional<FlowControl> take_flow(std::string_view& rest) {
  constexpr std::string_view key = "flow=";
  if (rest.substr(0, key.size()) != key) {
    return FlowControl::Unchanged;
  }
  const std::string_view name = rest.substr(key.size());
  rest = {};
  if (name == "none") return FlowControl::None;
  if (name == "xonxoff") return FlowControl::XonXoff;
  if (name == "rtscts") return FlowControl::RtsCts;
  return std::nullopt;
}

// "[port=<n>][,][baud=<n>][,flow=none|xonxoff|rtscts]", every part
// optional: the port number, baud rate and flow control.
std::optional<SerialSettings> parse_serial_destination(const std::string& text) {
  std::string_view rest(text);
  const auto port = take_number(rest, "port=");
  if (!rest.empty() && rest.front() == ',') {
    rest.remove_prefix(1);
  }
  const auto baud = take_number(rest, "baud=");
  if (!rest.empty() && rest.front() == ',' && (port || baud)) {
    rest.remove_prefix(1);
  }
  const auto flow = take_flow(rest);
  if (!rest.empty() || !flow) {
    return std::nullopt;
  }
  return SerialSettings{to_int(port, default_port), to_int(baud, default_baud), *flow};
}

}  // namespace

SerialPortSocket::SerialPortSocket(SerialPortSocket&& other) noexcept
    : BasicSocket(other),
      port_handle(std::exchange(other.port_handle, -1)),
      is_open(std::exchange(other.is_open, false)),
      device_pattern(std::move(other.device_pattern)) {}

SerialPortSocket& SerialPortSocket::operator=(SerialPortSocket&& other) noexcept {
  if (this != &other) {
    disconnect(nullptr);
    port_handle = std::exchange(other.port_handle, -1);
    is_open = std::exchange(other.is_open, false);
    device_pattern = std::move(other.device_pattern);
  }
  return *this;
}

SerialPortSocket::~SerialPortSocket() {
  if (is_open) {
    disconnect(nullptr);
  }
}

std::string SerialPortSocket::device_path(const std::string& pattern, int port) {
  std::string path = pattern;
  replace_all(path, "{port}", std::to_string(port));
  replace_all(path, "{index}", std::to_string(port - 1));
  return path;
}

bool SerialPortSocket::connect(std::string destination, Error* error) {
  if (is_open) {
    set_error(error, ERR_FAILED, "Reopen a opened port");
    return false;
  }
  const auto settings = parse_serial_destination(destination);
  if (!settings) {
    set_error(error, ERR_FAILED, "Wrong format of destination string");
    return false;
  }
  const std::string path = device_path(device_pattern, settings->port);
  int handle = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (handle < 0) {
    set_error(error, ERR_FAILED, "Cannot open " + path);
    return false;
  }
  // The port is ours alone while it is open.
  ioctl(handle, TIOCEXCL);
  if (!configure_port(handle, *settings)) {
    qv::socket_detail::close_handle(handle);
    set_error(error, ERR_FAILED, "Cannot set comm statu");
    return false;
  }
  port_handle = handle;
  is_open = true;
  clear_error(error);
  return true;
}

bool SerialPortSocket::disconnect(Error* error) {
  clear_error(error);
  if (is_open && port_handle >= 0) {
    ioctl(port_handle, TIOCNXCL);
    qv::socket_detail::close_handle(port_handle);
    is_open = false;
  }
  return true;
}

unsigned int SerialPortSocket::recv(char* buffer, unsigned int size, Error* error) {
  return transfer(
      size, [&](unsigned int done) { return ::read(port_handle, buffer + done, size - done); },
      "SerialPortSocket:recv() error: not opened.", "SerialPortSocket:recv() error: cannot recv.",
      false, error);
}

unsigned int SerialPortSocket::send(const char* data, unsigned int size, Error* error) {
  return transfer(
      size, [&](unsigned int done) { return ::write(port_handle, data + done, size - done); },
      "SerialPortSocket:send() error: not opened.", "SerialPortSocket:send() error: cannot send.",
      true, error);
}

template <typename Step>
unsigned int SerialPortSocket::transfer(unsigned int size, Step step, const char* closed_text,
                                        const char* failed_text, bool whole, Error* error) {
  clear_error(error);
  if (!is_open || port_handle < 0) {
    set_error(error, ERR_NOT_READY, closed_text);
    return 0;
  }
  // A write runs until the whole count has moved, a read until one read
  // delivered something; either stops when the line fails.
  unsigned int moved = 0;
  while (moved < size && (whole || moved == 0)) {
    const ssize_t n = step(moved);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      set_error(error, ERR_FAILED, failed_text);
      break;
    }
    moved += static_cast<unsigned int>(n);
  }
  return moved;
}
