#include "qv_orbisk/formula/editor/batch_upload_run.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <utility>

#include "qv_orbisk/chart/data/common_data_provider.h"
#include "qv_orbisk/common/xml_document.h"
#include "qv_orbisk/formula/custom_script_store.h"
#include "qv_orbisk/formula/formula_library.h"
#include "qv_orbisk/formula/script_compiler.h"
#include "qv_orbisk/formula/script_formula.h"
#include "qv_orbisk/formula/stores/template_script_storage.h"
#include "qv_orbisk/session/connection/connect_error_manager.h"
#include "qv_orbisk/session/login_profile.h"
#include "qv_orbisk/session/user_options.h"
#include "qv_orbisk/session/version_sync.h"

namespace {

namespace fs = std::filesystem;

// The group type of imported scripts in the library.
constexpr int kImportedGroupType = 3;
// How long a user switch waits for the sync worker's run in hand.
constexpr std::chrono::seconds kSwitchLimit{60};

bool EndsWithFml(const std::string& path) {
  if (path.size() < 4) return false;
  std::string tail = path.substr(path.size() - 4);
  std::transform(tail.begin(), tail.end(), tail.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return tail == ".fml";
}

bool SendProgramScripts() {
  CVersionSynchronizer& sync = CVersionSynchronizer::instance();
  const char* kind = TemplateScriptItemStorage::kTemplateKind;
  // The worker may have sent an earlier state that a save started while this
  // thread went on: a second check sends what came after it.
  for (int attempt = 0; attempt < 2; ++attempt) {
    sync.Enqueue(kind, false);
    if (!sync.WaitForWorker(kSwitchLimit)) return false;
    // Sent when the service holds the revision of the local copy.
    long long local = 0;
    if (!read_local_revision(kind, local, sync.GetUser())) return false;
    if (sync.ServiceRevision(kind) == local) return true;
  }
  return false;
}

}  // namespace

BatchUploadServices BatchUploadServices::Complete(BatchUploadServices given) {
  if (!given.userExists)
    given.userExists = [](const std::string& id) {
      return CConnectErrorManager::instance().QueryUserExists(id);
    };
  if (!given.staffSession)
    given.staffSession = [] { return is_service_account(LoginProfile::instance().user_id); };
  if (!given.sessionUser)
    given.sessionUser = [] { return CVersionSynchronizer::instance().GetUser(); };
  if (!given.switchUser)
    given.switchUser = [](const std::string& user) {
      // Without template synchronisation the stores stay on this machine and
      // no account would receive what the batch writes.
      if (!OptionManagerImpl::instance().IsEnableTemplateSync()) return false;
      return CVersionSynchronizer::instance().SwitchUser(
          user, TemplateScriptItemStorage::kTemplateKind, kSwitchLimit);
    };
  if (!given.sendScripts) given.sendScripts = SendProgramScripts;
  if (!given.stopSync) given.stopSync = [] { CVersionSynchronizer::instance().SetUser({}); };
  if (!given.trialRun)
    given.trialRun = [](ScriptFormula& formula) {
      // No instrument is named: a provider of no bars at one day, which
      // downloads nothing.
      auto provider = std::make_shared<CommonDataProvider>(nullptr, std::string());
      provider->SetDataCycle(DataCycle{DAY, 1});
      formula.Calculate(provider);
    };
  return given;
}

std::vector<std::string> split_user_id_line(const std::string& line) {
  std::vector<std::string> ids;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = line.find(',', start);
    if (comma == std::string::npos) {
      ids.push_back(line.substr(start));
      return ids;
    }
    ids.push_back(line.substr(start, comma - start));
    start = line.find_first_not_of(',', comma);
    if (start == std::string::npos) {
      ids.emplace_back();  // commas at the end: an empty id there
      return ids;
    }
  }
}

BatchUploadRun::BatchUploadRun(bool uploadMode, FormulaLibrary& library,
                               CustomizedScript& importedStore, CustomizedScript& customStore,
                               BatchUploadServices services)
    : uploadMode_(uploadMode),
      library_(library),
      importedStore_(importedStore),
      customStore_(customStore),
      services_(BatchUploadServices::Complete(std::move(services))) {}

BatchUploadRun::~BatchUploadRun() = default;

BatchUploadRun::Choice BatchUploadRun::ChoosePath(const std::string& path) {
  if (path.empty()) return Choice::kNothing;
  if (EndsWithFml(path)) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return Choice::kNothing;
    // Names listed before are now looked up in this folder.
    folder_ = path.substr(0, slash + 1);
    AddFileName(path.substr(slash + 1));
    return Choice::kListed;
  }
  std::string folder = path;
  if (folder.back() != '/') folder += '/';
  std::vector<std::string> found;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (EndsWithFml(name) && it->is_regular_file(ec)) found.push_back(name);
  }
  if (found.empty()) return Choice::kNoScripts;
  // The system lists a folder in no particular order: by name, as a user reads it.
  std::sort(found.begin(), found.end());
  folder_ = folder;
  fileNames_.clear();
  fileListText_.clear();
  for (const std::string& name : found) AddFileName(name);
  return Choice::kListed;
}

void BatchUploadRun::AddFileName(const std::string& name) {
  if (std::find(fileNames_.begin(), fileNames_.end(), name) != fileNames_.end()) {
    logText_ += name + " has been found in the File control!\r\n";
    return;
  }
  fileNames_.push_back(name);
  fileListText_ += name + "\r\n";
}

void BatchUploadRun::ImportUsers(const std::string& path) {
  std::ifstream file(path);
  if (!file) {
    // No line break of its own: the next entry follows on the same line.
    logText_ += "Error: " + path + " open fail!";
    return;
  }
  std::string line;
  while (std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();  // a list saved with CR LF
    for (const std::string& id : split_user_id_line(line)) {
      // The server decides who exists; an empty id is asked like any other.
      if (!services_.userExists(id)) {
        logText_ += "Error: User Id (" + id + ") not found!\r\n";
      } else if (std::find(userIds_.begin(), userIds_.end(), id) != userIds_.end()) {
        logText_ += id + " has been found in the User control!\r\n";
      } else {
        userIds_.push_back(id);
        userListText_ += id + "\r\n";
      }
    }
  }
}

void BatchUploadRun::Run(const std::function<void()>& progress) {
  if (!services_.staffSession()) {
    logText_ += "Error: only a service account may change the scripts of other users!\r\n";
    return;
  }
  const std::string sessionUser = services_.sessionUser();
  bool switched = false;
  for (const std::string& id : userIds_) {
    if (!services_.switchUser(id)) {
      logText_ += "Error: " + id + " --- the user's scripts could not be synchronised!\r\n";
      if (progress) progress();
      continue;
    }
    switched = true;
    runLibrary_ = std::make_unique<FormulaLibrary>();
    runImported_ = std::make_unique<CustomizedScript>(importedStore_.StoreName(), *runLibrary_,
                                                      importedStore_.Storage());
    runImported_->Load();
    for (const std::string& name : fileNames_) {
      RunFile(id, name);
      if (progress) progress();
    }
    if (!fileNames_.empty() && !services_.sendScripts())
      logText_ += "Error: " + id + " --- the scripts could not be sent to the server!\r\n";
  }
  RestoreSession(switched ? sessionUser : std::string());
}

void BatchUploadRun::RunFile(const std::string& id, const std::string& fileName) {
  XmlDocument document;
  if (!document.load_file(folder_ + fileName)) return;
  document.reset_position();
  if (!document.find_element("Program")) return;
  FormulaDefinition definition;
  if (!FormulaLibrary::ReadDefinition(document, kImportedGroupType, definition) ||
      definition.name.empty())
    return;
  definition.name += kImportSuffix;
  const bool present = runLibrary_->HasFormula(definition.name, kImportedGroupType);
  const std::string entry = id + " --- " + fileName;
  if (uploadMode_) {
    if (present) {
      logText_ += "Warning: " + entry + ": has been found and can't import!\r\n";
      return;
    }
    try {
      const auto formula = compile_script(definition.code, definition.params);
      if (!formula) throw std::runtime_error("no formula");
      services_.trialRun(*formula);
      const bool stored = runImported_->SaveDefinition(script_definition_of(definition));
      logText_ += entry + (stored ? ": upload success!\r\n" : ": upload fail!\r\n");
    } catch (...) {
      logText_ += "Error: " + entry + ": compile script error\r\n";
    }
    return;
  }
  if (!present) {
    logText_ += "Warning: " + entry + ": has not been found and can't delete!\r\n";
    return;
  }
  ScriptDefinition removal;
  removal.previousName = definition.name;
  removal.isEnabled = false;
  logText_ += entry + (runImported_->SaveDefinition(removal) ? ": delete success!\r\n"
                                                             : ": delete fail!\r\n");
}

void BatchUploadRun::ReloadSessionLibrary() {
  FormulaLibrary staged;
  staged.SetCatalogueReader(library_.GetCatalogueReader());
  staged.Load();
  CustomizedScript(importedStore_.StoreName(), staged, importedStore_.Storage()).Load();
  CustomizedScript(customStore_.StoreName(), staged, customStore_.Storage()).Load();
  library_.ReplaceContents(staged);
  // The stores' own texts follow; what they read into the library is what it
  // took just now.
  importedStore_.ClearContents();
  importedStore_.Load();
  customStore_.ClearContents();
  customStore_.Load();
}

void BatchUploadRun::RestoreSession(const std::string& user) {
  runImported_.reset();
  runLibrary_.reset();
  // No user switched: the queue is still the session's.
  if (!user.empty() && !services_.switchUser(user)) {
    // The folder may still hold the listed user's scripts: none of them is
    // shown as the session's, and nothing more is synchronised.
    services_.stopSync();
    logText_ += "Error: the scripts of " + user +
                " could not be synchronised again; please restart the program!\r\n";
    // Only the catalogue: none of the scripts of the folder is shown as the session's.
    FormulaLibrary staged;
    staged.SetCatalogueReader(library_.GetCatalogueReader());
    staged.Load();
    library_.ReplaceContents(staged);
    return;
  }
  ReloadSessionLibrary();
}
