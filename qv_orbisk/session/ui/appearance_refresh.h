// The window half of the appearance manager and the template store: the
// refresher that makes every window re-apply the appearance settings, and
// the reader of built-in templates over the program's resource bundle.
#pragma once

// Calls refresh() on every window of the user-interface thread that is a
// RefreshableUI (each top-level window's children, then the window itself
// when it is one), then redraws every top-level window at once.
void RefreshAllTopLevelWindows();

// Makes CAppearanceManagerImpl::RefreshAllWindows use RefreshAllTopLevelWindows.
void InstallAppearanceRefresher();

// Built-in templates read the text resources of the current resource bundle.
void InstallBundleTemplateResources();
