/*
 * Builds a service's one-line status text from its stored name and level and a fresh status()
 * call.
 */
#include "lib_qv_protocol/bus/service_base.h"

namespace qv {

std::string RepositService::status_text() {
  std::string text = name_;
  text += " at level ";
  text += std::to_string(level_);
  text += ".\tStatus:";
  text += status() == 1 ? "started." : "stopped.";
  return text;
}

}  // namespace qv
