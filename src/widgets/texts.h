#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

// Texts shared by the pages.
namespace ui {

// A fixed text through the localisation lookup, the English text being key and default.
QString localized(const char* english);

// A fraction shown as a percentage with one decimal ("%.1f%%" of fraction x 100).
QString percentText(double fraction);
// "N items", the count in plain decimal.
QString itemsText(int64_t count);
// The count in plain decimal and the noun that agrees with it: "1 file", "0 files", "2 files".
QString countedNoun(int64_t count, const QString& singular, const QString& plural);

// Tooltip text that shows exactly the given lines, whatever they hold ("<", "&", line breaks inside a
// line become spaces).
QString plainToolTip(const QStringList& lines);

}  // namespace ui
