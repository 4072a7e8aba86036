// Writing one indicator definition as a script file (".fml"): the checks of
// the export dialog's entries, the file-name rule and the question before an
// existing file is replaced. The dialog shows what this reports.
#pragma once

#include <functional>
#include <string>

struct FormulaDefinition;

// What an export came to, with the message box the dialog shows for it
// (none for kWritten and kDeclined).
struct ScriptExportResult {
  enum Outcome { kWritten, kEmptyEntry, kNoSuchFolder, kDeclined, kSaveFailed };
  Outcome outcome = kWritten;
  std::string fileName;  // the entered name with ".fml" added where needed
  std::string path;      // the target file; empty before the entries passed their checks
  std::string caption;
  std::string message;
};

// Asked when something of the target's name exists (a file or a folder),
// with the question text; true replaces it.
using ConfirmReplace = std::function<bool(const std::string& question)>;

// The file name an export writes: ".fml" appended unless the name contains
// ".fml" anywhere (letter case counts).
std::string fml_file_name(std::string fileName);

// Writes `definition` into `location`/`fileName` as one "Program" element
// with its code hidden (an exported file does not show the code). Empty
// entries, a location that is no folder, a declined replacement and a file
// that could not be written each give their outcome; nothing is written for
// the first three.
ScriptExportResult export_script_file(const FormulaDefinition& definition,
                                      const std::string& fileName, const std::string& location,
                                      const ConfirmReplace& confirmReplace);
