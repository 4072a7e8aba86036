/*
 * Raises an exception of each kit kind twice: once directly, and once through with_context, which
 * puts context in front of the message. Both times it is caught as std::exception, and the checks
 * ask for its standard kind, its kit::Error side and the exact message.
 */
#include "kit/kit_error.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "kit/memory_prop_exchange.h"

namespace {

// Adds context to whatever kit error `throwing` raises and rethrows it.
void with_context(const std::function<void()>& throwing) {
  try {
    throwing();
  } catch (kit::Error& e) {
    e.add_context("loading sample");
    // The bare rethrow passes on the same object, with its full type and the context just added.
    // Throwing e instead would need a copy of the Error base alone, and the standard kind would be
    // lost.
    throw;
  }
}

// A kit error is caught as its standard kind and as kit::Error, before and
// after context is added; what() of both bases tells the whole message.
TEST(KitError, KeepsItsKindAndMessageWhenContextIsAdded) {
  struct Case {
    const char* name;
    std::function<void()> raise;
    // A dynamic_cast also accepts derived kinds, so an invalid_argument would satisfy the
    // logic_error case too.
    std::function<bool(const std::exception&)> is_kind;
    std::string message;
  };
  const Case cases[] = {
      {"a memory exchange without a node", [] { kit::MemoryPropExchange(nullptr, true); },
       [](const std::exception& e) { return dynamic_cast<const std::invalid_argument*>(&e); },
       "a memory exchange needs a node"},
      {"logic", [] { throw kit::LogicError("not open"); },
       [](const std::exception& e) { return dynamic_cast<const std::logic_error*>(&e); },
       "not open"},
      {"range", [] { throw kit::OutOfRange("beyond"); },
       [](const std::exception& e) { return dynamic_cast<const std::out_of_range*>(&e); },
       "beyond"},
      {"runtime", [] { throw kit::RuntimeError("no home"); },
       [](const std::exception& e) { return dynamic_cast<const std::runtime_error*>(&e); },
       "no home"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.raise();
      // Without this, a raise that returned normally would skip the checks in the handler and the
      // case would pass.
      ADD_FAILURE() << "nothing thrown";
    } catch (const std::exception& e) {
      EXPECT_TRUE(c.is_kind(e));
      EXPECT_EQ(e.what(), c.message);
      // std::exception and kit::Error are unrelated bases, so this cast goes sideways through the
      // complete KindError object.
      ASSERT_NE(dynamic_cast<const kit::Error*>(&e), nullptr);
    }
    try {
      with_context(c.raise);
      ADD_FAILURE() << "nothing thrown";
    } catch (const std::exception& e) {
      EXPECT_TRUE(c.is_kind(e)) << "the kind is kept";
      EXPECT_EQ(e.what(), "loading sample: " + c.message);
      const auto* kit_error = dynamic_cast<const kit::Error*>(&e);
      ASSERT_NE(kit_error, nullptr);
      EXPECT_EQ(kit_error->message(), "loading sample: " + c.message);
      EXPECT_STREQ(kit_error->what(), e.what());
    }
  }
}

}  // namespace
