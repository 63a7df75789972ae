/*
 * Applies the duplicates page's selection rules directly to the groups it is handed, and builds
 * the page's texts from counts and byte totals. Nothing is kept between calls. The only data
 * changed is the selected flag of the copies, and only autoSelect() writes it; toggleApplies()
 * just answers whether a click may go ahead and leaves the change to its caller.
 */
#include "views/duplicates/duplicate_selection.h"

#include "engines/removal.h"
#include "platform/formatters.h"
#include "widgets/texts.h"

namespace duplicate_selection {

void autoSelect(std::vector<DuplicateGroup>& groups, bool keepNewest) {
  for (DuplicateGroup& group : groups) {
    std::vector<DuplicateFileItem>& files = group.mutableFiles();
    if (files.empty()) continue;
    size_t kept = 0;
    for (size_t i = 1; i < files.size(); ++i) {
      // The comparison is strict, so on equal dates the earlier copy stays kept: for days 3, 5, 5
      // with keepNewest, kept moves from 0 to 1 and stays at 1.
      const QDateTime& date = files[i].modificationDate();
      const QDateTime& best = files[kept].modificationDate();
      if (keepNewest ? date > best : date < best) kept = i;
    }
    // Writes the flag of the kept copy too, so a previous choice by hand is fully replaced. A
    // group with a single copy ends with nothing selected.
    for (size_t i = 0; i < files.size(); ++i) files[i].setSelected(i != kept);
  }
}

bool toggleApplies(const std::vector<DuplicateGroup>& groups, size_t group, size_t file, bool select,
                   const QUuid& fileId) {
  if (group >= groups.size()) return false;
  const std::vector<DuplicateFileItem>& files = groups[group].files();
  // The range test has to come first, since the id is read at that position.
  if (file >= files.size() || files[file].id() != fileId) return false;
  if (!select) return true;
  // With copies A, B, C and A selected, checking B applies because C is still unselected; checking
  // C after that finds no other unselected copy and is refused.
  for (size_t i = 0; i < files.size(); ++i)
    if (i != file && !files[i].isSelected()) return true;
  return false;
}

int64_t totalWastedBytes(const std::vector<DuplicateGroup>& groups) {
  int64_t total = 0;
  for (const DuplicateGroup& group : groups) total += group.wastedSize();
  return total;
}

QString setsText(size_t groupCount) {
  return ui::countedNoun(static_cast<int64_t>(groupCount), QStringLiteral("Duplicate Set"),
                         QStringLiteral("Duplicate Sets"));
}

QString wastedSpaceText(int64_t bytes) {
  return QStringLiteral("Selected wasted space: ") + platform::formatFileBytes(bytes);
}

QString trashButtonText(int64_t bytes) {
  return QStringLiteral("Trash Selected (") + platform::formatFileBytes(bytes) + QStringLiteral(")");
}

QString eachFileText(const DuplicateGroup& group) { return QStringLiteral("Each file: ") + group.formattedSize(); }

QString copiesText(size_t count) {
  return ui::countedNoun(static_cast<int64_t>(count), QStringLiteral("copy"), QStringLiteral("copies"));
}

QString confirmationTitle() { return QStringLiteral("Trash Selected Duplicates?"); }

QString confirmationMessage() {
  return QStringLiteral(
      "Selected duplicate copies will be moved into the Trash. Original copies will remain untouched.");
}

QString trashResultText(int moved, int64_t movedBytes, int failed, int toHiddenTrash) {
  const QString files =
      ui::countedNoun(moved, QStringLiteral("duplicate file"), QStringLiteral("duplicate files")) +
      QStringLiteral(" (") + platform::formatFileBytes(movedBytes) + QStringLiteral(") to Trash.") +
      (toHiddenTrash > 0
           ? QLatin1Char(' ') + removal::hiddenTrashText(toHiddenTrash, QStringLiteral("file"), QStringLiteral("files"))
           : QString());
  if (failed == 0) return QStringLiteral("Successfully moved ") + files;
  return QStringLiteral("Moved ") + files + QLatin1Char(' ') +
         ui::countedNoun(failed, QStringLiteral("file"), QStringLiteral("files")) +
         QStringLiteral(" could not be moved.");
}

}  // namespace duplicate_selection
