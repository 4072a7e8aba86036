// Window panelets: the panelet that owns one window and shows it in its
// docking pane. CWndPanel<T> makes any window class T a panel:
// - the window is made on demand (when the panelet is added to a container,
//   hidden, or at the latest when its pane is shown) as a child of the
//   container's host, at the panelet's default size; destroying it keeps the panelet, which makes a
//   fresh window the next time it is shown, with the settings and the code the old one had;
// - the layout keeps the window's own settings, then the instrument code,
//   then the pane title;
// - a panel that follows an instrument code (T names a link role) is itself
//   the code observer that sources link to, titles its pane "name--title",
//   accepts instruments dropped onto its window, and puts the short name into
//   its title when the instrument list of the code's market arrives;
// - the caption menu's commands that the panelet does not take go on to a
//   window that is itself a panelet container.
//
// The panelet owns its window object and decides its lifetime: the window
// never deletes the panelet, and a parent that deletes the window (its host
// going away while someone still holds the panelet) leaves the panelet
// without a window instead of dangling.
//
// What T provides:
//   bool Create(wxWindow* parent, wxWindowID id, const wxPoint&, const wxSize&, long style);
// and optionally:
//   static constexpr PanelLinkRole kLinkRole;            the code-linked features
//   void DoPropExchange(kit::PropExchange&, int mode);   its own settings
//   void show_code(const std::string&); void clear_code();  the code it shows
//   CaptionMenuOwner as a base                            caption commands
#pragma once

#include <cctype>
#include <concepts>
#include <memory>
#include <string>
#include <type_traits>

#include <wx/weakref.h>
#include <wx/window.h>

#include "kit/memory_prop_exchange.h"
#include "kit/prop_exchange.h"
#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/common/attachable_observer.h"
#include "qv_orbisk/common/serializable_ui.h"
#include "qv_orbisk/common/ui/instrument_drop_target.h"
#include "qv_orbisk/datacache/instrument_engine.h"
#include "qv_orbisk/panels/crosshair_target.h"
#include "qv_orbisk/panels/panelet.h"
#include "qv_orbisk/panels/panelet_container.h"

// How a panel takes part in instrument-code linking.
enum class PanelLinkRole {
  kNone,      // it shows no instrument
  kObserver,  // it follows the code of a source it is linked to
  kRelayer,   // and hands every code on to the panels linked to it
  kSource,    // an observer that other panels can be linked to, without relaying
};

namespace wnd_panel_detail {

template <class T>
constexpr PanelLinkRole link_role_of() {
  if constexpr (requires { T::kLinkRole; })
    return T::kLinkRole;
  else
    return PanelLinkRole::kNone;
}

// An observer that other panels can be linked to, without relaying.
class ObservingSource : public qv2::AttachEventSource, public qv2::LinkableObserver {
 public:
  using qv2::AttachEventSource::attach;
  using qv2::AttachEventSource::detach;
};

// The code-observer part of a panelet over the observer kind Base; the
// derived panelet D does the work.
template <class D, class Base>
class PanelLink : public Base {
  static constexpr bool kRelays = std::is_base_of_v<qv2::AttachEventRelayer, Base>;

 public:
  void on_link_event(const std::string& code, const std::string& text) override {
    self().linked_caption_event(code, text);
  }

 protected:
  void attach(const std::string& code) override {
    self().window_attach(code);
    if constexpr (kRelays) Base::attach(code);
  }
  void detach() override {
    if constexpr (kRelays) Base::detach();
    self().window_detach();
  }
  void on_before_attach(const std::string& code) override { self().before_attach(code); }
  bool accepts_code(const std::string& code) const override {
    return self().window_accepts(code);
  }

 private:
  D& self() { return static_cast<D&>(*this); }
  const D& self() const { return static_cast<const D&>(*this); }
};

struct NoLink {};

template <class D, PanelLinkRole R>
using PanelLinkBase = std::conditional_t<
    R == PanelLinkRole::kNone, NoLink,
    PanelLink<D, std::conditional_t<R == PanelLinkRole::kRelayer, qv2::AttachEventRelayer,
                                    std::conditional_t<R == PanelLinkRole::kSource, ObservingSource,
                                                       qv2::LinkableObserver>>>>;

// The text that stands for "no instrument": a code equal to it gets no prefix.
std::string no_instrument_text();
// The instrument cache the captions are built from.
data_module::InstrumentEngine& instrument_engine();

}  // namespace wnd_panel_detail

// The instrument-code step of a window panelet's persistence: "AttCode" for
// code-linked panels, nothing for the others.
class SerializableWndImpl {
 protected:
  static void exchange_code(qv2::AttachableObserver* observer, kit::PropExchange& px, int mode) {
    serialize_attached_code(observer, px, mode);
  }
};

// The window part of a window panelet and the persistence of its own
// settings: the window object, made on demand, and what it had to keep while
// it has no window.
template <class T>
class SerializableWnd : public SerializableUI, protected SerializableWndImpl {
 public:
  static constexpr bool kOwnSettings = requires(T & t, kit::PropExchange& px) {
    t.DoPropExchange(px, 0);
  };

  T* window() const { return window_.get(); }

 protected:
  // The window's own settings, when there is a window.
  void exchange_own(kit::PropExchange& px, int mode) {
    if constexpr (kOwnSettings) {
      if (window_) window_->DoPropExchange(px, mode);
    }
  }
  // Before the window goes: its settings wait for the next window.
  void keep_settings() {
    if constexpr (kOwnSettings) {
      if (!window_) return;
      kept_ = std::make_shared<kit::PropNode>();
      kit::MemoryPropExchange store(kept_, false);
      window_->DoPropExchange(store, 0);
    }
  }
  void restore_settings() {
    if constexpr (kOwnSettings) {
      if (!window_ || !kept_) return;
      kit::MemoryPropExchange load(kept_, true);
      window_->DoPropExchange(load, 0);
      kept_.reset();
    }
  }

  wxWeakRef<T> window_;

 private:
  std::shared_ptr<kit::PropNode> kept_;
};

template <class T>
class CWndPanel
    : public Panelet,
      public SerializableWnd<T>,
      public data_module::InstrumentListener,
      public wnd_panel_detail::PanelLinkBase<CWndPanel<T>, wnd_panel_detail::link_role_of<T>()> {
  using Link = wnd_panel_detail::PanelLinkBase<CWndPanel<T>, wnd_panel_detail::link_role_of<T>()>;
  friend Link;

 public:
  static constexpr PanelLinkRole kLinkRole = wnd_panel_detail::link_role_of<T>();
  static constexpr bool kCodeLinked = kLinkRole != PanelLinkRole::kNone;
  static constexpr bool kContainer = std::is_base_of_v<CaptionMenuOwner, T>;
  // The link marker separating the instrument from the title in a caption.
  static constexpr const char* kMark = "--";

  CWndPanel(int type, int pane_id) : Panelet(type, pane_id) {}
  // The window goes first, then the listener leaves the engine's list.
  ~CWndPanel() override { drop_window(false); }

  wxWindow* get_wnd() override { return this->window_.get(); }
  CrosshairTarget* crosshair_target() override {
    if constexpr (std::is_base_of_v<CrosshairTarget, T>)
      return this->window_.get();
    else
      return Panelet::crosshair_target();
  }
  PaneletContainer* nested_container() override {
    if constexpr (std::is_base_of_v<PaneletContainer, T>)
      return this->window_.get();
    else
      return Panelet::nested_container();
  }

  void show_window(wxWindow* parent, bool show) override {
    if (!this->window_ && parent) create_window(parent);
    if (this->window_) this->window_->Show(show);
  }

  void destroy_window() override { drop_window(true); }
  // A window that holds panelets itself passes the step on to them.
  void on_container_closing() override {
    if constexpr (std::is_base_of_v<PaneletContainer, T>) {
      if (T* window = this->window_.get()) window->prepare_close();
    }
  }

  void append_caption_menu(CaptionMenu& menu) override { Panelet::append_caption_menu(menu); }
  bool on_caption_menu_command(int id) override {
    if (Panelet::on_caption_menu_command(id)) return true;
    if constexpr (kContainer) {
      if (T* window = this->window_.get()) return window->on_caption_menu_command(id);
    }
    return false;
  }

  void DoPropExchange(kit::PropExchange& px, int mode) override {
    this->exchange_own(px, mode);
    if constexpr (kCodeLinked) this->exchange_code(this, px, mode);
    std::string title;
    if (px.IsLoading()) {
      px.Exchange("Title", title);
      if (!title.empty() && title.find(kMark) == std::string::npos) set_caption(title);
    } else {
      title = get_caption();
      // A caption with the link marker is generated from the code.
      if (title.find(kMark) == std::string::npos) px.Exchange("Title", title);
    }
  }

  // The caption fix when the instrument list of a market has arrived.
  void on_instruments_loaded(int market) override {
    std::string caption = get_caption();
    const std::size_t dot = caption.find('.');
    if (dot == std::string::npos || dot == 0) return;
    const std::string suffix = caption.substr(dot + 1, 2);
    const std::string code = caption.substr(0, dot + 3);
    // A longer suffix is another market's ("X.SIX" is not "X.SI").
    if (caption.size() > code.size() &&
        std::isalnum(static_cast<unsigned char>(caption[code.size()])))
      return;
    if (static_cast<int>(qv::market_from_code(suffix)) != market) return;
    const std::string name = wnd_panel_detail::instrument_engine().get_instrument(code).short_name;
    if (name.empty()) return;
    for (std::size_t at = caption.find(code); at != std::string::npos;
         at = caption.find(code, at + name.size()))
      caption.replace(at, code.size(), name);
    set_caption(caption);
    update_caption_text(caption);
  }

  // The caption "name" + text + "--" + title (or the code in place of the
  // name while the instrument is not cached); just the title for a panel
  // that shows no prefix, and for the no-instrument code.
  void update_linked_caption(std::string title, const std::string& code, const std::string& text) {
    const std::size_t mark = title.find(kMark);
    if (mark != std::string::npos && mark > 0) title = title.substr(mark + 2);
    std::string caption = title;
    if (!(get_flags() & kPlainTitle)) {
      const std::string name =
          wnd_panel_detail::instrument_engine().get_instrument(code).short_name;
      if (!name.empty())
        caption = name + text + kMark + title;
      else if (code != wnd_panel_detail::no_instrument_text())
        caption = code + text + kMark + title;
    }
    set_caption(caption);
  }

 protected:
  // After the window object was made, before it is created: what the
  // window must know while it builds itself.
  virtual void prepare_window(T& /*window*/) {}
  // After the window was made (and its settings and code given back).
  virtual void on_window_created(T& /*window*/) {}

 private:
  void create_window(wxWindow* parent) {
    const kit::PaneSize size = get_default_size();
    auto* window = new T();
    prepare_window(*window);
    // Pane ids (from 109000) lie beyond the toolkit's range of window ids: the
    // window takes one of its own, and the pane finds it through the panelet.
    if (!window->Create(parent, wxID_ANY, wxPoint(0, 0), wxSize(size.cx, size.cy), 0)) {
      delete window;  // not reported: the next show tries again
      return;
    }
    this->window_ = window;
    this->restore_settings();
    if constexpr (kCodeLinked) {
      if (!this->code().empty()) window_attach(this->code());
      // The flag counts as it is now; later changes neither add nor remove it.
      if (get_flags() & kDropTarget) {
        auto* target = new CAttachOleDrogTarget();
        target->SetListener([this](const std::string& code) { this->attach_code(code); });
        window->SetDropTarget(target);
      }
    }
    on_window_created(*window);
  }

  void drop_window(bool keep) {
    if (!this->window_) return;
    if (keep) this->keep_settings();
    T* window = this->window_.get();
    this->window_ = nullptr;
    window->Destroy();
  }

  void window_attach(const std::string& code) {
    if constexpr (requires(T & t) { t.show_code(code); }) {
      if (T* window = this->window_.get()) window->show_code(code);
    }
  }
  // A window that can tell (accepts_code) refuses the codes it cannot show.
  bool window_accepts(const std::string& code) const {
    if constexpr (requires(const T& t) { t.accepts_code(code); }) {
      if (const T* window = this->window_.get()) return window->accepts_code(code);
    }
    return true;
  }
  void window_detach() {
    if constexpr (requires(T & t) { t.clear_code(); }) {
      if (T* window = this->window_.get()) window->clear_code();
    }
  }
  void before_attach(const std::string& code) {
    update_linked_caption(get_caption(), code, std::string());
    // A listener already in the list moves to its end: it is in it once.
    auto& engine = wnd_panel_detail::instrument_engine();
    static_cast<SubjectSourceImpl<data_module::InstrumentListener>&>(engine).attach(this);
  }
  void linked_caption_event(const std::string& code, const std::string& text) {
    update_linked_caption(get_caption(), code, text);
  }
};

// A pane whose height follows the content of the summary view it shows: the
// view tells its height, and the pane's track height becomes exactly that.
// T provides void set_labels_changed_handler(std::function<void(int height)>).
template <class T>
class CHeightAdjustablePane : public CWndPanel<T> {
 public:
  using CWndPanel<T>::CWndPanel;

  void OnLabelsChanged(int height) {
    this->set_min_track_size({1, height});
    this->set_max_track_size({2048, height});
    // The height is measured while the view lays out or paints: the panes
    // are laid out again once that is over, not inside it. The call goes
    // with the window, which the panelet outlives.
    T* window = this->window();
    if (!window) return;
    window->CallAfter([this] {
      if (auto* container = this->get_container()) {
        if (auto* manager = container->get_docking_pane_manager()) manager->Redraw();
      }
    });
  }

 protected:
  void on_window_created(T& window) override {
    window.set_labels_changed_handler([this](int height) { OnLabelsChanged(height); });
  }
};
