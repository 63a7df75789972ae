/*
 * Decides and words what the uninstaller page shows, with no widget and no state of its own:
 * results depend on the arguments and the model records behind them. A search goes through
 * trimmedSpaces() only to learn whether it is blank, then filteredApps() matches it untrimmed.
 * After an uninstall, one result feeds both uninstallResultText() and uninstallReportsFailure(),
 * which must agree on what counts as partial.
 */
#include "views/uninstaller/uninstaller_rules.h"

#include "engines/removal.h"
#include "platform/formatters.h"
#include "widgets/texts.h"

namespace uninstaller {

namespace {
// A tab is a control character in Unicode, not a space separator, so it needs its own test. Line
// breaks pass neither test and are kept.
bool isSpace(QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; }
}  // namespace

QString trimmedSpaces(const QString& text) {
  // For " ab " the range shrinks from 0..4 to 1..3 and two characters are copied. Blank text moves
  // start up to end, so the second loop does not run and the result is empty.
  qsizetype start = 0, end = text.size();
  while (start < end && isSpace(text[start])) ++start;
  while (end > start && isSpace(text[end - 1])) --end;
  return text.mid(start, end - start);
}

std::vector<AppInfoPtr> filteredApps(const std::vector<AppInfoPtr>& apps, const QString& searchText) {
  if (trimmedSpaces(searchText).isEmpty()) return apps;
  std::vector<AppInfoPtr> matches;
  for (const AppInfoPtr& app : apps) {
    // Typed spaces count here: "mail " finds "Mail Helper" but not "Mail".
    if (app->displayName().contains(searchText, Qt::CaseInsensitive) ||
        QString::fromUtf8(app->bundleIdentifier()).contains(searchText, Qt::CaseInsensitive)) {
      matches.push_back(app);
    }
  }
  return matches;
}

bool controlsBelowTitles(int rowWidth, int titlesWidth, int controlsWidth, int spacing) {
  // An exact fit stays on one row: titles 300, spacing 12 and controls 188 go below at 499, not at
  // 500.
  return rowWidth < titlesWidth + spacing + controlsWidth;
}

QString installedTabTitle(size_t count) {
  return QStringLiteral("Installed Apps (") + QString::number(count) + QStringLiteral(")");
}

QString orphanedTabTitle(size_t count) {
  return QStringLiteral("Orphaned Residues (") + QString::number(count) + QStringLiteral(")");
}

QString confirmationTitle(const AppInfo* app) {
  return QStringLiteral("Uninstall ") + (app ? app->displayName() : QStringLiteral("App")) + QStringLiteral("?");
}

QString confirmationMessage() {
  return QStringLiteral(
      "This will move the application bundle and all selected ~/Library leftover files into the Trash. "
      "You can restore them from Trash if needed.");
}

QString uninstallResultText(const QString& name, const AppScanner::UninstallResult& result) {
  if (!result.success) {
    // The engine's own error text wins; the name appears only in the fallback.
    return result.error.value_or(QStringLiteral("Failed to uninstall ") + name + QStringLiteral("."));
  }
  // Starts with a space because it is appended after a finished sentence, and stays empty when the
  // count is 0.
  const QString where =
      result.hiddenTrashCount > 0
          ? QLatin1Char(' ') +
                removal::hiddenTrashText(result.hiddenTrashCount, QStringLiteral("item"), QStringLiteral("items"))
          : QString();
  if (result.unmovedLeftoverCount > 0) {
    return QStringLiteral("Uninstalled ") + name + QStringLiteral(" and moved the application bundle to Trash, but ") +
           ui::countedNoun(result.unmovedLeftoverCount, QStringLiteral("selected leftover item"),
                           QStringLiteral("selected leftover items")) +
           QStringLiteral(" could not be moved.") + where;
  }
  return QStringLiteral("Successfully uninstalled ") + name +
         QStringLiteral(" and moved application bundle and residues to Trash.") + where;
}

bool uninstallReportsFailure(const AppScanner::UninstallResult& result) {
  // A removed bundle with one unmoved leftover is still a failure, although its text begins with
  // "Uninstalled".
  return !result.success || result.unmovedLeftoverCount > 0;
}

int64_t totalSize(const std::vector<AssociatedItem>& items) {
  int64_t total = 0;
  for (const AssociatedItem& item : items) total += item.size();
  return total;
}

QString totalText(const std::vector<AssociatedItem>& items) {
  return QStringLiteral("Total: ") + platform::formatFileBytes(totalSize(items));
}

QString versionText(const AppInfo& app) { return QStringLiteral("v") + app.version(); }

QString leftoverLine(const AppInfo& app) {
  if (app.leftoverSize() <= 0) return {};
  return QStringLiteral("+") + app.formattedLeftoverSize() + QStringLiteral(" junk");
}

}  // namespace uninstaller
