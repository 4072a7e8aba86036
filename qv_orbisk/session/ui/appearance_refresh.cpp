/*
 * Walks the wxWidgets window trees for objects that can refresh themselves, and hands that walk
 * and a bundle text lookup to the appearance manager and the template store as callbacks. Windows
 * and bundle are looked up at each call, not at installation.
 */
#include "qv_orbisk/session/ui/appearance_refresh.h"

#include <wx/toplevel.h>
#include <wx/window.h>

#include <vector>

#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/common/serializable_ui.h"
#include "qv_orbisk/session/appearance_manager.h"
#include "qv_orbisk/session/template_store.h"

namespace {

void CollectRefreshable(wxWindow& window, std::vector<RefreshableUI*>& out) {
  for (wxWindow* child : window.GetChildren()) {
    // A top-level child has its own entry in wxTopLevelWindows and would otherwise be refreshed
    // twice.
    if (!child || child->IsTopLevel()) continue;
    if (auto* refreshable = dynamic_cast<RefreshableUI*>(child)) out.push_back(refreshable);
    CollectRefreshable(*child, out);
  }
}

}  // namespace

void RefreshAllTopLevelWindows() {
  std::vector<wxWindow*> tops;
  for (wxWindow* top : wxTopLevelWindows)
    if (top && !top->IsBeingDeleted()) tops.push_back(top);
  // Targets are gathered before the first refresh(), so no window list is walked while a refresh
  // may change it.
  std::vector<RefreshableUI*> targets;
  for (wxWindow* top : tops) {
    CollectRefreshable(*top, targets);
    if (auto* refreshable = dynamic_cast<RefreshableUI*>(top)) targets.push_back(refreshable);
  }
  for (RefreshableUI* target : targets) target->refresh();
  for (wxWindow* top : tops) {
    top->Refresh(true);
    top->Update();
  }
}

void InstallAppearanceRefresher() {
  CAppearanceManagerImpl::SetWindowRefresher([] { RefreshAllTopLevelWindows(); });
}

void InstallBundleTemplateResources() {
  SetTemplateResourceReader([](unsigned short id) -> std::optional<std::string> {
    const auto bundle = kit::ResourceBundle::Current();
    if (!bundle) return std::nullopt;
    std::string text = bundle->Text(id);
    // An empty text counts as a missing template.
    if (text.empty()) return std::nullopt;
    return text;
  });
}
