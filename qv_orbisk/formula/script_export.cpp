/*
 * Turns one definition into a one-program XML file through a chain of checks, each of which can
 * end the call early. The result starts out as kWritten, so only a step that stops the export sets
 * another outcome. The disk is only read until save_file runs, so a return before that leaves an
 * existing target as it was.
 */
#include "qv_orbisk/formula/script_export.h"

#include <filesystem>
#include <system_error>

#include "qv_orbisk/common/xml_document.h"
#include "qv_orbisk/formula/custom_script_store.h"
#include "qv_orbisk/formula/formula_library.h"

std::string fml_file_name(std::string fileName) {
  if (fileName.find(".fml") == std::string::npos) fileName += ".fml";
  return fileName;
}

ScriptExportResult export_script_file(const FormulaDefinition& definition,
                                      const std::string& fileName, const std::string& location,
                                      const ConfirmReplace& confirmReplace) {
  ScriptExportResult result;
  result.fileName = fileName;
  if (fileName.empty() || location.empty()) {
    result.outcome = ScriptExportResult::kEmptyEntry;
    result.caption = "Invalid Input Data";
    result.message = "File name and file location cannot be empty.";
    return result;
  }
  std::error_code error;
  const std::filesystem::path folder(location);
  if (!std::filesystem::is_directory(folder, error)) {
    result.outcome = ScriptExportResult::kNoSuchFolder;
    result.caption = "Invalid File Location";
    result.message = "File location cannot be found.";
    return result;
  }
  result.fileName = fml_file_name(fileName);
  const std::filesystem::path target = folder / result.fileName;
  result.path = target.string();
  // Any kind of entry counts as existing, so a folder with the target's name raises the question
  // too.
  const std::filesystem::file_status status = std::filesystem::status(target, error);
  if (std::filesystem::exists(status)) {
    const std::string question = result.fileName + " already exists\nDo you want to replace it?";
    // An empty callback counts as a refusal; testing it first avoids the std::bad_function_call
    // that calling it would throw.
    if (!confirmReplace || !confirmReplace(question)) {
      result.outcome = ScriptExportResult::kDeclined;
      return result;
    }
  }

  ScriptDefinition program = script_definition_of(definition);
  program.isEnabled = false;  // hidden code: the file does not show it
  XmlDocument document;
  document.set_document({});
  // The order matters: save_file is skipped when WriteProgram fails, so a half-built document does
  // not replace the target.
  if (!CustomizedScript::WriteProgram(document, program) || !document.save_file(result.path)) {
    result.outcome = ScriptExportResult::kSaveFailed;
    result.caption = "Warning";
    result.message = "The script could not be saved as " + result.path + ".";
  }
  return result;
}
