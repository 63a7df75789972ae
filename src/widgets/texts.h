#pragma once

#include "platform/formatters.h"

#include <QString>
#include <QStringList>
#include <cstdint>

// Texts shared by the pages.
namespace ui {

// A fixed text through the localisation lookup, the English text being key and default.
QString localized(const char* english);

// A fraction shown as a percentage with one decimal ("%.1f%%" of fraction x 100).
QString percentText(double fraction);
using platform::countedNoun;

// Tooltip text that shows exactly the given lines, whatever they hold ("<", "&", line breaks inside a
// line become spaces).
QString plainToolTip(const QStringList& lines);

}  // namespace ui
