#pragma once

#include "engines/app_scanner.h"
#include "model/app_records.h"

#include <QString>
#include <cstdint>
#include <vector>

// The uninstaller page's rules and texts, apart from any widget.
namespace uninstaller {

// Spaces and tabs (and other space separators, not line breaks) cut from both ends.
QString trimmedSpaces(const QString& text);

// The applications whose name or bundle identifier holds the search text as typed, ignoring case,
// in the given order; all of them when the text is empty once spaces are trimmed.
std::vector<AppInfoPtr> filteredApps(const std::vector<AppInfoPtr>& apps, const QString& searchText);

// Whether the header's controls (the tab picker and the scan button) go under the titles: when the
// row, `rowWidth` wide, cannot hold the titles at their natural width, title and subtitle each on one
// line, beside the controls.
bool controlsBelowTitles(int rowWidth, int titlesWidth, int controlsWidth, int spacing);

// The two segments of the tab picker.
QString installedTabTitle(size_t count);
QString orphanedTabTitle(size_t count);

// The confirmation alert; "App" stands for the name when nothing is selected.
QString confirmationTitle(const AppInfo* app);
QString confirmationMessage();

// The result alert's text for an uninstall of the application named `name`.
QString uninstallResultText(const QString& name, const AppScanner::UninstallResult& result);
// Whether that result reports a failure: the bundle stayed, or a selected leftover did.
bool uninstallReportsFailure(const AppScanner::UninstallResult& result);

// Orphaned residue: the sum of every item's size, and its summary text.
int64_t totalSize(const std::vector<AssociatedItem>& items);
QString totalText(const std::vector<AssociatedItem>& items);

// "v" and the version, as the row and the detail pane show it.
QString versionText(const AppInfo& app);
// The leftover line of an application row ("+" size " junk"), empty when the leftovers weigh 0.
QString leftoverLine(const AppInfo& app);

}  // namespace uninstaller
