#include "kit/wx/application.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "kit/kit_error.h"

namespace {

struct NotStandard {};

std::string TextOf(const std::function<void()>& thrower) {
  try {
    thrower();
  } catch (...) {
    return kit::Application::CurrentExceptionText();
  }
  return "nothing thrown";
}

// What escapes the main loop is named by its type, the kit's errors and
// values that are no standard exception too (the toolkit's own handler calls
// every one of those an "unknown exception").
TEST(ApplicationTest, TheExceptionBeingHandledIsNamedByItsType) {
  struct Case {
    std::function<void()> thrower;
    std::string text;
  };
  const Case cases[] = {
      {[] { throw std::runtime_error("disk full"); }, "std::runtime_error: disk full"},
      {[] { throw kit::OutOfRange("invalid vector subscript"); },
       "kit::KindError<std::out_of_range>: invalid vector subscript"},
      {[] { throw 7; }, "int"},
      {[] { throw NotStandard{}; }, "(anonymous namespace)::NotStandard"},
  };
  for (const Case& c : cases) EXPECT_EQ(TextOf(c.thrower), c.text);
  try {
    throw kit::OutOfRange("invalid vector subscript");
  } catch (...) {
    EXPECT_EQ(kit::Application::UnhandledExceptionLine(),
              "Unhandled exception kit::KindError<std::out_of_range>: invalid vector subscript; "
              "terminating the application.");
  }
  EXPECT_EQ(kit::Application::CurrentExceptionText(), "unknown exception");
}

}  // namespace
