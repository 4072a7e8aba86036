// Instrument-code linking: a window that shows the data of one instrument code
// is a qv2::AttachableObserver; sources and relayers hand a newly chosen code to
// every observer linked to them, so that choosing an instrument in one panel
// switches all linked panels.
#pragma once

#include <string>
#include <utility>

#include "qv_orbisk/common/link_object_container.h"

namespace qv2 {

class AttachableObserver {
 public:
  AttachableObserver() = default;
  AttachableObserver(const AttachableObserver&) = delete;
  AttachableObserver& operator=(const AttachableObserver&) = delete;
  // Destroying an attached observer does not detach it: adapters clean up
  // themselves.
  virtual ~AttachableObserver() = default;

  // Switches to a code: an empty code changes nothing, the code already shown
  // changes nothing, nor does one the observer refuses; otherwise the current
  // code is left first. When attach() throws, the observer stays detached
  // with an empty code.
  void attach_code(const std::string& code);
  // Stops showing the current code; the code is empty afterwards.
  void detach_code();

  const std::string& code() const noexcept { return code_; }
  bool is_detached() const noexcept { return detached_; }

  // A source tells its linked observers about a code and a text that goes
  // with it (a window retitles its pane).
  virtual void on_link_event(const std::string& /*code*/, const std::string& /*text*/) {}

 protected:
  // Start showing the code. The stored code is still the old state (empty and
  // detached) while this runs; implementations use the argument.
  virtual void attach(const std::string& code) = 0;
  // Stop showing the current code.
  virtual void detach() = 0;
  virtual void on_before_attach(const std::string& /*code*/) {}
  virtual void on_after_detach() {}
  // Whether the observer can show the code at all: one it cannot (a chart
  // of a market the user has no right to) is never taken, so that the code,
  // and what follows it (a pane's caption), stay as they were.
  virtual bool accepts_code(const std::string& /*code*/) const { return true; }

  // For adapters that leave their code on their own (in their destructor).
  void forget_code() noexcept {
    detached_ = true;
    code_.clear();
  }

 private:
  std::string code_;
  bool detached_ = true;
};

}  // namespace qv2

// An observer that can also sit in observer lists, with link kind N.
template <class Observer, int N>
class LinkableObserverImpl : public Observer, public LinkableObject<N> {
 public:
  template <class... Args>
  explicit LinkableObserverImpl(Args&&... args) : Observer(std::forward<Args>(args)...) {}
};

namespace qv2 {

// An instrument-code observer that can be linked to any number of sources.
using LinkableObserver = LinkableObserverImpl<AttachableObserver, 1>;

// The list of observers linked to a source panel.
using AttachEventSource = SubjectSourceImpl<LinkableObserver>;

// A source that is itself an instrument-code observer: every code it is given
// goes on to the observers linked to it, depth first, in link order. Frames,
// the caption window and the channel manager are relayers.
class AttachEventRelayer : public AttachEventSource, public LinkableObserver {
 public:
  using AttachEventSource::attach;
  using AttachEventSource::detach;

  // Releases its own links and code first, then empties its list: the linked
  // observers keep the codes they show.
  ~AttachEventRelayer() override = default;

 protected:
  void attach(const std::string& code) override;
  void detach() override;
  // A newly linked observer shows the relayer's code at once, when it has one.
  void on_attached(LinkableObserver* observer) override;

 private:
  // Links must not form a cycle; should they, a code change that comes back to
  // this relayer while it is relaying stops here instead of recursing for ever.
  bool relaying_ = false;
};

}  // namespace qv2
