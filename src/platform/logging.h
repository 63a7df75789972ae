#pragma once

#include <QLoggingCategory>

// One logging category per platform service, for failures that the services otherwise report only
// through their results. Messages are at info level, so nothing is written unless asked for, e.g.
// QT_LOGGING_RULES="quivane.*.info=true".
Q_DECLARE_LOGGING_CATEGORY(lcListing)  // "quivane.listing": folders that could not be opened or read
Q_DECLARE_LOGGING_CATEGORY(lcTrash)    // "quivane.trash": moves to the Trash that were refused or failed
Q_DECLARE_LOGGING_CATEGORY(lcScripts)  // "quivane.scripts": commands that could not start or failed
