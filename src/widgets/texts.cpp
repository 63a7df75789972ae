#include "widgets/texts.h"

#include <QCoreApplication>

namespace ui {

QString localized(const char* english) { return QCoreApplication::translate("Storage", english); }

QString percentText(double fraction) { return QString::asprintf("%.1f%%", fraction * 100.0); }

QString itemsText(int64_t count) {
  return localized("%lld items").replace(QLatin1String("%lld"), QString::number(static_cast<qlonglong>(count)));
}

QString countedNoun(int64_t count, const QString& singular, const QString& plural) {
  return QString::number(static_cast<qlonglong>(count)) + QLatin1Char(' ') + (count == 1 ? singular : plural);
}

QString plainToolTip(const QStringList& lines) {
  QStringList escaped;
  for (QString line : lines) {
    line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    escaped << line.toHtmlEscaped();
  }
  return QStringLiteral("<p style='white-space:pre'>") + escaped.join(QStringLiteral("<br>")) +
         QStringLiteral("</p>");
}

}  // namespace ui
