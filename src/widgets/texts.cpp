/*
 * Looks up fixed texts, formats percentages and builds tooltips as escaped HTML.
 */
#include "widgets/texts.h"

#include <QCoreApplication>

namespace ui {

QString localized(const char* english) { return QCoreApplication::translate("Storage", english); }

QString percentText(double fraction) { return QString::asprintf("%.1f%%", fraction * 100.0); }

QString plainToolTip(const QStringList& lines) {
  QStringList escaped;
  for (QString line : lines) {
    line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    escaped << line.toHtmlEscaped();
  }
  // Escaping keeps each line literal, while the pre style keeps runs of spaces and stops wrapping,
  // so only the joining breaks start new lines.
  return QStringLiteral("<p style='white-space:pre'>") + escaped.join(QStringLiteral("<br>")) +
         QStringLiteral("</p>");
}

}  // namespace ui
