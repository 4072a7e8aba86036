/*
 * Checks the fallback of show_error_box by hiding the display variables and capturing the error
 * stream.
 */
#include "dllwarden/message_box.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <sstream>

namespace dllwarden {
namespace {

// Clears a variable for the test's lifetime and puts it back afterwards.
class ClearedVariable {
 public:
  explicit ClearedVariable(const char* name) : name_(name) {
    // The value is copied because unsetenv may invalidate the pointer from getenv.
    if (const char* value = std::getenv(name)) saved_ = value;
    unsetenv(name);
  }
  ~ClearedVariable() {
    if (saved_) setenv(name_, saved_->c_str(), 1);
  }

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

TEST(MessageBoxTest, WithoutADisplayTheMessageGoesToStandardError) {
  // Both must go, since either one alone counts as a display.
  const ClearedVariable x11("DISPLAY"), wayland("WAYLAND_DISPLAY");
  std::ostringstream err;
  show_error_box("Check dll error", "1. a.so\n\n", "dllwarden", err);
  EXPECT_EQ(err.str(), "Check dll error\n1. a.so\n\n");
}

}  // namespace
}  // namespace dllwarden
