#pragma once
// Finds the other running copies of a program and asks them to close, over
// local sockets that only the same user can reach: each copy listens on
// <folder>/<name>.<process id>.<n>.sock in an owner-only folder, the socket file
// is mode 0600, and both sides check the peer's user id, so another user's
// copy is never asked and never obeyed. Copies of another program name are
// never touched. A copy that was asked keeps the request's connection open
// until it has ended, so the asking copy learns when it has gone.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace kit {

class SingleInstanceChecker {
 public:
  // Starts listening. `on_close_request` runs on the listener's thread when
  // another copy asks this one to close (it posts the close to the program).
  // std::runtime_error when the socket cannot be made.
  // `on_show_request` runs there when another copy hands over to this one
  // (this copy's window should come to the front).
  SingleInstanceChecker(const std::filesystem::path& folder, std::string name,
                        std::function<void()> on_close_request,
                        std::function<void()> on_show_request = {});
  // Stops listening and lets go of the requests' connections.
  ~SingleInstanceChecker();
  SingleInstanceChecker(const SingleInstanceChecker&) = delete;
  SingleInstanceChecker& operator=(const SingleInstanceChecker&) = delete;

  // How many other copies of the name are listening now.
  int CountOthers() const;
  // Asks every other copy to close and waits, up to the limit in all, until
  // each has ended; the number that did. Sockets left by copies that died are
  // removed.
  int CloseOthers(std::chrono::milliseconds limit);
  // Hands over to the other running copies: asks each to come to the front.
  // True when one took the request (this copy may end).
  bool ShowOther();

  const std::filesystem::path& socket_path() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace kit
