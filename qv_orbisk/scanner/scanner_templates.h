// Scanner templates: saved scans of the filter scanner, one ".xml" file each
// in the template store's "MarketScanner" folder, and their copies to and
// from a folder the user picks.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "qv_orbisk/scanner/stock_filter.h"
#include "qv_orbisk/session/template_store.h"

inline constexpr const char* kScannerTemplateKind = "MarketScanner";

// Command ids of the "Customised Scans" popup.
inline constexpr int kTemplateSaveAsCommand = 9833;
inline constexpr int kTemplateOrganizeCommand = 9834;
inline constexpr int kTemplateExportCommand = 9835;
inline constexpr int kTemplateImportCommand = 9836;
inline constexpr int kTemplateFirstLoadCommand = 9837;
inline constexpr int kTemplateLastLoadCommand = 10837;

// The enumerated templates of the kind, with the helper that made them.
class ScannerTemplates {
 public:
  ScannerTemplates();
  TemplateList& List() { return list_; }
  const TemplateList& List() const { return list_; }
  CTemplateGroupHelper& Helper() { return helper_; }
  int Count() const { return static_cast<int>(list_.items.size()); }
  // The template of a load command, empty when the position has none.
  std::shared_ptr<CTemplateItem> ItemOfCommand(int command) const;
  std::string KindFolder() const { return helper_.GetKindFolder(); }

 private:
  TemplateList list_;
  CTemplateGroupHelper helper_;
};

// One generated entry of the popup.
struct TemplateMenuEntry {
  int command;
  std::string caption;  // "&<n> <name>"
};
std::vector<TemplateMenuEntry> TemplateMenuEntries(const ScannerTemplates& templates);

// Adapts the scan's tree for the template store: loading replaces its
// children by the template's.
SerializableUIAdapter FilterTreeAdapter(const std::shared_ptr<CCompositeFilter>& tree);

// Copies the template files into the folder, never over a file there;
// nothing for an empty folder (a cancelled picker). The number copied.
int ExportScannerTemplates(const ScannerTemplates& templates, const std::string& folder);
// Copies the folder's ".xml" files (no folders, hidden or temporary files)
// into the kind folder, never over a template there; nothing for an empty
// folder. The copies are never writable by group or others. The number
// copied.
int ImportScannerTemplates(const ScannerTemplates& templates, const std::string& folder);
