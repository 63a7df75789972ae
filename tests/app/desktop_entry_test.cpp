#include "app/build_info.h"

#include <QFile>
#include <QSet>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

// The desktop entry names one main category of the menu specification, so the application shows
// once in the menu; the others are additional ones.
TEST(DesktopEntry, NamesOneMainCategory) {
  QFile entry(QStringLiteral(QT_TESTCASE_SOURCEDIR "/../packaging/") + QLatin1String(build_info::desktopFileName) +
              QStringLiteral(".desktop"));
  ASSERT_TRUE(entry.open(QIODevice::ReadOnly | QIODevice::Text)) << entry.fileName().toStdString();
  QStringList categories;
  for (const QString& line : QString::fromUtf8(entry.readAll()).split(QLatin1Char('\n')))
    if (line.startsWith(QLatin1String("Categories=")))
      categories = line.mid(11).split(QLatin1Char(';'), Qt::SkipEmptyParts);
  const QSet<QString> main{"AudioVideo", "Audio",  "Video",   "Development", "Education", "Game",   "Graphics",
                           "Network",    "Office", "Science", "Settings",    "System",    "Utility"};
  QStringList named;
  for (const QString& category : categories)
    if (main.contains(category)) named << category;
  EXPECT_EQ(named.size(), 1) << named.join(QLatin1Char(' ')).toStdString();
}
