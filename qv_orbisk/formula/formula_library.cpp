/*
 * Reads a catalogue of script formulas from XML and turns call texts into formula objects. Load
 * fetches the text and ReadNamespaces fills namespaces_, the grouped view, and definitions_, the
 * lookup by name. Create parses a call, gets a copy of the compiled formula from CompileDefinition
 * and sets the arguments as parameters. mutex_ guards this shared state, the cache compiled_ and
 * the two callbacks, which are copied under it and called after its release.
 */
#include "qv_orbisk/formula/formula_library.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <utility>

#include <boost/algorithm/string/trim.hpp>

#include "qv_orbisk/common/ara_crypt.h"
#include "qv_orbisk/common/base64_coding.h"
#include "qv_orbisk/common/xml_document.h"
#include "qv_orbisk/formula/formula_call.h"
#include "qv_orbisk/formula/script_compiler.h"
#include "qv_orbisk/formula/script_formula.h"

namespace {

// The number at the start of a text, leading blanks skipped, reading stopped
// at the first character that does not fit; 0 when there is none.
template <typename Number>
Number leading_number(std::string_view text) {
  std::size_t at = text.find_first_not_of(" \t\r\n\v\f");
  if (at == std::string_view::npos) return Number{};
  // from_chars takes no "+", so it is skipped. Before a minus it stays, or "+-5" would be read as
  // -5; as it is, that text gives 0.
  if (text[at] == '+' && at + 1 < text.size() && text[at + 1] != '-') ++at;
  Number value{};
  const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
  // A number out of range also gives 0; trailing characters do not matter, so "12abc" is 12 and
  // "3.7" read as int is 3.
  return error == std::errc() ? value : Number{};
}

std::string trimmed(std::string text) {
  boost::algorithm::trim(text);
  return text;
}

// Code stored hidden: Base64 of the scrambled text. This keeps the code from
// a glance at the file; it protects nothing, as the key ships with the
// program. The key is the program's scrambler setting, which old files need.
std::string reveal_code(const std::string& stored) {
  CBase64Coding::Bytes bytes;
  CBase64Coding().DecodeText(stored, bytes);
  std::string code(bytes.begin(), bytes.end());
  ARACrypt().Transform(program_scrambler_key(), code);
  return trimmed(std::move(code));
}

// Fills a parameter from its element; false for an unknown ParamType.
bool read_parameter(const XmlDocument& document, FormulaParam& param) {
  const auto pos = document.current();
  const std::string type = document.get_attribute(pos, "ParamType");
  const std::string defaultValue = document.get_attribute(pos, "DefaultValue");
  const std::string minValue = document.get_attribute(pos, "MinValue");
  const std::string maxValue = document.get_attribute(pos, "MaxValue");
  param = FormulaParam(document.get_attribute(pos, "Name"), FormulaParam::kText);
  param.description = document.get_attribute(pos, "Description");
  if (type == "double") {
    param.type = FormulaParam::kDouble;
    param.defaultValue = leading_number<double>(defaultValue);
    param.minimum = leading_number<double>(minValue);
    param.maximum = leading_number<double>(maxValue);
  } else if (type == "integer") {
    param.type = FormulaParam::kInteger;
    param.defaultValue = leading_number<int>(defaultValue);
    param.minimum = leading_number<int>(minValue);
    param.maximum = leading_number<int>(maxValue);
  } else if (type == "string" || type == "symbol" || type == "indicator" || type == "enum") {
    param.defaultValue = defaultValue;
    param.minimum = minValue;
    param.maximum = maxValue;
    if (type == "enum") {
      const std::string options = document.get_attribute(pos, "Options");
      std::size_t start = 0;
      // At least one option results: "a,b" gives a and b, and a trailing comma adds an empty one.
      // For the last piece the count is far too large, and substr cuts it at the end.
      for (;;) {
        const std::size_t comma = options.find(',', start);
        param.options.push_back(options.substr(start, comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
    }
  } else {
    return false;
  }
  param.step = 0;
  return true;
}

}  // namespace

FormulaLibrary& FormulaLibrary::instance() {
  // A function-local static: created once, thread-safe, never destroyed.
  static FormulaLibrary* const library = new FormulaLibrary();
  return *library;
}

void FormulaLibrary::SetWarningSink(WarningSink sink) {
  const std::lock_guard lock(mutex_);
  warningSink_ = std::move(sink);
}

void FormulaLibrary::SetCatalogueReader(CatalogueReader reader) {
  const std::lock_guard lock(mutex_);
  catalogueReader_ = std::move(reader);
}

void FormulaLibrary::Warn(const std::string& text) const {
  WarningSink sink;
  {
    const std::lock_guard lock(mutex_);
    sink = warningSink_;
  }
  if (sink) sink(text);
}

bool FormulaLibrary::Load() {
  CatalogueReader reader;
  {
    const std::lock_guard lock(mutex_);
    reader = catalogueReader_;
  }
  return ReadNamespaces(reader ? reader() : std::string());
}

// Failure is reported only through Warn; the result is true on each path. Namespaces are stored
// one by one, so those read before an exception stay in the library.
bool FormulaLibrary::ReadNamespaces(std::string_view text) {
  std::string failure;
  try {
    XmlDocument document;
    document.set_document(text);
    if (!document.find_element("Namespaces")) return true;
    document.enter_element();
    while (document.find_element("Namespace")) {
      FormulaNamespace space;
      space.name = document.get_attribute(document.current(), "Name");
      space.groupType =
          leading_number<int>(document.get_attribute(document.current(), "GroupType"));
      document.enter_element();
      std::vector<FormulaDefinition> read;
      while (document.find_element("Program")) {
        FormulaDefinition definition;
        if (ReadDefinition(document, space.groupType, definition)) {
          space.definitions.push_back(std::move(definition));
        }
      }
      document.leave_element();
      // Taken only now, after the parsing, and held until the end of this pass, so other threads
      // see the namespace and its definitions appear together.
      const std::lock_guard lock(mutex_);
      for (const FormulaDefinition& definition : space.definitions) {
        // Copied here because space is moved away below. A name used twice keeps the definition
        // read last, whatever namespace it is in.
        definitions_.insert_or_assign(definition.name, definition);
      }
      const auto same =
          std::find_if(namespaces_.begin(), namespaces_.end(),
                       [&](const FormulaNamespace& n) { return n.name == space.name; });
      if (same != namespaces_.end()) namespaces_.erase(same);
      namespaces_.push_back(std::move(space));
    }
  } catch (const std::exception& e) {
    failure = e.what();
  }
  if (!failure.empty()) Warn(failure);
  return true;
}

bool FormulaLibrary::ReadDefinition(XmlDocument& document, int groupType,
                                    FormulaDefinition& definition) {
  const auto program = document.current();
  FormulaDefinition read;
  read.name = document.get_attribute(program, "Name");
  read.isMainView = document.get_attribute(program, "IsMainView") == "true";
  document.enter_element();
  if (document.find_element("FullName")) read.fullName = document.get_text(document.current());
  if (document.find_element("Description")) {
    read.description = document.get_text(document.current());
  }
  bool plain = true;
  if (document.find_element("Code")) {
    read.code = trimmed(document.get_text(document.current()));
    const std::string enabled = document.get_attribute(document.current(), "IsEnabled");
    // An empty value counts like "true": the code is plain. Any other value means that the stored
    // code must be revealed first, and such a formula is not marked enabled.
    if (!enabled.empty() && enabled != "true") {
      read.code = reveal_code(read.code);
      plain = false;
    }
  }
  bool rejected = false;
  if (document.find_element("Params")) {
    document.enter_element();
    while (document.find_element("FormulaParam")) {
      FormulaParam param;
      if (read_parameter(document, param)) {
        read.params.push_back(std::move(param));
      } else {
        // Remembered rather than returned at once: the two leave_element calls must still run, or
        // the caller would go on searching inside this program.
        rejected = true;
      }
    }
    document.leave_element();
  }
  document.leave_element();
  if (rejected) return false;
  // Group 4 is not enabled even with plain code, and groups 0, 4, 5 and 6 count as not customized.
  read.isEnabled = plain && groupType != 4;
  read.isCustomized = groupType != 0 && groupType != 4 && groupType != 5 && groupType != 6;
  definition = std::move(read);
  return true;
}

std::vector<FormulaNamespace> FormulaLibrary::GetNamespaces() const {
  const std::lock_guard lock(mutex_);
  return namespaces_;
}

void FormulaLibrary::ClearNamespaces() {
  const std::lock_guard lock(mutex_);
  // definitions_ and compiled_ stay, so HasFormula finds nothing afterwards while Create still
  // works for the known names.
  namespaces_.clear();
}

void FormulaLibrary::ReplaceContents(FormulaLibrary& staged) {
  // Without this, the same mutex would be locked twice. scoped_lock takes two different ones
  // without deadlock, even if another thread replaces in the opposite direction.
  if (&staged == this) return;
  std::scoped_lock both(mutex_, staged.mutex_);
  namespaces_ = std::move(staged.namespaces_);
  definitions_ = std::move(staged.definitions_);
  staged.namespaces_.clear();
  staged.definitions_.clear();
  staged.compiled_.clear();
  // Compiled formulas belong to the old definitions; kept, they would be found by name before the
  // new ones.
  compiled_.clear();
}

FormulaLibrary::CatalogueReader FormulaLibrary::GetCatalogueReader() const {
  const std::lock_guard lock(mutex_);
  return catalogueReader_;
}

// Searches namespaces_, because definitions_ holds only one definition per name, while the same
// name may occur in several groups.
bool FormulaLibrary::HasFormula(const std::string& name, int groupType) const {
  const std::lock_guard lock(mutex_);
  for (const FormulaNamespace& space : namespaces_) {
    if (space.groupType != groupType) continue;
    for (const FormulaDefinition& definition : space.definitions) {
      if (definition.name == name) return true;
    }
  }
  return false;
}

std::shared_ptr<ScriptFormula> FormulaLibrary::CompileDefinition(const std::string& name) {
  // Compiling under the lock keeps one compilation per name even when two
  // threads ask at once; the compiler calls nothing back.
  const std::lock_guard lock(mutex_);
  // Looked up before definitions_, so a definition read again takes effect only once
  // RemoveCompiled or ReplaceContents has dropped the cached form.
  if (const auto cached = compiled_.find(name); cached != compiled_.end()) {
    return std::make_shared<ScriptFormula>(*cached->second);
  }
  const auto found = definitions_.find(name);
  if (found == definitions_.end()) return nullptr;
  const FormulaDefinition& definition = found->second;
  std::shared_ptr<const ScriptFormula> compiled = compile_definition(
      definition.name, definition.fullName, definition.description, definition.code,
      definition.params, definition.isMainView, definition.isEnabled, definition.isCustomized);
  compiled_.insert_or_assign(name, compiled);
  // The cached formula itself is never handed out.
  return std::make_shared<ScriptFormula>(*compiled);
}

void FormulaLibrary::RemoveCompiled(const std::string& name) {
  const std::lock_guard lock(mutex_);
  compiled_.erase(name);
}

// Text that is no call gives null, whereas an unknown name or a refused argument throws. "MA(13)"
// is first rewritten to "MA(Close,13)", so the first declared parameter gets the text Close and
// the second 13.
std::shared_ptr<ScriptFormula> FormulaLibrary::Create(std::string_view callText) {
  const std::optional<FormulaCall> call = parse_formula_call(rewrite_legacy_call(callText));
  if (!call) return nullptr;
  std::shared_ptr<ScriptFormula> formula = CompileDefinition(call->name);
  if (!formula) throw FormulaCallError("Cannot find function " + call->name);
  const FormulaParams declared = formula->GetParameters();
  // The shorter list ends the loop: parameters without an argument are left as they are, and
  // surplus arguments are ignored.
  for (std::size_t i = 0; i < declared.size() && i < call->arguments.size(); ++i) {
    if (!formula->SetParameter({declared[i].name, call->arguments[i]})) {
      throw FormulaCallError("Error for set parameter " + declared[i].name);
    }
  }
  return formula;
}

std::shared_ptr<ScriptFormula> FormulaLibrary::CreateFormula(std::string_view callText) {
  std::string failure;
  try {
    return Create(callText);
  } catch (const std::exception& e) {
    failure = e.what();
  }
  // Only exceptions are reported; null for unreadable text was returned above without a warning.
  Warn(failure);
  return nullptr;
}

std::shared_ptr<ScriptFormula> FormulaLibrary::CreateFormulaOrThrow(std::string_view callText) {
  std::shared_ptr<ScriptFormula> formula = Create(callText);
  // Turns the silent null into an error; exceptions from Create pass through unchanged.
  if (!formula) {
    throw FormulaCallError("Cannot read the indicator call \"" + std::string(callText) + "\"");
  }
  return formula;
}
