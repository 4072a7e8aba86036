// For tests that open the script editor: its code page reads its toolbar,
// icons and function catalogue from the program's resource bundle, which the
// program loads at start-up and a test loads from the build.
#pragma once

#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/formula/function_catalogue.h"
#include "testing/build_paths.h"

namespace script_editor_test {

inline void UseBuiltResources() {
  kit::ResourceBundle::SetCurrent(
      kit::ResourceBundle::Load(qv::testing::BuildPath("resource_bundle")));
  // The catalogue is read once, on first use: from this bundle, even when a
  // test has taken the current one away by then.
  const auto bundle = kit::ResourceBundle::Current();
  set_function_catalogue_source([bundle] { return bundle->Text(kFunctionCatalogueResource); });
}

inline void DropBuiltResources() { kit::ResourceBundle::SetCurrent(nullptr); }

}  // namespace script_editor_test
