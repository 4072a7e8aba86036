/*
 * Turns the service's JSON replies into screener records and writes template criteria back as
 * JSON. Parse and the static readers first pass the text through ParseText, then check the type of
 * each part before reading it, so a broken reply ends as an empty result instead of an exception.
 * The ordered JSON type matters throughout: group slots, attribute names and the encoded members
 * depend on the order of members. Recursive readers carry a depth, which bounds the stack a nested
 * reply can use.
 */
#include "qv_orbisk/scanner/screener_json.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

using Json = nlohmann::ordered_json;

// The discarded value is neither object nor array, so the type check that follows in each caller
// turns it away.
Json ParseText(const std::string& text) {
  // No exceptions: a broken reply gives the discarded value.
  return Json::parse(text, nullptr, false);
}

// The text of a scalar: strings as they are, integers in decimal, reals with
// three decimals, everything else empty.
std::string ValueText(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number_integer()) return value.dump();  // signed and unsigned
  if (value.is_number_float()) {
    char buffer[64];
    // 1.5 becomes "1.500"; an id of 42.0 becomes "42.000", from which LeadingNumber still reads
    // 42.
    std::snprintf(buffer, sizeof buffer, "%.3f", value.get<double>());
    return buffer;
  }
  return {};
}

// Adds to what the list holds and drops items that are not strings: ["sgx",3] adds just "sgx".
void AppendStrings(const Json& array, std::vector<std::string>& out) {
  if (!array.is_array()) return;
  for (const auto& item : array)
    if (item.is_string()) out.push_back(item.get<std::string>());
}

// The name field is left empty here; Parse sets it for some groups. A group at depth 64 is still
// read, but without its content, which ends the recursion.
ScreenerGroup ReadGroup(const Json& object, int depth) {
  ScreenerGroup group;
  for (const auto& [name, value] : object.items()) {
    if (name == "key" && value.is_string()) {
      group.key = value.get<std::string>();
    } else if (name == "title" && value.is_string()) {
      group.title = value.get<std::string>();
    } else if (name == "criteria") {
      AppendStrings(value, group.criteria);
    } else if (name == "content" && value.is_array() && depth < 64) {
      for (const auto& sub : value)
        if (sub.is_object()) group.content.push_back(ReadGroup(sub, depth + 1));
    }
  }
  return group;
}

// The decimal number at the start of the text (0 when there is none).
std::int32_t LeadingNumber(const std::string& text) {
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  // Ids beyond 32 bits stop at the limits instead of wrapping: "99999999999" gives 2147483647.
  return static_cast<std::int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

// Several members share a field: "operator" and "MA1" fill op, "val" and "GTEQ" fill value. If
// both of a pair are present, the later one in the object wins. False means there was no key, and
// the caller drops the criterion.
bool ReadCriterion(const Json& object, TemplateCriterion& out) {
  for (const auto& [name, value] : object.items()) {
    if (name == "Param") {
      // An item that is no scalar becomes an empty text rather than being left out, so the other
      // parameters keep their positions.
      if (value.is_array())
        for (const auto& item : value) out.params.push_back(ValueText(item));
      continue;
    }
    // Skipped before the text is taken, so a null "year" leaves the field as it was.
    if (value.is_boolean() || value.is_null()) continue;
    const std::string text = ValueText(value);
    if (name == "key")
      out.key = text;
    else if (name == "operator" || name == "MA1")
      out.op = text;
    else if (name == "MA2")
      out.ma2 = text;
    else if (name == "val" || name == "GTEQ")
      out.value = text;
    else if (name == "LTEQ")
      out.value2 = text;
    else if (name == "W")
      out.w = text;
    else if (name == "X")
      out.x = text;
    else if (name == "Y")
      out.y = text;
    else if (name == "Z")
      out.z = text;
    else if (name == "year")
      out.year = text;
  }
  return !out.key.empty();
}

ScreenTemplate ReadTemplate(const Json& object) {
  ScreenTemplate result;
  for (const auto& [name, value] : object.items()) {
    // Both members give the name, and the later one wins: title "A" followed by name "B" gives
    // "B".
    if (name == "title" || name == "name") {
      result.name = ValueText(value);
    } else if (name == "id") {
      if (!value.is_boolean() && !value.is_null()) result.id = LeadingNumber(ValueText(value));
    } else if (name == "criteria" && value.is_array()) {
      for (const auto& groupJson : value) {
        if (!groupJson.is_array()) continue;
        CriteriaGroup group;
        // Starts afresh for each group and holds until another marker changes it;
        // {"disabled":false} switches it off again.
        bool disabled = false;
        for (const auto& item : groupJson) {
          if (!item.is_object()) continue;
          // Only an object with this single member is a marker. One that also has a key is read as
          // a criterion, and its own "disabled" is ignored. The contains test must come first,
          // because a const object may not be indexed by a missing name.
          if (item.size() == 1 && item.contains("disabled")) {
            if (item["disabled"].is_boolean()) disabled = item["disabled"].get<bool>();
            continue;
          }
          TemplateCriterion criterion;
          if (!ReadCriterion(item, criterion)) continue;
          criterion.disabled = disabled;
          group.push_back(std::move(criterion));
        }
        // Groups left without criteria are dropped, so an index into groups can differ from the
        // position in the reply.
        if (!group.empty()) result.groups.push_back(std::move(group));
      }
    }
  }
  return result;
}

// Fills row from the object and appends the rows found under "results", at whatever level, to the
// shared list. The object's own row is not appended here; that is left to the caller. A nested row
// therefore comes before the row that contains it.
void ReadResult(const Json& object, ScreenResultRow& row, std::vector<ScreenResultRow>& rows,
                int depth) {
  if (depth > 64) return;
  for (const auto& [name, value] : object.items()) {
    if (name == "results") {
      if (!value.is_array()) continue;
      for (const auto& item : value) {
        if (!item.is_object()) continue;
        ScreenResultRow child;
        ReadResult(item, child, rows, depth + 1);
        rows.push_back(std::move(child));
      }
    } else if (name == "counter") {
      if (value.is_string()) row.counter = value.get<std::string>();
    } else if (name == "value_f") {
      if (value.is_string()) row.value_f = value.get<std::string>();
    } else if (name == "attributes") {
      if (!value.is_object()) continue;
      // Read as a row of its own, so that its object members become attributes by the general
      // branch below. Only the values and names are taken over, and they replace those row had
      // gathered so far.
      ScreenResultRow attributes;
      ReadResult(value, attributes, rows, depth + 1);
      row.values = std::move(attributes.values);
      row.attribute_names = std::move(attributes.attribute_names);
    } else if (value.is_object()) {
      // The map sorts by name, so the order of arrival is kept in this list. The search avoids a
      // second entry when "attributes" already brought the same name.
      if (std::find(row.attribute_names.begin(), row.attribute_names.end(), name) ==
          row.attribute_names.end())
        row.attribute_names.push_back(name);
      ScreenResultRow attribute;
      ReadResult(value, attribute, rows, depth + 1);
      // Of the attribute's object only "value_f" counts: "N1":{"value_f":"V1"} gives values["N1"]
      // = "V1".
      row.values[name] = attribute.value_f;
    }
  }
}

// The members of one criterion, as the service expects them for its form.
Json EncodeCriterion(const TemplateCriterion& c) {
  Json o = Json::object();
  o["key"] = c.key;
  // The comparison is exact, including case: "gteq" matches no operator, and in form kinds 2 and 3
  // the criterion is then written with its key alone.
  const auto is = [&](std::initializer_list<const char*> ops) {
    return std::any_of(ops.begin(), ops.end(), [&](const char* op) { return c.op == op; });
  };
  if (c.operator_form) {
    switch (c.form_kind) {
      case 1:
        o["val"] = c.value;
        if (!c.op.empty()) o["operator"] = c.op;
        return o;
      case 2:
        if (is({"LTEQ", "GTEQ"})) {
          o["operator"] = c.op, o["val"] = c.value;
        } else if (is({"NO"})) {
          o["operator"] = c.op, o["year"] = c.year;
        } else if (is({"MA", "WMA", "EMA"})) {
          o["MA1"] = c.op, o["X"] = c.x;
        } else if (is({"BT"})) {
          o["operator"] = c.op, o["GTEQ"] = c.value, o["LTEQ"] = c.value2;
        }
        return o;
      case 3:
        if (is({"LTEQ", "GTEQ"})) {
          o["operator"] = c.op, o["val"] = c.value, o["year"] = c.year;
        } else if (is({"BT"})) {
          o["operator"] = c.op, o["GTEQ"] = c.value, o["LTEQ"] = c.value2;
        } else if (is({"LTEQ_SELECT", "GTEQ_SELECT"})) {
          // Here the bounds are crossed compared with BT: value goes to LTEQ and value2 to GTEQ.
          // ReadCriterion puts GTEQ into value, so reading this back exchanges the two fields.
          o["operator"] = c.op, o["LTEQ"] = c.value, o["GTEQ"] = c.value2;
        } else if (is({"MA", "WMA", "EMA"})) {
          o["MA1"] = c.op, o["X"] = c.x, o["Y"] = c.y;
        }
        return o;
      case 4:
        if (is({"BT"})) {
          o["operator"] = c.op, o["GTEQ"] = c.value, o["LTEQ"] = c.value2, o["year"] = c.year;
        } else {
          // Whatever is not BT is written as a pair of averages, even an empty op.
          o["MA1"] = c.op, o["X"] = c.x, o["MA2"] = c.ma2, o["Y"] = c.y;
        }
        return o;
      default:
        return o;
    }
  }
  // Parameters take precedence over the form kind; the remaining branches apply only without them.
  if (!c.params.empty()) {
    o["Param"] = c.params;
  } else if (c.form_kind == 2 && c.key == "taVolSpike") {
    // This key writes Y and Z where other criteria of kind 2 write X and Y, so its test has to
    // come before the general one.
    o["Y"] = c.y, o["Z"] = c.z;
  } else if (c.form_kind == 2) {
    o["X"] = c.x, o["Y"] = c.y;
  } else if (c.form_kind == 3) {
    o["X"] = c.x, o["Y"] = c.y, o["Z"] = c.z;
  } else if (c.form_kind == 4) {
    o["W"] = c.w, o["X"] = c.x, o["Y"] = c.y, o["Z"] = c.z;
  }
  return o;
}

}  // namespace

// Definitions and templates are appended to what earlier calls left, while a group slot is
// overwritten.
void ScreenerJsonParser::Parse(const std::string& text, int kind) {
  const Json top = ParseText(text);
  if (!top.is_object()) return;
  switch (kind) {
    case kGroups: {
      std::size_t position = 0;
      for (const auto& [name, value] : top.items()) {
        // Counted before the type check, so a member that is no object still uses up its position
        // and the later ones keep their slots.
        const std::size_t slot = position++;
        if (slot >= groups.size()) break;
        if (!value.is_object()) continue;
        groups[slot] = ReadGroup(value, 0);
        // The member's name goes to the first group inside the slot, not to the slot's own group.
        // front() needs content, hence the test for empty.
        if ((name == "fa" || name == "ta" || name == "price" || name == "consensus_estimates") &&
            !groups[slot].content.empty())
          groups[slot].content.front().name = name;
      }
      break;
    }
    case kConfig:
      for (const auto& [name, value] : top.items()) {
        if (!value.is_object()) continue;
        CriterionDefinition d;
        d.key = name;
        for (const auto& item : value.items()) {
          const std::string& member = item.key();
          const Json& v = item.value();
          // Writes only strings; a field with a member of another type stays empty.
          const auto text = [&v](std::string& field) {
            if (v.is_string()) field = v.get<std::string>();
          };
          if (member == "title")
            text(d.title);
          else if (member == "display_name")
            text(d.display_name);
          else if (member == "form_tmpl")
            text(d.form_tmpl);
          else if (member == "form_val")
            text(d.form_val);
          else if (member == "key_periods_value")
            text(d.key_periods_value);
          else if (member == "market_specific")
            AppendStrings(v, d.market_specific);
          else if (member == "validation")
            AppendStrings(v, d.validation);
        }
        definitions.push_back(std::move(d));
      }
      break;
    case kPredefined:
    case kPortfolioSeries: {
      auto& list = kind == kPredefined ? predefined_templates : portfolio_series_templates;
      // The member name serves only to skip unnamed entries; the template's own name comes from
      // inside the object.
      for (const auto& [name, value] : top.items())
        if (value.is_object() && !name.empty()) list.push_back(ReadTemplate(value));
      break;
    }
    default:
      break;
  }
}

// Expects an array at the top, unlike Parse. A broken reply and an empty array give the same empty
// list.
std::vector<ScreenTemplate> ScreenerJsonParser::ParseUserTemplates(const std::string& text) {
  std::vector<ScreenTemplate> result;
  const Json top = ParseText(text);
  if (!top.is_array()) return result;
  for (const auto& item : top)
    if (item.is_object()) result.push_back(ReadTemplate(item));
  return result;
}

std::vector<ScreenerCategory> ScreenerJsonParser::ParseCategories(const std::string& text) {
  std::vector<ScreenerCategory> result;
  const Json top = ParseText(text);
  if (!top.is_array()) return result;
  for (const auto& item : top) {
    if (!item.is_array()) continue;
    ScreenerCategory category;
    // The parts are told apart by type, not position: a string is the name, the last one winning,
    // and an array holds the entries.
    for (const auto& part : item) {
      if (part.is_string()) {
        category.name = part.get<std::string>();
      } else if (part.is_array()) {
        for (const auto& entry : part) {
          // The size is tested before the indexes are used. Further items are ignored:
          // ["Oil","O1","extra"] gives Oil/O1.
          if (!entry.is_array() || entry.size() < 2 || !entry[0].is_string() ||
              !entry[1].is_string())
            continue;
          category.entries.emplace_back(entry[0].get<std::string>(), entry[1].get<std::string>());
        }
      }
    }
    result.push_back(std::move(category));
  }
  return result;
}

std::vector<ScreenResultRow> ScreenerJsonParser::ParseResults(const std::string& text) {
  std::vector<ScreenResultRow> rows;
  const Json top = ParseText(text);
  if (!top.is_object()) return rows;
  // Takes the counter and attributes of the top object and is then discarded; only the rows below
  // it are returned.
  ScreenResultRow own;
  ReadResult(top, own, rows, 0);
  return rows;
}

std::string encode_template_criteria(const std::vector<CriteriaGroup>& groups) {
  // dump throws on text that is not valid UTF-8. The empty text returned then differs from "[]",
  // which stands for no groups.
  try {
    Json all = Json::array();
    for (const auto& group : groups) {
      Json element = Json::array();
      for (const auto& criterion : group) {
        if (criterion.disabled) element.push_back(Json{{"disabled", true}});
        element.push_back(EncodeCriterion(criterion));
      }
      all.push_back(std::move(element));
    }
    return all.dump();
  } catch (...) {
    return {};
  }
}
