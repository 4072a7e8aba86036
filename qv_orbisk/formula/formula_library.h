// The catalogue of named indicator definitions that charts, scanners and
// scripts make formulas from, by call texts such as "MA(13)".
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "qv_orbisk/formula/formula_error.h"
#include "qv_orbisk/formula/formula_param.h"

class ScriptFormula;
class XmlDocument;

// One "Program" element of an indicator document.
struct FormulaDefinition {
  std::string name;
  std::string fullName;
  std::string description;
  std::string code;
  FormulaParams params;
  bool isMainView = false;
  // Code held in plain text, outside a namespace of group type 4.
  bool isEnabled = true;
  // Group type none of 0, 4, 5 and 6.
  bool isCustomized = false;
};

struct FormulaNamespace {
  std::string name;
  std::vector<FormulaDefinition> definitions;  // document order, duplicates kept
  int groupType = 0;
};

// A call text that names no definition, or whose arguments the formula
// refuses, or whose definition does not compile.
class FormulaCallError : public FormulaError {
 public:
  using FormulaError::FormulaError;
};

// Indicator documents: a "Namespaces" root with "Namespace" children (Name,
// GroupType) holding "Program" elements (FullName, Description, Code, Params).
// Definitions are kept by name (a later one overwrites, none is removed);
// each name is compiled once and every caller gets its own clone, so what
// one caller sets never reaches another. Safe to use from several threads
// (charts on the UI thread, scripts on scanner workers): one lock guards
// the tables, and no callback runs under it.
class FormulaLibrary {
 public:
  // Shows a warning text to the user (the UI sets a "Warning" message box).
  using WarningSink = std::function<void(const std::string&)>;
  // Gives the built-in catalogue's text; empty when it is missing.
  using CatalogueReader = std::function<std::string()>;

  FormulaLibrary() = default;
  FormulaLibrary(const FormulaLibrary&) = delete;
  FormulaLibrary& operator=(const FormulaLibrary&) = delete;

  // The process-wide library, created empty on first use.
  static FormulaLibrary& instance();

  void SetWarningSink(WarningSink sink);
  void SetCatalogueReader(CatalogueReader reader);

  // Reads the built-in catalogue. Always true.
  bool Load();
  // Reads a document into the library: each namespace replaces the one of
  // its name and moves to the end. A text without a "Namespaces" root reads
  // nothing. Always true.
  bool ReadNamespaces(std::string_view text);
  // Reads the "Program" element that is the document's current element;
  // false, and `definition` untouched, when a parameter has an unknown
  // ParamType. The document is back on the "Program" element afterwards.
  static bool ReadDefinition(XmlDocument& document, int groupType, FormulaDefinition& definition);

  std::vector<FormulaNamespace> GetNamespaces() const;
  // Empties the namespace list; definitions and compiled formulas stay.
  void ClearNamespaces();
  // Takes the namespaces and definitions of `staged` in place of its own, in
  // one step under the lock, and drops the compiled formulas: a reader on
  // another thread sees the old tables or the new ones, never a part of
  // either. `staged` is left empty.
  void ReplaceContents(FormulaLibrary& staged);
  CatalogueReader GetCatalogueReader() const;
  bool HasFormula(const std::string& name, int groupType) const;

  // A clone of the compiled definition; empty for an unknown name. Compile
  // errors (ScriptCompileError) reach the caller and nothing is cached.
  std::shared_ptr<ScriptFormula> CompileDefinition(const std::string& name);
  // A formula for a call text with its arguments set; empty on any failure.
  // A text that is no complete call fails silently; every other failure
  // goes to the warning sink.
  std::shared_ptr<ScriptFormula> CreateFormula(std::string_view callText);
  // The same for callers that report failures themselves (a script calling
  // another indicator): every failure raises FormulaCallError (or the
  // compile error), with the text the warning would show.
  std::shared_ptr<ScriptFormula> CreateFormulaOrThrow(std::string_view callText);
  // Drops the compiled formula of a name, so the next request compiles the
  // definition as it is now.
  void RemoveCompiled(const std::string& name);

 private:
  // Empty result with no error: the text is no complete call.
  std::shared_ptr<ScriptFormula> Create(std::string_view callText);
  void Warn(const std::string& text) const;

  mutable std::mutex mutex_;
  std::map<std::string, FormulaDefinition, std::less<>> definitions_;
  std::map<std::string, std::shared_ptr<const ScriptFormula>, std::less<>> compiled_;
  std::vector<FormulaNamespace> namespaces_;
  WarningSink warningSink_;
  CatalogueReader catalogueReader_;
};
