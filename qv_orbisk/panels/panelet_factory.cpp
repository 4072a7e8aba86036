/*
 * Makes a panelet in three steps: a plan is drawn up from the code, the caller's flags and the
 * user's rights, a maker is picked, and the plan is applied to what the maker returned. One mutex
 * guards the makers, which may be swapped while panelets are being made.
 */
#include "qv_orbisk/panels/panelet_factory.h"

#include "kit/kit_error.h"
#include "qv_orbisk/panels/singleton.h"
#include "qv_orbisk/session/user_privileges.h"

PaneletFactoryImpl& PaneletFactoryImpl::instance() {
  return qv::get_instance<PaneletFactoryImpl>();
}

void PaneletFactoryImpl::set_window_maker(int code, Maker maker) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (maker)
    makers_[code] = std::move(maker);
  else
    makers_.erase(code);
}

bool PaneletFactoryImpl::has_window_maker(int code) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return makers_.count(code) != 0;
}

void PaneletFactoryImpl::set_no_access_maker(Maker maker) {
  std::lock_guard<std::mutex> lock(mutex_);
  no_access_ = std::move(maker);
}

PaneletPtr PaneletFactoryImpl::create_panelet(int code, unsigned flags, int pane_id) {
  const PanelPlan plan = plan_panel(code, flags, UserPrivileges::instance());
  Maker maker;
  int type = code;
  {
    // The maker is copied here and run after the lock is released, so it may call the factory
    // again without a deadlock, and a slow one holds nobody up.
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = plan.no_access ? makers_.end() : makers_.find(code);
    if (it != makers_.end()) {
      maker = it->second;
      type = plan.type;
    } else {
      // No right, no panel, or a window not built yet: the no-access panel
      // stands in under the requested code.
      maker = no_access_;
    }
  }
  if (!maker) throw kit::LogicError("the window layer has not installed the no-access panel");
  PaneletPtr panelet = maker(type, pane_id);
  if (!panelet)
    throw kit::LogicError("the maker of panel type " + std::to_string(code) + " made no panelet");
  apply_panel_plan(*panelet, plan);
  return panelet;
}
