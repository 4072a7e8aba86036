#pragma once
// The acyclic visitor shared by the protocol library: wire messages dispatch
// on their class through it, and so do the query nodes and expression trees.
//
// A concrete visitor derives from BaseVisitor and from Visitor<T> for every
// class T it handles. A visitable class derives (directly or through its base)
// from BaseVisitable<R, CatchAll> and implements accept() by calling
// accept_impl(*this, guest), which looks for the visitor's Visitor<T> of the
// exact class at run time. When the visitor has none, the CatchAll policy
// decides: IgnoreUnknownVisit does nothing, ErrorCatchAll throws.

#include <exception>
#include <type_traits>

#include "lib_qv_protocol/base/protocol_error.h"

class BaseVisitor {
 public:
  virtual ~BaseVisitor() = default;
};

template <class T, typename R = void>
class Visitor {
 public:
  using ReturnType = R;
  virtual ~Visitor() = default;
  virtual R visit(T&) = 0;
};

// Catch-all policy: a visitor without a handler for the class is ignored.
template <typename R, class Visited>
struct IgnoreUnknownVisit {
  static R on_unknown_visitor(Visited&, BaseVisitor&) {
    if constexpr (!std::is_void_v<R>) {
      return R{};
    }
  }
};

// Common base of every ErrorCatchAll<R, Visited>::UnknownVisitor, so that a
// caller can catch all of them at once.
class UnknownVisitorError : public qv::ProtocolError {
 public:
  UnknownVisitorError() : qv::ProtocolError("Visitor is not recognized...") {}
};

// Catch-all policy: a visitor without a handler for the class is an error.
// There is one UnknownVisitor class per visited class.
template <typename R, class Visited>
struct ErrorCatchAll {
  class UnknownVisitor : public UnknownVisitorError {};
  [[noreturn]] static R on_unknown_visitor(Visited&, BaseVisitor&) { throw UnknownVisitor(); }
};

template <typename R = void, template <typename, class> class CatchAll = IgnoreUnknownVisit>
class BaseVisitable {
 public:
  using ReturnType = R;
  virtual ~BaseVisitable() = default;
  virtual R accept(BaseVisitor& guest) = 0;

 protected:
  BaseVisitable() = default;
  BaseVisitable(const BaseVisitable&) = default;
  BaseVisitable& operator=(const BaseVisitable&) = default;

  template <class T>
  static R accept_impl(T& visited, BaseVisitor& guest) {
    if (auto* visitor = dynamic_cast<Visitor<T, R>*>(&guest)) {
      return visitor->visit(visited);
    }
    return CatchAll<R, T>::on_unknown_visitor(visited, guest);
  }
};
