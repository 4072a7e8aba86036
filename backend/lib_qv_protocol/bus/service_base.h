#pragma once

#include <cstdint>
#include <string>

// The bare service interface of the protocol library.
class QVService {
 public:
  virtual ~QVService() = default;
  virtual void initialize(void* argument) = 0;
  virtual void start() = 0;
  virtual void stop() = 0;
  // The service's state; 1 means started.
  virtual int status() = 0;
};

namespace qv {

// A service with a name and a level, and a one-line status text built from them.
class RepositService : public QVService {
 public:
  explicit RepositService(std::string name = {}) : name_(std::move(name)) {}
  RepositService(const RepositService&) = delete;
  RepositService& operator=(const RepositService&) = delete;

  const std::string& name() const { return name_; }
  std::int64_t level() const { return level_; }
  void set_name(const std::string& name) { name_ = name; }
  void set_level(std::int64_t level) { level_ = level; }

  // "<name> at level <level>.\tStatus:started." (or "stopped." unless status() is 1).
  virtual std::string status_text();

 private:
  std::string name_;
  std::int64_t level_ = 0;
};

}  // namespace qv
