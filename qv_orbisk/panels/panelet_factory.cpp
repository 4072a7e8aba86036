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

PaneletFactoryImpl::Maker PaneletFactoryImpl::maker_of(int code) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = makers_.find(code);
  return it == makers_.end() ? no_access_ : it->second;
}

PaneletPtr PaneletFactoryImpl::create_panelet(int code, unsigned flags, int pane_id) {
  const PanelPlan plan = plan_panel(code, flags, UserPrivileges::instance());
  Maker maker;
  if (plan.no_access) {
    std::lock_guard<std::mutex> lock(mutex_);
    maker = no_access_;
  } else {
    maker = maker_of(code);
  }
  if (!maker) throw kit::LogicError("the window layer has not installed the no-access panel");
  // A panel that stands in for a window not built yet keeps the code's type.
  const bool standing_in = !plan.no_access && !has_window_maker(code);
  PaneletPtr panelet = maker(standing_in ? code : plan.type, pane_id);
  if (!panelet)
    throw kit::LogicError("the maker of panel type " + std::to_string(code) + " made no panelet");
  apply_panel_plan(*panelet, plan);
  return panelet;
}
