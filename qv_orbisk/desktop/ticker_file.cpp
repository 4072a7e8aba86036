/*
 * Turns the settings text into plain structures and back. Parsing finds the root once and then
 * works by element positions, with one reader per section; a refused setting or list index adds a
 * line to the `ignored` list they share. Building the text works from the document's current place
 * instead, so an element that was entered must be left before its next sibling is added. Saving
 * passes the whole-document check along to the save routine.
 */
#include "qv_orbisk/desktop/ticker_file.h"

#include <algorithm>
#include <cctype>
#include <climits>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include "kit/file_replace.h"
#include "qv_orbisk/common/xml_document.h"
#include "qv_orbisk/session/user_options.h"

namespace qv2 {
namespace {

using Pos = XmlDocument::Pos;

// A number as the file's readers always took one: leading blanks skipped,
// an optional sign, the digits up to the first other character; 0 when
// there is none. Held within int so that a long run of digits cannot
// overflow.
int ReadNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  // A sign with no digits behind it still gives 0, and "-12px" gives -12.
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    // The cap is one above INT_MAX so that "-2147483648" still reads exactly, and a capped value
    // times ten plus a digit stays far inside long long. "99999999999" stops at 2147483648 and the
    // final clamp makes it 2147483647.
    value = std::min<long long>(value * 10 + (text[i] - '0'), static_cast<long long>(INT_MAX) + 1);
  }
  if (negative) value = -value;
  return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// The first child element of `parent` named `name` (0: none).
Pos Child(const XmlDocument& doc, Pos parent, std::string_view name, Pos after = 0) {
  // With `after` the walk starts at that element's next sibling and `parent` is not consulted, so
  // passing the last hit back in steps through the children of the same name.
  const ElementRecord* from = doc.element(after ? after : parent);
  if (!from) return 0;
  for (Pos e = after ? from->next : from->first_child; e; e = doc.element(e)->next) {
    if (doc.get_tag_name(e) == name) return e;
  }
  return 0;
}

// Empty only when the element is missing. One that is there without digits counts as 0, so such a
// "DefAutohide" reads as off instead of keeping its default.
std::optional<int> ChildNumber(const XmlDocument& doc, Pos parent, std::string_view name) {
  const Pos e = Child(doc, parent, name);
  if (!e) return std::nullopt;
  return ReadNumber(doc.get_text(e));
}

// A value kept only when it is one of those the bar offers.
std::optional<int> OneOf(std::optional<int> value, std::initializer_list<int> allowed,
                         const char* name, std::vector<std::string>& ignored) {
  // A missing element is normal and gets no line; only a value that was there and refused does.
  if (!value) return std::nullopt;
  if (std::find(allowed.begin(), allowed.end(), *value) != allowed.end()) return value;
  ignored.push_back(std::string("\"") + name + "\" " + std::to_string(*value) +
                    " is none the bar offers; its default stays");
  return std::nullopt;
}

AppbarSection ReadAppbar(const XmlDocument& doc, Pos appbar, std::vector<std::string>& ignored) {
  AppbarSection section;
  if (const Pos pos = Child(doc, appbar, "FloatPos")) {
    // No window is wider or higher than this, nor negative.
    constexpr int kMaxExtent = 1 << 16;
    // Numbers out of range are pulled to the limit, not dropped: an "L" of -70000 becomes -65536.
    // Left and top may be negative, width and height may not.
    section.left = std::clamp(ReadNumber(doc.get_attribute(pos, "L")), -kMaxExtent, kMaxExtent);
    section.top = std::clamp(ReadNumber(doc.get_attribute(pos, "T")), -kMaxExtent, kMaxExtent);
    section.width = std::clamp(ReadNumber(doc.get_attribute(pos, "W")), 0, kMaxExtent);
    section.height = std::clamp(ReadNumber(doc.get_attribute(pos, "H")), 0, kMaxExtent);
  }
  // Left and right are edges in the enum but are refused here: a "DefPos" of 0 leaves the edge
  // empty and adds a line to `ignored`.
  section.edge = OneOf(ChildNumber(doc, appbar, "DefPos"), {kEdgeTop, kEdgeBottom, kEdgeFloating},
                       "DefPos", ignored);
  if (auto value = ChildNumber(doc, appbar, "DefAutohide")) section.autohide = *value != 0;
  if (auto value = ChildNumber(doc, appbar, "DefAlwaysOnTop")) section.always_on_top = *value != 0;
  return section;
}

// The "Unit"s of one "Container", appended to `units`.
void ReadContainer(const XmlDocument& doc, Pos container, std::vector<DisplayUnitSpec>& units) {
  for (Pos unit = Child(doc, container, "Unit"); unit; unit = Child(doc, container, "Unit", unit)) {
    DisplayUnitSpec spec;
    spec.kind = kUnitInstrument;
    spec.code = doc.get_attribute(unit, "Code");
    if (spec.code.empty()) continue;
    const std::string mode = doc.get_attribute(unit, "DispMode");
    spec.mode = mode.empty() ? kDisplayPrice : ReadNumber(mode);
    // Relies on the modes being consecutive, from Price to Chart. A mode of 9 falls back to Price
    // and the unit is kept.
    if (spec.mode < kDisplayPrice || spec.mode > kDisplayChart) spec.mode = kDisplayPrice;
    units.push_back(std::move(spec));
  }
}

TickerSection ReadTicker(const XmlDocument& doc, Pos ticker, std::vector<std::string>& ignored) {
  TickerSection section;
  if (const Pos setting = Child(doc, ticker, "Setting")) {
    section.has_setting = true;
    section.speed =
        OneOf(ChildNumber(doc, setting, "DefSpeed"),
              {DisplayTape::kSlow, DisplayTape::kMedium, DisplayTape::kFast}, "DefSpeed", ignored);
    section.direction = OneOf(ChildNumber(doc, setting, "DefDirection"),
                              {kScrollToRight, kScrollToLeft}, "DefDirection", ignored);
    section.size = OneOf(ChildNumber(doc, setting, "DefSize"), {0, 1, 2, 3}, "DefSize", ignored);
    const int last = ChildNumber(doc, setting, "LastViewed").value_or(0);
    // Only the limit is checked, not whether the file holds such a list: 1500 is accepted even
    // with two lists read, 2000 is not.
    if (last >= 0 && last < kTickerListLimit) {
      section.last_viewed = last;
    } else {
      ignored.push_back("\"LastViewed\" " + std::to_string(last) + " is no list; list 0 shows");
    }
  }
  for (Pos list = Child(doc, ticker, "TickerList"); list;
       list = Child(doc, ticker, "TickerList", list)) {
    const int index = ReadNumber(doc.get_attribute(list, "Index"));
    // Must come before the resize, so that an index in the file cannot grow the table beyond
    // kTickerListLimit entries.
    if (index < 0 || index >= kTickerListLimit) {
      ignored.push_back("\"TickerList\" of \"Index\" " + std::to_string(index) + " left out");
      continue;
    }
    // Index 5 met first makes six entries, 0 to 4 empty. The reference below is taken after the
    // resize, which may move the entries.
    if (section.lists.size() <= static_cast<std::size_t>(index)) section.lists.resize(index + 1);
    TickerList& into = section.lists[index];
    // The two containers are told apart only by their order, pinned first and scrolling second. A
    // second "TickerList" with the same index appends to the same entry.
    const Pos pinned = Child(doc, list, "Container");
    if (!pinned) continue;
    ReadContainer(doc, pinned, into.pinned);
    if (const Pos scrolling = Child(doc, list, "Container", pinned))
      ReadContainer(doc, scrolling, into.scrolling);
  }
  return section;
}

void AddNumber(XmlDocument& doc, std::string_view name, int value) { doc.add_element(name, value); }

void AddContainer(XmlDocument& doc, const std::vector<DisplayUnitSpec>& units) {
  // Written even without units: if an empty pinned container were left out, the scrolling units
  // would be read back as pinned.
  doc.add_element("Container");
  doc.enter_element();
  for (const DisplayUnitSpec& unit : units) {
    doc.add_element("Unit");
    doc.set_attribute(doc.current(), "Code", unit.code);
    doc.set_attribute(doc.current(), "DispMode", unit.mode);
  }
  doc.leave_element();
}

}  // namespace

TickerFile ParseTickerFile(std::string_view text) {
  TickerFile file;
  XmlDocument doc;
  if (!doc.set_document(text)) {
    file.ignored.push_back("not a well-formed document: " +
                           XmlDocument::describe_result(doc.result()));
    return file;
  }
  doc.reset_position();
  if (!doc.find_element()) return file;
  const Pos root = doc.current();
  if (const Pos appbar = Child(doc, root, "Appbar"))
    file.appbar = ReadAppbar(doc, appbar, file.ignored);
  if (const Pos ticker = Child(doc, root, "Ticker"))
    file.ticker = ReadTicker(doc, ticker, file.ignored);
  return file;
}

std::string TickerFileText(const AppbarState& appbar, const TickerSetting& setting,
                           const std::vector<TickerList>& lists) {
  XmlDocument doc;
  doc.add_element("Root");
  doc.enter_element();
  doc.add_element("Appbar");
  doc.enter_element();
  doc.add_element("FloatPos");
  doc.set_attribute(doc.current(), "L", appbar.left);
  doc.set_attribute(doc.current(), "T", appbar.top);
  doc.set_attribute(doc.current(), "W", appbar.width);
  doc.set_attribute(doc.current(), "H", appbar.height);
  AddNumber(doc, "DefPos", appbar.edge);
  AddNumber(doc, "DefAutohide", appbar.autohide ? 1 : 0);
  AddNumber(doc, "DefAlwaysOnTop", appbar.always_on_top ? 1 : 0);
  doc.leave_element();
  doc.add_element("Ticker");
  doc.enter_element();
  doc.add_element("Setting");
  doc.enter_element();
  AddNumber(doc, "DefSpeed", setting.speed);
  AddNumber(doc, "DefDirection", setting.direction);
  AddNumber(doc, "DefSize", setting.size);
  AddNumber(doc, "LastViewed", setting.last_viewed);
  doc.leave_element();
  for (std::size_t i = 0; i < lists.size(); ++i) {
    doc.add_element("TickerList");
    // Set while the list is still the current element; once it is entered, what is added becomes
    // its child.
    doc.set_attribute(doc.current(), "Index", static_cast<int>(i));
    doc.enter_element();
    AddContainer(doc, lists[i].pinned);
    AddContainer(doc, lists[i].scrolling);
    doc.leave_element();
  }
  doc.leave_element();
  doc.leave_element();
  return doc.text();
}

std::string TickerFileProblem(std::string_view text) { return whole_document_problem(text, "Root"); }

std::string WriteTickerFile(const std::string& path, std::string_view text) {
  // An empty path is what get_ticker_settings_path gives without a folder; it ends here with a
  // message, before the save routine is called.
  if (path.empty()) return "there is no folder for the settings files";
  return kit::SaveKeptFile(path, text, kTickerFileMode, TickerFileProblem);
}

void LogTickerFileProblem(const std::string& line) {
  static log4cplus::Logger logger = log4cplus::Logger::getInstance("qv.desktop.ticker");
  LOG4CPLUS_WARN(logger, line);
}

std::string get_ticker_settings_path() {
  const std::string folder = get_layout_folder();
  // The name is joined on directly, so the folder has to end in its separator. An empty folder
  // stays empty, since the bare name would mean a file in the working directory.
  return folder.empty() ? std::string() : folder + kTickerFileName;
}

}  // namespace qv2
