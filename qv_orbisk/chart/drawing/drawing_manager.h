// The drawing objects of one chart window, grouped by the pane they are drawn
// on: which one is selected, whether figures are shown at all, hit tests and
// drawing per pane, the listeners told of every object added, removed or
// selected, and the chart's saved form, the section "QvObjects". The pane
// type is the chart's pane (FormulaPanel); the manager needs only what the
// DrawingPane concept names, so it stays free of the canvas. User-interface
// thread only; no locks.
#pragma once

#include <concepts>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "kit/prop_exchange.h"
#include "qv_orbisk/chart/drawing/drawing_object.h"
#include "qv_orbisk/chart/drawing/drawing_registry.h"
#include "qv_orbisk/chart/drawing/figure_painter.h"
#include "qv_orbisk/chart/drawing/screen_translator.h"
#include "qv_orbisk/common/link_object_container.h"

// What the manager needs of a pane: its mapping (the figures' screen
// translator), its name and index (how a saved figure finds its pane again),
// its plotting rectangle and its visible bars.
template <class Pane>
concept DrawingPane = std::derived_from<Pane, ScreenTranslator> && requires(const Pane& pane) {
  { pane.GetName() } -> std::convertible_to<std::string>;
  { pane.GetIndex() } -> std::convertible_to<int>;
  { pane.GetPlotRect() } -> std::convertible_to<RectF>;
  { pane.GetFirstBar() } -> std::convertible_to<int>;
  { pane.GetBarShown() } -> std::convertible_to<int>;
};

// Told of the manager's changes. The flag is the one the manager's caller
// passed (true for selections); the pane is empty when no pane holds the
// object. Every slot is optional.
template <DrawingPane Pane>
class DrawingObjectListener : public LinkableObject<1> {
 public:
  using PanePtr = std::shared_ptr<Pane>;
  virtual ~DrawingObjectListener() = default;
  virtual void OnObjectAdded(const PanePtr& /*pane*/, const DrawingObjectPtr& /*object*/,
                             bool /*flag*/) {}
  virtual void OnObjectRemoved(const PanePtr& /*pane*/, const DrawingObjectPtr& /*object*/,
                               bool /*flag*/) {}
  virtual void OnObjectSelected(const PanePtr& /*pane*/, const DrawingObjectPtr& /*object*/,
                                bool /*flag*/) {}
};

template <DrawingPane Pane>
class DrawingObjectManager : public SubjectSourceImpl<DrawingObjectListener<Pane>> {
 public:
  using PanePtr = std::shared_ptr<Pane>;
  using Listener = DrawingObjectListener<Pane>;
  using Objects = std::deque<DrawingObjectPtr>;
  // The pane of that name (case-sensitive) and index, empty when the chart
  // has none: how a load finds the panes of the chart window.
  using PaneFinder = std::function<PanePtr(const std::string& name, int index)>;
  static constexpr const char* kSectionName = "QvObjects";

  DrawingObjectManager() = default;
  DrawingObjectManager(const DrawingObjectManager&) = delete;
  DrawingObjectManager& operator=(const DrawingObjectManager&) = delete;

  // Appends the object to the pane's list and makes the pane its mapping;
  // an object already there is added once more. Nothing for empty pointers.
  void AddObject(const PanePtr& pane, const DrawingObjectPtr& object, bool flag) {
    if (!pane || !object) return;
    object->SetScreenTranslator(pane);
    panes_[pane].push_back(object);
    NotifyAdded(pane, object, flag);
  }

  // Takes the first place holding the object out of its pane's list; false
  // when no pane holds it. The selection, when it is the object, is cleared
  // without a notice.
  bool RemoveObject(const DrawingObjectPtr& object, bool flag) {
    if (object && object == selected_) selected_.reset();
    for (auto& [pane, objects] : panes_) {
      for (auto it = objects.begin(); it != objects.end(); ++it) {
        if (*it != object) continue;
        // The listeners may change the map: keep the pane and the object.
        const PanePtr holder = pane;
        const DrawingObjectPtr removed = object;
        objects.erase(it);
        NotifyRemoved(holder, removed, flag);
        return true;
      }
    }
    return false;
  }

  // Every object of the pane, then the pane's entry.
  void RemovePanelObjects(const PanePtr& pane, bool flag) {
    const auto found = panes_.find(pane);
    if (found == panes_.end()) return;
    // A listener may change the manager while it hears of a removal: the
    // walk goes over the list as it was.
    const Objects objects = found->second;
    for (const DrawingObjectPtr& object : objects) {
      NotifyRemoved(pane, object, flag);
      if (object == selected_) selected_.reset();
    }
    panes_.erase(pane);
  }

  // Listeners hear of every removal while the objects are still here.
  void RemoveAll(bool flag) {
    const PaneMap panes = panes_;
    for (const auto& [pane, objects] : panes)
      for (const DrawingObjectPtr& object : objects) NotifyRemoved(pane, object, flag);
    panes_.clear();
    selected_.reset();
  }

  // The pane whose list holds the object, empty when none does.
  PanePtr FindObject(const DrawingObjectPtr& object) const {
    if (!object) return {};
    for (const auto& [pane, objects] : panes_)
      for (const DrawingObjectPtr& held : objects)
        if (held == object) return pane;
    return {};
  }

  // The pane's first visible object that the point hits, oldest first; the
  // manager's own visibility flag does not matter here.
  DrawingObjectPtr HitTest(const PanePtr& pane, float x, float y) const {
    const auto found = panes_.find(pane);
    if (found == panes_.end()) return {};
    for (const DrawingObjectPtr& object : found->second)
      if (object->IsVisible() && object->HitTest(x, y, object == selected_)) return object;
    return {};
  }

  int CountObjects() const {
    std::size_t count = 0;
    for (const auto& entry : panes_) count += entry.second.size();
    return static_cast<int>(count);
  }
  // The pane's objects in drawing order; empty for a pane without entry.
  const Objects& GetPaneObjects(const PanePtr& pane) const {
    static const Objects none;
    const auto found = panes_.find(pane);
    return found == panes_.end() ? none : found->second;
  }
  bool HasPane(const PanePtr& pane) const { return panes_.count(pane) != 0; }

  bool IsVisible() const { return visible_; }
  void SetVisible(bool visible) { visible_ = visible; }

  const DrawingObjectPtr& GetSelectedObject() const { return selected_; }
  // An empty pointer deselects; listeners hear of it either way.
  void SelectObject(const DrawingObjectPtr& object) {
    selected_ = object;
    NotifySelected(FindObject(object), object, true);
  }

  // The pane's visible objects in list order, so later ones cover earlier
  // ones; the selected one with its point circles right after it. With
  // `only` just that object is drawn, with `except` all but that one (a
  // chart keeps the others as a picture while the user drags one).
  void DrawPaneObjects(const PanePtr& pane, FigurePainter& painter,
                       const DataProviderPtr& provider, const ChartFontPtr& font,
                       const DrawingObjectBase* only = nullptr,
                       const DrawingObjectBase* except = nullptr) const {
    if (!visible_ || !pane) return;
    const auto found = panes_.find(pane);
    if (found == panes_.end()) return;
    const RectF plot = pane->GetPlotRect();
    const int firstBar = pane->GetFirstBar();
    const int barCount = pane->GetBarShown();
    for (const DrawingObjectPtr& object : found->second) {
      if (!object->IsVisible() || (only && object.get() != only) || object.get() == except)
        continue;
      const bool selected = object == selected_;
      object->SetFont(font);
      object->Draw(painter, plot, selected, provider, firstBar, barCount);
      if (selected) object->DrawHighlight(painter);
    }
  }

  // Storing writes one "Object" entry per object, pane by pane: "Type",
  // "Panel", "PIndex", then the object's own keys. Loading replaces every
  // object without telling anyone of the old ones going; an entry of an
  // unknown type, or whose pane the finder does not give, is left out, the
  // others load and are announced with the flag false.
  void Serialize(kit::PropExchange& px, const PaneFinder& findPanel) {
    const auto section = px.GetSection(kSectionName);
    kit::PropEnumerator entries = section->GetEnumerator("Object");
    if (px.IsStoring()) {
      entries.Begin(static_cast<std::size_t>(CountObjects()));
      std::size_t i = 0;
      for (const auto& [pane, objects] : panes_) {
        for (const DrawingObjectPtr& object : objects) {
          const auto entry = entries.Item(i++);
          std::string type = object->GetTypeKey();
          std::string name = pane->GetName();
          int index = pane->GetIndex();
          entry->Exchange("Type", type);
          entry->Exchange("Panel", name);
          entry->Exchange("PIndex", index);
          object->DoPropExchange(*entry, 0);
        }
      }
      return;
    }
    panes_.clear();
    selected_.reset();
    const std::size_t count = entries.Begin();
    for (std::size_t i = 0; i < count; ++i) {
      const auto entry = entries.Item(i);
      const DrawingObjectPtr object = load_drawing_object(*entry);
      if (!object) continue;
      std::string name;
      int index = 0;
      entry->Exchange("Panel", name);
      entry->Exchange("PIndex", index, 0);
      if (PanePtr pane = findPanel ? findPanel(name, index) : nullptr)
        AddObject(pane, object, false);
    }
  }

  void NotifyAdded(const PanePtr& pane, const DrawingObjectPtr& object, bool flag) {
    this->for_each([&](Listener* l) { l->OnObjectAdded(pane, object, flag); });
  }
  void NotifyRemoved(const PanePtr& pane, const DrawingObjectPtr& object, bool flag) {
    this->for_each([&](Listener* l) { l->OnObjectRemoved(pane, object, flag); });
  }
  void NotifySelected(const PanePtr& pane, const DrawingObjectPtr& object, bool flag) {
    this->for_each([&](Listener* l) { l->OnObjectSelected(pane, object, flag); });
  }

 private:
  // Panes by the identity of their shared ownership, not by any property.
  using PaneMap = std::map<PanePtr, Objects, std::owner_less<PanePtr>>;

  PaneMap panes_;
  bool visible_ = true;
  DrawingObjectPtr selected_;
};
