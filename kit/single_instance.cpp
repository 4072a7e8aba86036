#include "kit/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "kit/standard_folders.h"

namespace kit {

namespace {

constexpr char kCloseRequest[] = "close\n";
constexpr char kShowRequest[] = "show\n";

bool fill_address(const std::filesystem::path& path, sockaddr_un& address) {
  const std::string text = path.string();
  if (text.size() >= sizeof(address.sun_path)) return false;
  std::memset(&address, 0, sizeof(address));
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return true;
}

bool peer_is_same_user(int fd) {
  ucred credentials{};
  socklen_t size = sizeof(credentials);
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return false;
  return credentials.uid == ::getuid();
}

// A connected socket to the copy listening at the path; -1 when none listens
// (ECONNREFUSED or ENOENT: the copy is gone) or the peer is another user.
int connect_to(const std::filesystem::path& path, bool& stale) {
  stale = false;
  sockaddr_un address;
  if (!fill_address(path, address)) return -1;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    stale = errno == ECONNREFUSED;
    ::close(fd);
    return -1;
  }
  if (!peer_is_same_user(fd)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

struct SingleInstanceChecker::State {
  std::filesystem::path folder;
  std::string name;
  std::filesystem::path path;
  std::function<void()> on_close_request;
  std::function<void()> on_show_request;
  int listen_fd = -1;
  int stop_pipe[2] = {-1, -1};
  std::vector<int> held;  // the requests' connections, closed when this copy ends
  std::thread thread;

  // Other copies' sockets of the same name.
  std::vector<std::filesystem::path> others() const {
    std::vector<std::filesystem::path> result;
    std::error_code ec;
    const std::string prefix = name + ".";
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
      const std::string file = entry.path().filename().string();
      if (file.size() <= prefix.size() + 5 || file.compare(0, prefix.size(), prefix) != 0 ||
          file.compare(file.size() - 5, 5, ".sock") != 0) {
        continue;
      }
      const std::string id = file.substr(prefix.size(), file.size() - prefix.size() - 5);
      if (id.find_first_not_of("0123456789.") != std::string::npos) continue;
      if (entry.path() != path) result.push_back(entry.path());
    }
    return result;
  }

  // Sends the request to every other copy that listens: the connections it
  // was sent on (the caller closes them); the sockets of copies that died go.
  std::vector<int> ask_others(const char* request, std::size_t size) const {
    std::vector<int> asked;
    for (const auto& other : others()) {
      bool stale = false;
      const int fd = connect_to(other, stale);
      if (fd < 0) {
        if (stale) ::unlink(other.c_str());
        continue;
      }
      if (::send(fd, request, size, MSG_NOSIGNAL) != static_cast<ssize_t>(size)) {
        ::close(fd);
        continue;
      }
      asked.push_back(fd);
    }
    return asked;
  }

  void listen_loop() {
    for (;;) {
      pollfd fds[2] = {{listen_fd, POLLIN, 0}, {stop_pipe[0], POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents) return;
      if (!(fds[0].revents & POLLIN)) continue;
      const int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      char buffer[sizeof(kCloseRequest)] = {};
      pollfd in{fd, POLLIN, 0};
      // A request is one short line; a peer that sends nothing soon is dropped.
      const bool ready = ::poll(&in, 1, 2000) == 1;
      const ssize_t got = ready ? ::recv(fd, buffer, sizeof(buffer) - 1, 0) : -1;
      const auto is = [&](const char* request, std::size_t size) {
        return got == static_cast<ssize_t>(size - 1) && std::memcmp(buffer, request, got) == 0;
      };
      const bool same_user = peer_is_same_user(fd);
      if (same_user && is(kCloseRequest, sizeof(kCloseRequest))) {
        held.push_back(fd);
        if (on_close_request) on_close_request();
      } else if (same_user && is(kShowRequest, sizeof(kShowRequest)) && on_show_request) {
        on_show_request();
        // Taken: the asking copy reads the answer and may end.
        (void)!::send(fd, "ok\n", 3, MSG_NOSIGNAL);
        ::close(fd);
      } else {
        ::close(fd);
      }
    }
  }
};

SingleInstanceChecker::SingleInstanceChecker(const std::filesystem::path& folder, std::string name,
                                             std::function<void()> on_close_request,
                                             std::function<void()> on_show_request)
    : state_(std::make_shared<State>()) {
  State& s = *state_;
  if (name.empty() || name.find('/') != std::string::npos) {
    throw std::invalid_argument("bad program name for the instance check");
  }
  if (!MakePrivateFolder(folder)) throw std::runtime_error("cannot make " + folder.string());
  // The folder must be this user's alone: another user could otherwise plant
  // or remove sockets in it.
  if (!IsOwnerOnlyFolder(folder)) {
    throw std::runtime_error(folder.string() + " is not owner-only");
  }
  s.folder = folder;
  s.name = std::move(name);
  // The process id, and a count for a process with several checkers.
  static std::atomic<int> count{0};
  s.path = folder / (s.name + "." + std::to_string(::getpid()) + "." + std::to_string(++count) +
                     ".sock");
  s.on_close_request = std::move(on_close_request);
  s.on_show_request = std::move(on_show_request);
  sockaddr_un address;
  if (!fill_address(s.path, address)) throw std::runtime_error("socket path too long");
  ::unlink(s.path.c_str());
  s.listen_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s.listen_fd < 0) throw std::runtime_error("cannot make the instance socket");
  // The socket file is made owner-only from the start.
  const mode_t old_mask = ::umask(0177);
  const int bound = ::bind(s.listen_fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
  ::umask(old_mask);
  if (bound != 0 || ::listen(s.listen_fd, 8) != 0 || ::pipe2(s.stop_pipe, O_CLOEXEC) != 0) {
    const int error = errno;
    ::close(s.listen_fd);
    ::unlink(s.path.c_str());
    throw std::runtime_error("cannot listen on " + s.path.string() + ": " + std::strerror(error));
  }
  s.thread = std::thread([state = state_] { state->listen_loop(); });
}

SingleInstanceChecker::~SingleInstanceChecker() {
  State& s = *state_;
  const char stop = 1;
  (void)!::write(s.stop_pipe[1], &stop, 1);
  s.thread.join();
  ::close(s.listen_fd);
  ::unlink(s.path.c_str());
  ::close(s.stop_pipe[0]);
  ::close(s.stop_pipe[1]);
  for (int fd : s.held) ::close(fd);
}

const std::filesystem::path& SingleInstanceChecker::socket_path() const { return state_->path; }

int SingleInstanceChecker::CountOthers() const {
  int count = 0;
  for (const auto& path : state_->others()) {
    bool stale = false;
    const int fd = connect_to(path, stale);
    if (fd < 0) continue;
    ::close(fd);
    ++count;
  }
  return count;
}

int SingleInstanceChecker::CloseOthers(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::vector<int> asked;
  for (const int fd : state_->ask_others(kCloseRequest, sizeof(kCloseRequest) - 1)) {
    if (fd >= 0) asked.push_back(fd);
  }
  // Each asked copy holds its end until it has ended: end of file is the sign.
  int closed = 0;
  for (int fd : asked) {
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd in{fd, POLLIN, 0};
      const int ready = ::poll(&in, 1, static_cast<int>(left.count()));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) break;
      char byte;
      const ssize_t got = ::recv(fd, &byte, 1, 0);
      if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) {
        ++closed;
        break;
      }
    }
    ::close(fd);
  }
  return closed;
}

bool SingleInstanceChecker::ShowOther() {
  bool taken = false;
  // Every other copy is asked (with "Multiple" kept there may be several);
  // one that took it is enough for this copy to end.
  for (const int fd : state_->ask_others(kShowRequest, sizeof(kShowRequest) - 1)) {
    if (!taken) {
      // A copy that does not take hand-overs (or hangs) closes without the answer.
      char answer[4] = {};
      pollfd in{fd, POLLIN, 0};
      taken = ::poll(&in, 1, 2000) == 1 && ::recv(fd, answer, 3, 0) == 3 &&
              std::memcmp(answer, "ok\n", 3) == 0;
    }
    ::close(fd);
  }
  return taken;
}

}  // namespace kit
