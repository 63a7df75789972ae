#pragma once

#include "model/duplicate_records.h"

#include <QString>
#include <QUuid>
#include <cstdint>
#include <vector>

// The duplicate finder's selection rules and texts, apart from any widget.
namespace duplicate_selection {

// Keeps one copy of every group and selects the others: the newest copy (or the oldest), the first
// in the group's order among copies of that date. The order of groups and copies stays.
void autoSelect(std::vector<DuplicateGroup>& groups, bool keepNewest);

// Whether a click asking to set copy `file` of group `group` to `select` applies: both positions lie
// in the groups, the copy there is still the one drawn (`fileId`), and a check leaves another copy
// of its group unselected (an uncheck always applies).
bool toggleApplies(const std::vector<DuplicateGroup>& groups, size_t group, size_t file, bool select,
                   const QUuid& fileId);

// The bytes the selected copies hold, over every group.
int64_t totalWastedBytes(const std::vector<DuplicateGroup>& groups);

// Toolbar texts.
QString setsText(size_t groupCount);
QString wastedSpaceText(int64_t bytes);
QString trashButtonText(int64_t bytes);

// Section header texts.
QString eachFileText(const DuplicateGroup& group);
QString copiesText(size_t count);

// The confirmation and the result alert.
QString confirmationTitle();
QString confirmationMessage();
QString trashResultText(int moved, int64_t movedBytes, int failed, int toHiddenTrash = 0);

}  // namespace duplicate_selection
