// The program's panelet factory: turns a panel type code into a ready
// panelet. The panel windows live in the window folders above this one, so
// each window class is switched on by registering the maker of its window
// panelet for its code; a code whose maker is not registered yet (and every
// code without a panel, or that the user has no right to) is made as the
// no-access panel with the code's type, caption, icon and size, so that
// stored layouts keep their panes.
#pragma once

#include <functional>
#include <map>
#include <mutex>

#include "qv_orbisk/panels/panel_types.h"
#include "qv_orbisk/panels/panelet_container.h"

class PaneletFactoryImpl : public PaneletFactory {
 public:
  // Makes the window panelet of one code with the panelet type and pane id.
  using Maker = std::function<PaneletPtr(int type, int pane_id)>;

  PaneletFactoryImpl() = default;
  // The process-wide factory, made on first use.
  static PaneletFactoryImpl& instance();

  // The flags are the caller's option flags; a negative pane id lets the
  // container choose one. Throws kit::LogicError while no no-access maker is
  // installed and the code needs it.
  PaneletPtr create_panelet(int code, unsigned flags, int pane_id) override;

  // Switches a code's panel on (an empty maker switches it off again).
  void set_window_maker(int code, Maker maker);
  bool has_window_maker(int code) const;
  // The no-access panel; the window layer installs it.
  void set_no_access_maker(Maker maker);

 private:
  mutable std::mutex mutex_;
  std::map<int, Maker> makers_;
  Maker no_access_;
};
