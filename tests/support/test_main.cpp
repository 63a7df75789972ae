// Test entry: a Qt application on the offscreen platform, with its own settings and home folders,
// so no test touches the real home, settings or Trash.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir sandbox;
  const QByteArray root = sandbox.path().toUtf8();
  qputenv("HOME", root);
  qputenv("XDG_DATA_HOME", root + "/.local/share");
  qputenv("XDG_CONFIG_HOME", root + "/.config");
  qputenv("XDG_CACHE_HOME", root + "/.cache");
  QStandardPaths::setTestModeEnabled(true);

  QApplication app(argc, argv);
  QCoreApplication::setOrganizationName("QuivaneTests");
  QCoreApplication::setApplicationName("QuivaneTests");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
