// The event channel between display strips, their units and their owners: a
// subject tells its observers an event code with two numbers (coordinates, a
// width), and an observer may watch any number of subjects (a strip watches
// all its units). Observers leave every subject when destroyed.
#pragma once

#include "qv_orbisk/common/link_object_container.h"

class CMessageSubject;

class CMessageObserver : public LinkableObject<1> {
 public:
  virtual void on_message(CMessageSubject* subject, int code, int x, int y) = 0;
  virtual ~CMessageObserver() = default;
};

class CMessageSubject : public SubjectSourceImpl<CMessageObserver> {
 public:
  // attach appends the observer at the end (one already attached moves there).
  using SubjectSourceImpl<CMessageObserver>::attach;
  using SubjectSourceImpl<CMessageObserver>::detach;

  // Calls on_message(this, code, x, y) on every observer in attach order; an
  // observer may detach itself or another during its call.
  void notify(int code, int x, int y) {
    for_each([&](CMessageObserver* observer) { observer->on_message(this, code, x, y); });
  }
};
