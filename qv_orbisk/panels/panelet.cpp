/*
 * Keeps a panelet's settings and copies them to its docking pane, and makes the links along which
 * one panelet hands its instrument code to another. The setters store first and then reach the
 * pane through find_pane, which asks the container for its manager; settings given before the pane
 * exists wait until apply_to_pane replays them. Sizes are converted with one screen resolution
 * shared by all panelets. link_panelets refuses a link that would let a code travel in a circle,
 * and the containers go through it again when they restore stored links.
 */
#include "qv_orbisk/panels/panelet.h"

#include <atomic>
#include <mutex>
#include <unordered_set>
#include <vector>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include "kit/prop_exchange.h"
#include "qv_orbisk/common/attachable_observer.h"
#include "qv_orbisk/common/serializable_ui.h"
#include "qv_orbisk/panels/crosshair_target.h"
#include "qv_orbisk/panels/panelet_container.h"

namespace {

std::atomic<int> g_screen_dpi{96};
std::atomic<bool> g_advance_docking{false};
std::mutex g_prompt_mutex;
Panelet::RenamePrompt g_rename_prompt;

log4cplus::Logger& logger() {
  static log4cplus::Logger instance = log4cplus::Logger::getInstance("qv.panels");
  return instance;
}

// a * b / c rounded to the nearest, as the system's scaling does.
int mul_div(int a, int b, int c) {
  // The product is taken in 64 bits, then half of c is added (subtracted below zero) so that
  // halves round away from zero: 210 at 120 dpi gives (25200 + 48) / 96 = 263.
  const long long p = static_cast<long long>(a) * b;
  return static_cast<int>((p >= 0 ? p + c / 2 : p - c / 2) / c);
}

// True when `goal` is among the observers that `from` hands codes to,
// directly or through relayers.
bool relays_to(qv2::LinkableObserver* from, const qv2::LinkableObserver* goal) {
  // A depth-first walk with its own stack. `seen` keeps an observer that is reachable by two ways
  // from being walked twice, and ends the walk even where links already form a circle. The goal is
  // compared before `seen` is consulted, so it is found whether or not it was met before.
  std::vector<qv2::LinkableObserver*> todo{from};
  std::unordered_set<const qv2::LinkableObserver*> seen{from};
  while (!todo.empty()) {
    qv2::LinkableObserver* at = todo.back();
    todo.pop_back();
    // What reaches a recorder goes no further.
    if (dynamic_cast<CodeRecorder*>(at)) continue;
    auto* source = dynamic_cast<qv2::AttachEventSource*>(at);
    if (!source) continue;
    bool found = false;
    source->for_each([&](qv2::LinkableObserver* observer) {
      if (observer == goal) found = true;
      if (seen.insert(observer).second) todo.push_back(observer);
    });
    if (found) return true;
  }
  return false;
}

// The panelet's path from the outermost container, for log lines.
std::string describe(const Panelet& panelet) {
  // A panelet in no container, or in one whose chain of containers is not yet placed, has no path;
  // the log line then shows the bare pane id.
  PaneletContainer* container = panelet.get_container();
  PaneletContainer* root = container ? container->get_root_container() : nullptr;
  const std::string path = root ? root->get_panelet_path(&panelet) : std::string();
  return path.empty() ? std::to_string(panelet.get_pane_id()) : path;
}

}  // namespace

Panelet::Panelet(int type, int pane_id)
    : pane_id_(pane_id), type_(type), default_size_(scale_to_screen(kStartSize)) {}

Panelet::~Panelet() = default;

// Zero or a negative value falls back to 96, since scaling by it would wipe out or negate every
// size. Sizes already stored are not rescaled, the constructor's start size included, so a new
// value counts only for sizes set afterwards.
void Panelet::set_screen_dpi(int dpi) { g_screen_dpi = dpi > 0 ? dpi : 96; }
int Panelet::screen_dpi() { return g_screen_dpi; }

kit::PaneSize Panelet::scale_to_screen(kit::PaneSize size) {
  const int dpi = screen_dpi();
  return {mul_div(size.cx, dpi, 96), mul_div(size.cy, dpi, 96)};
}

void Panelet::set_advance_docking(bool on) { g_advance_docking = on; }
bool Panelet::advance_docking() { return g_advance_docking; }

void Panelet::set_rename_prompt(RenamePrompt prompt) {
  std::lock_guard<std::mutex> lock(g_prompt_mutex);
  g_rename_prompt = std::move(prompt);
}

kit::DockingPaneManager* Panelet::find_pane() const {
  // Null stands for three cases: no container, a container without a manager, or no pane under
  // this id. Callers therefore use a non-null result with pane_id_ without checking again.
  if (!container_) return nullptr;
  kit::DockingPaneManager* manager = container_->get_docking_pane_manager();
  return manager && manager->HasPane(pane_id_) ? manager : nullptr;
}

std::string Panelet::get_caption() const {
  if (auto* manager = find_pane()) return manager->GetTitle(pane_id_);
  return name_;
}

bool Panelet::is_open() const {
  auto* manager = find_pane();
  return manager && !manager->IsClosed(pane_id_);
}

void Panelet::set_flags(unsigned flags) {
  flags_ = flags;
  if (auto* manager = find_pane()) manager->SetOptions(pane_id_, flags_);
}

void Panelet::set_caption(const std::string& text) {
  name_ = text;
  if (auto* manager = find_pane()) manager->SetTitle(pane_id_, name_);
}

void Panelet::set_icon(int icon) {
  icon_ = icon;
  if (auto* manager = find_pane()) manager->SetIcon(pane_id_, icon_);
}

void Panelet::set_min_track_size(kit::PaneSize size) {
  min_track_size_ = scale_to_screen(size);
  if (auto* manager = find_pane()) manager->SetMinTrackSize(pane_id_, size);
}

void Panelet::set_max_track_size(kit::PaneSize size) {
  max_track_size_ = scale_to_screen(size);
  if (auto* manager = find_pane()) manager->SetMaxTrackSize(pane_id_, size);
}

void Panelet::set_default_size(kit::PaneSize size) { default_size_ = scale_to_screen(size); }

void Panelet::apply_to_pane(int pane_id) {
  // The id is taken over first because a panelet made with a negative id gets its real one here.
  // The container must already be set, as the manager is reached through it.
  pane_id_ = pane_id;
  kit::DockingPaneManager* manager = container_ ? container_->get_docking_pane_manager() : nullptr;
  if (!manager || !manager->HasPane(pane_id_)) return;
  // Values still at their defaults are not sent, so the pane keeps its own. A size limit needs
  // both sides above zero: 300 by 0 sends nothing.
  if (icon_ != kNoIcon) manager->SetIcon(pane_id_, icon_);
  if (flags_ != 0) manager->SetOptions(pane_id_, flags_);
  if (!name_.empty()) manager->SetTitle(pane_id_, name_);
  if (min_track_size_.cx > 0 && min_track_size_.cy > 0)
    manager->SetMinTrackSize(pane_id_, min_track_size_);
  if (max_track_size_.cx > 0 && max_track_size_.cy > 0)
    manager->SetMaxTrackSize(pane_id_, max_track_size_);
  if (advance_docking()) manager->SetAdvancedDocking(true);
}

void Panelet::show(bool show) {
  auto* manager = find_pane();
  if (!manager) return;
  if (show)
    manager->ShowPane(pane_id_, true);
  else
    manager->ClosePane(pane_id_);
}

void Panelet::hide() {
  if (auto* manager = find_pane()) manager->HidePane(pane_id_);
}

wxWindow* Panelet::float_pane(const kit::PaneRect& rect) {
  auto* manager = find_pane();
  return manager ? manager->FloatPane(pane_id_, rect) : nullptr;
}

void Panelet::toggle_docking() {
  if (auto* manager = find_pane()) manager->ToggleDocking(pane_id_);
}

wxWindow* Panelet::get_wnd() {
  auto* manager = find_pane();
  return manager ? manager->GetChild(pane_id_) : nullptr;
}

CrosshairTarget* Panelet::crosshair_target() { return dynamic_cast<CrosshairTarget*>(this); }

PaneletContainer* Panelet::nested_container() { return dynamic_cast<PaneletContainer*>(this); }

void Panelet::append_caption_menu(CaptionMenu& menu) {
  if (flags_ & kCaptionMenu) {
    const bool hidden = flags_ & kNoCaption;
    // kShowCaption must stay kHideCaption + 1: a hidden caption gives 4406 + 1 = 4407, the command
    // that shows it again.
    menu.append(kHideCaption + (hidden ? 1 : 0), hidden ? "Show Caption" : "Hide Caption");
  }
  menu.append(kRename, "Rename");
}

bool Panelet::on_caption_menu_command(int id) {
  switch (id) {
    case kHideCaption:
    case kShowCaption:
      // A locked caption still claims the command, so the caller does not take it for an unknown
      // one, but the flags stay as they are.
      if (flags_ & kCaptionLocked) return true;
      set_flags(id == kHideCaption ? flags_ | kNoCaption : flags_ & ~kNoCaption);
      if (auto* manager = find_pane()) manager->RedrawPane(pane_id_);
      return true;
    case kRename: {
      RenamePrompt prompt;
      {
        // The prompt is copied under the lock and called after its release, so an open input box
        // does not hold up set_rename_prompt. An empty answer (cancelled) leaves the caption
        // alone.
        std::lock_guard<std::mutex> lock(g_prompt_mutex);
        prompt = g_rename_prompt;
      }
      if (prompt) {
        if (auto name = prompt(get_caption())) set_caption(*name);
      }
      return true;
    }
    default:
      return false;
  }
}

bool would_close_link_cycle(qv2::AttachEventSource& source, qv2::LinkableObserver& target) {
  // A source that is itself an observer must not be reached from the target,
  // or every code change would run round the cycle; one that relays nothing
  // ends any round.
  auto* source_observer = dynamic_cast<qv2::LinkableObserver*>(&source);
  if (!source_observer || dynamic_cast<CodeRecorder*>(&source)) return false;
  // With A handing codes to B and B to C, linking A to C as its target starts the search at A,
  // reaches C through B and answers true.
  return relays_to(&target, source_observer);
}

bool link_panelets(const PaneletPtr& source, const PaneletPtr& target) {
  if (!source || !target || source == target) return false;
  auto* subject = dynamic_cast<qv2::AttachEventSource*>(source.get());
  auto* observer = dynamic_cast<qv2::LinkableObserver*>(target.get());
  if (!subject || !observer) return false;
  if (would_close_link_cycle(*subject, *observer)) {
    LOG4CPLUS_WARN(logger(), "Link from pane " << describe(*source) << " to pane "
                                               << describe(*target)
                                               << " refused: it would close a cycle of links");
    return false;
  }
  subject->attach(observer);
  return true;
}

bool unlink_panelets(const PaneletPtr& source, const PaneletPtr& target) {
  if (!source || !target) return false;
  auto* subject = dynamic_cast<qv2::AttachEventSource*>(source.get());
  auto* observer = dynamic_cast<qv2::LinkableObserver*>(target.get());
  if (!subject || !observer) return false;
  subject->detach(observer);
  return true;
}

void serialize_attached_code(qv2::AttachableObserver* observer, kit::PropExchange& px, int mode) {
  if (!observer || mode == SerializableUI::kTemplateMode) return;
  // Loading passes whatever was read to attach_code; storing leaves the entry out when the
  // observer shows no code.
  if (px.IsLoading()) {
    std::string code;
    px.Exchange("AttCode", code);
    observer->attach_code(code);
  } else if (!observer->code().empty()) {
    std::string code = observer->code();
    px.Exchange("AttCode", code);
  }
}
