#include "qv_orbisk/common/attachable_observer.h"

namespace qv2 {

void AttachableObserver::attach_code(const std::string& code) {
  if (code.empty()) return;
  if (!detached_ && code == code_) return;
  if (!accepts_code(code)) return;
  // The argument may be this observer's own code (or another's that changes
  // while we run): work on a copy.
  std::string next = code;
  if (!detached_) {
    detach();
    on_after_detach();
    detached_ = true;
    code_.clear();
  }
  on_before_attach(next);
  attach(next);
  detached_ = false;
  code_ = std::move(next);
}

void AttachableObserver::detach_code() {
  if (!detached_) {
    detach();
    on_after_detach();
    detached_ = true;
  }
  code_.clear();
}

namespace {

// Sets a flag for the length of a scope, also when an exception leaves it.
class FlagScope {
 public:
  explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~FlagScope() { flag_ = false; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
};

}  // namespace

void AttachEventRelayer::attach(const std::string& code) {
  if (relaying_) return;
  FlagScope scope(relaying_);
  for_each([&code](LinkableObserver* observer) { observer->attach_code(code); });
}

void AttachEventRelayer::detach() {
  if (relaying_) return;
  FlagScope scope(relaying_);
  for_each([](LinkableObserver* observer) { observer->detach_code(); });
}

void AttachEventRelayer::on_attached(LinkableObserver* observer) {
  if (!is_detached()) observer->attach_code(code());
}

}  // namespace qv2
