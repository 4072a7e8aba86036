// The program's one observer mechanism: subjects keep their listeners in
// intrusive, circular, doubly linked lists, and a listener carries its own link
// node, so that a listener that is destroyed leaves every list it is in. All
// subjects and listeners live on the user-interface thread; nothing here locks.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace impl_detail {

class LinkNodeImpl_;

// A notification walk in progress on this thread: the node it calls next. A
// node that leaves its list moves every walk that was to call it on to its
// successor, so a walk survives any change of the list by the listeners it
// calls. Walks nest (a listener may notify again), newest first.
struct ActiveWalk {
  LinkNodeImpl_* next;
  const void* container;
  bool dead;  // the list was emptied or destroyed during a call
  ActiveWalk* outer;
};
inline thread_local ActiveWalk* t_active_walks = nullptr;

// A link of a circular list. A node in no list points to itself both ways.
class LinkNodeImpl_ {
 public:
  LinkNodeImpl_() noexcept : prev(this), next(this) {}
  LinkNodeImpl_(const LinkNodeImpl_&) = delete;
  LinkNodeImpl_& operator=(const LinkNodeImpl_&) = delete;
  ~LinkNodeImpl_() { unlink(); }

  bool linked() const noexcept { return next != this && next != nullptr; }

  // Joins the neighbours to each other; a node that is not linked stays as it is.
  void unlink() noexcept {
    if (!linked()) return;
    for (ActiveWalk* w = t_active_walks; w; w = w->outer)
      if (w->next == this) w->next = next;
    prev->next = next;
    next->prev = prev;
    prev = next = this;
  }

  // Puts this (unlinked) node into the list right before `pos`.
  void link_before(LinkNodeImpl_& pos) noexcept {
    prev = pos.prev;
    next = &pos;
    pos.prev->next = this;
    pos.prev = this;
  }

  LinkNodeImpl_* prev;
  LinkNodeImpl_* next;
};

// Registers a walk for its lifetime (also when an exception ends it).
class WalkScope {
 public:
  WalkScope(const void* container, LinkNodeImpl_* first) noexcept
      : walk_{first, container, false, t_active_walks} {
    t_active_walks = &walk_;
  }
  ~WalkScope() { t_active_walks = walk_.outer; }
  WalkScope(const WalkScope&) = delete;
  WalkScope& operator=(const WalkScope&) = delete;

  ActiveWalk& walk() noexcept { return walk_; }

  // Marks the walks of a container that is being emptied.
  static void end_walks_of(const void* container) noexcept {
    for (ActiveWalk* w = t_active_walks; w; w = w->outer)
      if (w->container == container) w->dead = true;
  }

 private:
  ActiveWalk walk_;
};

}  // namespace impl_detail

template <int N>
class LinkableObject;

// The node of link kind N. Its owner is the listener it stands for; the head of
// a list and the end marks of walks have none.
template <int N>
struct LinkNode : impl_detail::LinkNodeImpl_ {
  LinkableObject<N>* owner = nullptr;
};

// Link kind 0: a listener in one list at a time. Its node is part of it, so
// linking allocates nothing; attaching it to another subject moves it there.
template <>
class LinkableObject<0> {
 public:
  LinkableObject() noexcept { node_.owner = this; }
  // A copy is a new listener: it is in no list.
  LinkableObject(const LinkableObject&) noexcept : LinkableObject() {}
  LinkableObject& operator=(const LinkableObject&) noexcept { return *this; }
  ~LinkableObject() = default;  // the node leaves its list

  LinkNode<0>& link_node() noexcept { return node_; }

 private:
  LinkNode<0> node_;
};

// Link kind 1: a listener in any number of lists, with one node per list.
template <>
class LinkableObject<1> {
 public:
  LinkableObject() = default;
  // A copy is a new listener: it is in no list.
  LinkableObject(const LinkableObject&) noexcept {}
  LinkableObject& operator=(const LinkableObject&) noexcept { return *this; }
  ~LinkableObject() = default;  // releasing the nodes takes them out of their lists

  // A fresh node owned by this listener. Nodes that have left their lists are
  // never linked again, so they are released here rather than kept until the end.
  LinkNode<1>& new_link_node() {
    nodes_.erase(std::remove_if(nodes_.begin(), nodes_.end(),
                                [](const std::unique_ptr<LinkNode<1>>& n) { return !n->linked(); }),
                 nodes_.end());
    auto node = std::make_unique<LinkNode<1>>();
    node->owner = this;
    nodes_.push_back(std::move(node));
    return *nodes_.back();
  }

 private:
  std::vector<std::unique_ptr<LinkNode<1>>> nodes_;
};

// The link kind of a listener interface: 1 when it derives from
// LinkableObject<1>, else 0.
template <class Listener>
inline constexpr int link_kind_of = std::is_base_of_v<LinkableObject<1>, Listener> ? 1 : 0;

// An intrusive list of listeners, in attach order. Destroying it unlinks every
// listener without calling any.
template <class Listener>
class LinkObjectContainer {
 public:
  static constexpr int kLinkKind = link_kind_of<Listener>;
  using Linkable = LinkableObject<kLinkKind>;
  using Node = LinkNode<kLinkKind>;
  static_assert(std::is_base_of_v<Linkable, Listener>,
                "a listener derives from LinkableObject<0> or LinkableObject<1>");

  LinkObjectContainer() = default;
  LinkObjectContainer(const LinkObjectContainer&) = delete;
  LinkObjectContainer& operator=(const LinkObjectContainer&) = delete;
  virtual ~LinkObjectContainer() { unlink_all(); }

  bool empty() const noexcept { return next_listener(head_.next) == &head_; }

  std::size_t size() const noexcept {
    std::size_t n = 0;
    for (auto* p = next_listener(head_.next); p != &head_; p = next_listener(p->next)) ++n;
    return n;
  }

  bool contains(const Listener* listener) const noexcept { return find(listener) != nullptr; }

  // Appends the listener at the end of the list; a listener already in it moves
  // to the end. A kind-0 listener leaves the list it was in.
  void link(Listener* listener) {
    Linkable* owner = listener;
    if (auto* node = find(listener)) node->unlink();
    Node* node;
    if constexpr (kLinkKind == 0) {
      node = &owner->link_node();
      node->unlink();
    } else {
      node = &owner->new_link_node();
    }
    node->link_before(head_);
  }

  // Puts the listener at the front of the list (a subject that tells the
  // newest listener first); otherwise as link(). A walk in progress has gone
  // past the front, so it does not call the listener.
  void link_first(Listener* listener) {
    link(listener);
    Node* node = find(listener);
    node->unlink();
    node->link_before(*head_.next);
  }

  // Takes the listener out of the list; false when it was not in it.
  bool unlink(const Listener* listener) noexcept {
    auto* node = find(listener);
    if (!node) return false;
    node->unlink();
    return true;
  }

  void unlink_all() noexcept {
    impl_detail::WalkScope::end_walks_of(this);
    while (head_.next != &head_) head_.next->unlink();
  }

  // Calls fn(listener) on every listener, oldest first. Any listener may detach
  // or destroy itself or another listener during its call, and the subject may
  // even be destroyed: a listener is called only while it is still in the list,
  // and listeners attached during the walk wait for the next one. An exception
  // from fn ends the walk and passes on.
  template <class Fn>
  void for_each(Fn&& fn) {
    // The end mark (a node without owner) stands where the list ended when the
    // walk began; the walk record holds the node to call next.
    Node end_mark;
    end_mark.link_before(head_);
    impl_detail::WalkScope scope(this, head_.next);
    impl_detail::ActiveWalk& walk = scope.walk();
    for (;;) {
      impl_detail::LinkNodeImpl_* n = walk.next;
      // Other walks' end marks have no owner either.
      while (n != &end_mark && static_cast<Node*>(n)->owner == nullptr) n = n->next;
      if (n == &end_mark) break;
      walk.next = n->next;
      fn(static_cast<Listener*>(static_cast<Node*>(n)->owner));
      if (walk.dead) return;  // the subject was destroyed or emptied meanwhile
    }
  }

 private:
  // Skips the nodes without owner (end marks of walks in progress).
  const impl_detail::LinkNodeImpl_* next_listener(
      const impl_detail::LinkNodeImpl_* p) const noexcept {
    while (p != &head_ && static_cast<const Node*>(p)->owner == nullptr) p = p->next;
    return p;
  }

  Node* find(const Listener* listener) const noexcept {
    const Linkable* owner = listener;
    for (auto* p = head_.next; p != &head_; p = p->next) {
      auto* node = static_cast<Node*>(p);
      if (node->owner == owner) return node;
    }
    return nullptr;
  }

  Node head_;
};

// A subject of one listener interface: attach and detach with hooks that
// subjects override (hand a new listener the current state, start work on the
// first listener, ...). A subject of several interfaces derives from one
// SubjectSourceImpl per interface.
template <class Listener>
class SubjectSourceImpl : public LinkObjectContainer<Listener> {
 public:
  ~SubjectSourceImpl() override = default;

  // Links the listener (not null) at the end of the list, then on_attached.
  virtual void attach(Listener* listener) {
    assert(listener);
    this->link(listener);
    on_attached(listener);
  }

  // Unlinks the listener when it is in the list, then on_detached (always).
  virtual void detach(Listener* listener) {
    this->unlink(listener);
    on_detached(listener);
  }

 protected:
  virtual void on_attached(Listener*) {}
  virtual void on_detached(Listener*) {}
};
