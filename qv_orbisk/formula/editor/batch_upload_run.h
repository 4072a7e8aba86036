// The batch script upload of the staff accounts, without a window: a list of
// .fml files and a list of user accounts; a run adds every file's script to
// each account's imported-script store under the name suffixed "_import"
// (upload mode) or removes it from there (delete mode), one account at a
// time, and then gives the session back to the user it belonged to. The
// window over it is CFmlUploadDlg.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CustomizedScript;
class FormulaLibrary;
class ScriptFormula;

// What a run reaches beyond the library and the stores; each member left
// empty takes the program's own (BatchUploadServices::Complete).
struct BatchUploadServices {
  // Whether the data server knows the user id.
  std::function<bool(const std::string& id)> userExists;
  // Whether the session may write other users' stores (a service account).
  std::function<bool()> staffSession;
  // The user whose templates the session holds before the run.
  std::function<std::string()> sessionUser;
  // Hands the script templates to the user (the previous user's set aside,
  // this user's synchronised); false when that could not be done.
  std::function<bool(const std::string& user)> switchUser;
  // Sends the current user's script templates to the service; false when
  // the service did not take them.
  std::function<bool()> sendScripts;
  // Stops the template synchronisation until the program starts again: the
  // session's user could not be given back, and nothing the session saves
  // may go to the last listed user's account.
  std::function<void()> stopSync;
  // Calculates a compiled script once on a day-cycle provider without bars;
  // raises what the calculation raises.
  std::function<void(ScriptFormula& formula)> trialRun;

  static BatchUploadServices Complete(BatchUploadServices given);
};

// The ids of one line of a user-id list: split at commas, a run of commas one
// separator; a comma at either end and an empty line still give an empty id
// there. Nothing trimmed, no quoting.
std::vector<std::string> split_user_id_line(const std::string& line);

class BatchUploadRun {
 public:
  static constexpr const char* kImportSuffix = "_import";

  // What choosing a path did.
  enum class Choice { kNothing, kListed, kNoScripts };

  // A run reads the listed users' scripts into a library of its own, so that
  // charts and scanner workers reading `library` meanwhile keep the
  // session's; after the run both stores of the session's user are loaded
  // again and `library` takes them in one step.
  BatchUploadRun(bool uploadMode, FormulaLibrary& library, CustomizedScript& importedStore,
                 CustomizedScript& customStore, BatchUploadServices services = {});
  ~BatchUploadRun();
  BatchUploadRun(const BatchUploadRun&) = delete;
  BatchUploadRun& operator=(const BatchUploadRun&) = delete;

  bool UploadMode() const { return uploadMode_; }
  const std::string& FileListText() const { return fileListText_; }
  const std::string& UserListText() const { return userListText_; }
  const std::string& LogText() const { return logText_; }
  const std::string& Folder() const { return folder_; }
  const std::vector<std::string>& FileNames() const { return fileNames_; }
  const std::vector<std::string>& UserIds() const { return userIds_; }

  // A chosen path: a ".fml" file (any letter case) is added by its name and
  // its folder becomes the one folder of every listed name; any other path is
  // a folder whose .fml files replace the list (kNoScripts, nothing changed,
  // when it has none). An empty path does nothing.
  Choice ChoosePath(const std::string& path);
  // Adds the ids of a user-id list file that the data server knows, each once;
  // the others are logged. A file that cannot be read is logged.
  void ImportUsers(const std::string& path);
  // The batch over every listed user, then the session's user back in the
  // sync queue and the library. `progress` is called after each file.
  void Run(const std::function<void()>& progress = {});

 private:
  void AddFileName(const std::string& name);
  void RunFile(const std::string& id, const std::string& fileName);
  void RestoreSession(const std::string& user);
  // The session's catalogue and stores read into a fresh library, which
  // `library_` then takes in one step.
  void ReloadSessionLibrary();

  bool uploadMode_;
  FormulaLibrary& library_;
  CustomizedScript& importedStore_;
  CustomizedScript& customStore_;
  // The listed user's imported scripts during a run.
  std::unique_ptr<FormulaLibrary> runLibrary_;
  std::unique_ptr<CustomizedScript> runImported_;
  BatchUploadServices services_;
  std::string fileListText_;
  std::string userListText_;
  std::string logText_;
  std::string folder_;
  std::vector<std::string> fileNames_;
  std::vector<std::string> userIds_;
};
