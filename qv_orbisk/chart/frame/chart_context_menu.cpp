/*
 * Builds the chart's context menu as a tree of plain entries from a set of inputs, and offers a
 * text dump and a lookup by id over that tree. Small helpers create the entries and set their
 * flags; the builder appends them in display order, leaving out parts whose panel, bar or feature
 * is absent. View and indicator entries get ids counted up from a base, and the menu keeps the
 * matching lists, so an id less its base is an index into them.
 */
#include "qv_orbisk/chart/frame/chart_context_menu.h"

#include <algorithm>
#include <cctype>

#include "qv_orbisk/chart/frame/chart_frame_model.h"
#include "qv_orbisk/formula/builtin_other_data.h"
#include "qv_orbisk/formula/script_formula.h"

namespace {

ChartMenuEntry Command(int id, std::string caption, bool group = false) {
  ChartMenuEntry entry;
  entry.id = id;
  entry.caption = std::move(caption);
  entry.group = group;
  return entry;
}

// Adds the manual, checked and enabled flags to what Command sets; Plain in turn builds on this
// and clears checkable.
ChartMenuEntry Manual(int id, std::string caption, bool checked, bool enabled = true,
                      bool group = false) {
  ChartMenuEntry entry = Command(id, std::move(caption), group);
  entry.manual = true;
  entry.checked = checked;
  entry.enabled = enabled;
  return entry;
}

ChartMenuEntry Plain(int id, std::string caption, bool enabled = true, bool group = false) {
  ChartMenuEntry entry = Manual(id, std::move(caption), false, enabled, group);
  entry.checkable = false;
  return entry;
}

ChartMenuEntry SubMenu(int id, std::string caption, bool group = false) {
  ChartMenuEntry entry = Command(id, std::move(caption), group);
  entry.subMenu = true;
  return entry;
}

void AddList(ChartMenuEntry& menu, const std::vector<CItemInfo::Item>& items) {
  for (const CItemInfo::Item& item : items) menu.items.push_back(Command(item.id, item.name));
}

// Saved layouts or studies after the fixed entries, the one in use checked.
void AddSaved(ChartMenuEntry& menu, const std::vector<CItemInfo::Item>& saved,
              const std::string& current) {
  // Just the first saved item opens a group, so one separator divides the saved items from the
  // fixed ones, and an empty list adds none.
  bool first = true;
  for (const CItemInfo::Item& item : saved) {
    ChartMenuEntry entry = Command(item.id, item.name, first);
    // Matched by name, not id, so saved items with the same name would both be checked.
    entry.checked = item.name == current;
    menu.items.push_back(std::move(entry));
    first = false;
  }
}

void Describe(const std::vector<ChartMenuEntry>& entries, const std::string& indent,
              std::vector<std::string>& out) {
  for (const ChartMenuEntry& entry : entries) {
    // A separator goes before an entry that opens a group, except at the top of its list. The test
    // compares addresses, so the loop must run over references, not copies.
    if (entry.group && &entry != &entries.front()) out.push_back(indent + "-");
    std::string line = indent + entry.caption;
    if (!entry.enabled) line += " [off]";
    if (entry.checked) line += " [on]";
    out.push_back(line);
    // Children are printed just for entries flagged as sub-menus, two spaces deeper per level.
    if (entry.subMenu) Describe(entry.items, indent + "  ", out);
  }
}

// Depth first, with an entry tested before its children, and the first match wins. Several
// sub-menus share id 0, so that id cannot tell them apart.
const ChartMenuEntry* Find(const std::vector<ChartMenuEntry>& entries, int id) {
  for (const ChartMenuEntry& entry : entries) {
    if (entry.id == id) return &entry;
    if (const ChartMenuEntry* inner = Find(entry.items, id)) return inner;
  }
  return nullptr;
}

}  // namespace

// Removes spaces and upper-cases before parsing, so "5 min" is parsed as "5MIN". The cast to
// unsigned char is needed because toupper is undefined for negative values.
DataCycle view_caption_cycle(const std::string& caption) {
  std::string text;
  for (const char c : caption)
    if (c != ' ') text += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return parse_data_cycle(text);
}

std::vector<std::string> ChartContextMenu::Describe() const {
  std::vector<std::string> out;
  ::Describe(entries, "", out);
  return out;
}

// The result points into this menu's entries, so it holds only while the menu lives and its lists
// are unchanged. The leading colons reach the free function instead of this member.
const ChartMenuEntry* ChartContextMenu::Find(int id) const { return ::Find(entries, id); }

ChartContextMenu build_chart_context_menu(const ChartMenuInputs& in) {
  ChartContextMenu menu;
  menu.toolbarsShown = in.toolbarsShown;
  std::vector<ChartMenuEntry>& e = menu.entries;

  e.push_back(Manual(kMenuToolbars, "Toolbars", in.toolbarsShown));
  if (in.hasOptionBar) e.push_back(Manual(kMenuSetupBars, "Setup Bars", in.optionBarOpen));

  ChartMenuEntry styles = SubMenu(12225, "Chart Style", true);
  styles.manual = true;
  AddList(styles, in.chartStyles);
  e.push_back(std::move(styles));

  // The cycle names, and a cycle the user typed into the box after them.
  menu.views = in.cycleNames;
  // A box text equal to a listed name adds nothing. The comparison is exact, so a different
  // spelling of the same cycle becomes an entry of its own.
  if (!in.cycleBoxText.empty() &&
      std::find(menu.views.begin(), menu.views.end(), in.cycleBoxText) == menu.views.end())
    menu.views.push_back(in.cycleBoxText);
  ChartMenuEntry view = SubMenu(0, "View");
  // With three cycle names, a typed one gets kMenuFirstView + 3. The check mark compares parsed
  // cycles, not captions, and no entry is checked when there is no current cycle.
  for (std::size_t i = 0; i < menu.views.size(); ++i)
    view.items.push_back(Manual(kMenuFirstView + static_cast<int>(i), menu.views[i],
                                in.hasCycle && view_caption_cycle(menu.views[i]) == in.cycle));
  e.push_back(std::move(view));

  // A separator between durations of different kinds, days first.
  ChartMenuEntry durations = SubMenu(0, "Duration");
  // Starting from days keeps a separator off a list that begins with days. For days, days and then
  // another kind, just the third item opens a group.
  std::int32_t kind = ChartDuration::kDays;
  for (const CDurationItemInfo::Item& item : in.durations) {
    std::string caption = item.name;
    // This item's name is only the unit, so the count goes in front: 200 bars with the name "Bars"
    // reads "200 Bars".
    if (item.id == CDurationItemInfo::kUnitsId)
      caption = std::to_string(item.duration.bars) + " " + item.name;
    durations.items.push_back(Command(item.id, caption, item.duration.kind != kind));
    kind = item.duration.kind;
  }
  e.push_back(std::move(durations));

  if (in.hasIndicatorPanel) {
    // Each entry keeps its place's id, also after one without a formula.
    menu.indicators = in.indicators;
    ChartMenuEntry indicators = SubMenu(0, "Indicators");
    // With formulas at places 0 and 2 only, the ids are the base and the base plus 2, which still
    // index the full list copied above.
    for (std::size_t i = 0; i < in.indicators.size(); ++i) {
      const auto& entry = in.indicators[i];
      if (!entry.formula) continue;
      indicators.items.push_back(Manual(kMenuFirstIndicator + static_cast<int>(i),
                                        entry.formula->GetDescription(), entry.checked));
    }
    if (in.hasOptionBar)
      indicators.items.push_back(Plain(kMenuSetupIndicators, "Setup...", true, true));
    e.push_back(std::move(indicators));
  }
  if (in.hasDrawingPanel) {
    ChartMenuEntry drawings = SubMenu(0, "Drawing Tools");
    // Greyed out while the drawings are hidden.
    drawings.items.push_back(Plain(kMenuEraseAll, "Erase All Studies", in.drawingsShown));
    if (in.hasOptionBar)
      drawings.items.push_back(Plain(kMenuSetupDrawings, "Setup...", true, true));
    e.push_back(std::move(drawings));
  }

  ChartMenuEntry grid = Command(12241, "Show/Hide Gridline", true);
  grid.checkable = false;
  e.push_back(std::move(grid));
  // A feature whose bit is clear has no entry at all, rather than a disabled one.
  if (in.features & kFeaturePatterns) e.push_back(Command(12237, "Candlestick Patterns"));
  if (in.features & kFeatureNews) e.push_back(Command(12240, "News"));
  if (in.features & kFeatureTransactions) e.push_back(Command(12279, "Transactions"));
  e.push_back(Command(12245, "Show/Hide Statistic Info"));

  ChartMenuEntry themes = SubMenu(12226, "Theme");
  themes.manual = true;
  AddList(themes, in.themes);
  e.push_back(std::move(themes));

  // A sub-menu always has a caption: the kind of list before it has a name.
  ChartMenuEntry layouts = SubMenu(ChartFrameModel::kLayoutPopup,
                                   in.templateCaption.empty() ? "Template" : in.templateCaption);
  layouts.items.push_back(Plain(12120, "Save as...", in.layoutSaveAs));
  AddSaved(layouts, in.layouts, in.templateName);
  e.push_back(std::move(layouts));

  if (in.features & kFeatureDrawings) {
    ChartMenuEntry studies = SubMenu(ChartFrameModel::kStudiesPopup,
                                     in.studiesCaption.empty() ? "Studies" : in.studiesCaption);
    // The caption is the negative of the flag, so the mark shows while the drawings are hidden.
    studies.items.push_back(Manual(kMenuHideStudies, "Hide Studies", !in.drawingsShown));
    // Opens a group, which sets Hide Studies apart from the entries that deal with saved studies.
    studies.items.push_back(Plain(12121, "Save as...", in.studiesSaveAs, true));
    AddSaved(studies, in.studies, in.studiesName);
    e.push_back(std::move(studies));
  }

  // Opens the last group, which is present whatever the inputs are.
  e.push_back(Command(12176, "Hide Indicator Name(s)", true));
  e.push_back(Command(12175, "Hide Indicator Value(s)"));
  e.push_back(Command(12247, "Truncate Indicator Name/Value(s)"));
  return menu;
}
