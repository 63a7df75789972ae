/*
 * Defines the three service log categories with warning as their default threshold.
 */
#include "platform/logging.h"

Q_LOGGING_CATEGORY(lcListing, "quivane.listing", QtWarningMsg)
Q_LOGGING_CATEGORY(lcTrash, "quivane.trash", QtWarningMsg)
Q_LOGGING_CATEGORY(lcScripts, "quivane.scripts", QtWarningMsg)
