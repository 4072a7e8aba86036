// Layout files: the screen's layout (panes, toolbars, window position, full
// screen, channel windows) as an XML document with the root "Settings", kept
// in the files "Default", "Default.bak", "1" and "2" (extension ".qvl") of the
// user's data folder, or of the shared data folder while the user option
// "EnableAppDataFolder" is off, and as layout templates of the kind
// "OrbiskLayout" in the template store.
//
// The files are the user's own whatever folder they are in: each one is
// replaced whole through a temporary file beside it (a failed save leaves the
// old file) and gets owner-only rights, never the group's or everybody's.
#pragma once

#include "kit/wx/command_bars.h"

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qv_orbisk/common/serializable_ui.h"

namespace kit {
class CommandBars;
class PropExchange;
}  // namespace kit
class CTemplateItem;

// The layout files by slot; the slots are also the commands that load them.
enum LayoutSlot : int {
  kBackupLayoutSlot = 331,   // "Default.bak"
  kDefaultLayoutSlot = 332,  // "Default"
  kFirstLayoutSlot = 333,    // "1"
  kSecondLayoutSlot = 334,   // "2"
};

inline constexpr const char* kLayoutRoot = "Settings";
inline constexpr const char* kLayoutExtension = ".qvl";
inline constexpr const char* kLayoutTemplateKind = "OrbiskLayout";
// What a layout of another version is refused with.
inline constexpr const char* kIncompatibleLayout = "Incompatible Layout File";
inline constexpr mode_t kLayoutFileMode = 0600;

// "Default.bak.qvl", "Default.qvl", "1.qvl", "2.qvl"; "Unknown.qvl" for any
// other slot.
std::string GetLayoutFileName(int slot);
// The folder the layout files are in (ends with "/"): the per-user state
// folder while "EnableAppDataFolder" is on, else the shared one; empty when
// neither can be had.
std::string GetLayoutFolder();
// The folder + the slot's file name; empty when there is no folder.
std::string GetLayoutFilePath(int slot);

// The storing exchange of the object (mode 0) as a "Settings" document.
std::string StoreLayoutText(SerializableUI& source);
// Writes the object's layout to the file (owner-only, replaced whole); empty
// text on success, else why it could not be written.
std::string SaveLayoutFile(SerializableUI& source, const std::string& path);
// Applies the file's layout to the object (mode 0). False when the file
// is missing, cannot be read, is no well-formed document with the root
// "Settings", or applying it throws (a pane arrangement that does not fit as
// a whole among others; what was applied before stays applied); then
// `problem` says why, for the user (empty for a missing or empty file).
bool ReadLayoutFile(SerializableUI& target, const std::string& path,
                    std::string* problem = nullptr);
// Replaces `to` with a copy of `from`, owner-only; empty text on success.
std::string CopyLayoutFile(const std::string& from, const std::string& to);
// The file's size in bytes; 0 when there is no such file.
std::uintmax_t LayoutFileSize(const std::string& path);
// Whether the file can be opened for writing; it is made (empty, owner-only)
// when missing, and an existing one keeps its content.
bool CanWriteLayoutFile(const std::string& path);

// The toolbars' state in the "CommandBars" section: kit::ExchangeCommandBars
// (kit/wx/command_bars.h), shared with the chart frames.
using kit::ExchangeCommandBars;

// The layout templates of the kind "OrbiskLayout", by name.
std::vector<std::shared_ptr<CTemplateItem>> LayoutTemplates();
// Loads the template (as a template, mode 1); false when it is missing,
// cannot be read, or applying it throws.
bool LoadLayoutTemplate(CTemplateItem& item, SerializableUI& target);
// Saves the object's layout as the named template, replacing one of that
// name; false when it cannot be saved.
bool SaveLayoutTemplate(SerializableUI& source, const std::string& name);
