#pragma once

#include <filesystem>

namespace kit {

// The base folders the program writes into, after the XDG base directories.
// When the environment variable ORBISK_HOME is set, every one of them moves
// below it (config/, data/, state/, cache/, shared/), so that tests and the
// demo never touch a real user's files.
enum class FolderKind {
  Config,      // settings (the profile store)
  Data,        // the user's own data: templates, scripts
  State,       // layouts and logs
  Cache,       // downloaded history
  SharedData,  // data meant for other accounts too; shared by group, never by all
  Runtime,     // sockets and other things of the running session; owner-only
  Documents,   // where the user keeps files: the import and export dialogs start there
  Desktop,     // the desktop's folder, where workbooks for other programs may go
};

// The base folder of that kind; it is not made here. The runtime folder is
// XDG_RUNTIME_DIR; without it, "runtime" in the state folder. The documents
// folder is XDG_DOCUMENTS_DIR, else the desktop's own (the user's
// user-dirs.dirs as GLib reads it, localised such as ~/Dokumente), else
// ~/Documents when there is one, else home. The desktop folder is found the
// same way (XDG_DESKTOP_DIR, the desktop's own, ~/Desktop), else it is the
// documents folder; below ORBISK_HOME it is desktop/ when there is one, else
// documents/. Throws std::runtime_error when neither ORBISK_HOME, the XDG
// variable nor HOME tells where it is.
std::filesystem::path GetStandardFolder(FolderKind kind);

// The name of the program's own folder in each base folder (the profile
// name the terminal starts with): <base>/Quorvex Orbisk/.
inline constexpr const char* kProgramFolderName = "Quorvex Orbisk";

// The name of the installed program; its read-only files are installed in
// <prefix>/share/<this name>/ beside <prefix>/bin/<this name>.
inline constexpr const char* kProgramName = "qvorbisk";

// The folder of the program's read-only files (the resource bundle, the log
// configuration, the default alert sound) for the program at `program`: its
// own folder when the bundle is beside it (a build tree), else
// <prefix>/share/qvorbisk/ of an installed <prefix>/bin/ program, else its own
// folder again.
std::filesystem::path ProgramFilesFolder(const std::filesystem::path& program);
// The same for the running program (/proc/self/exe).
std::filesystem::path ProgramFilesFolder();

// Makes the folder and its missing parents with owner-only rights for the
// folders made; true when the folder exists afterwards.
bool MakePrivateFolder(const std::filesystem::path& folder);

// True when the folder exists, is no symbolic link, belongs to this user and
// gives the group and others no rights: nobody else can plant, remove or read
// what is put in it.
bool IsOwnerOnlyFolder(const std::filesystem::path& folder);

}  // namespace kit
