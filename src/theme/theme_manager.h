#pragma once

#include "theme/app_theme.h"

#include <QObject>
#include <QSettings>
#include <QString>

// The one holder of the chosen theme, persisted as its display name under the settings key
// "selectedTheme" of the application's settings (organisation and application names must be set
// before construction). Main thread only.
class ThemeManager : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString currentThemeName READ currentThemeName WRITE setCurrentThemeName NOTIFY
                 currentThemeNameChanged)

 public:
  static constexpr const char* kSettingsKey = "selectedTheme";
  static constexpr const char* kDefaultThemeName = "Obsidian Dark";

  explicit ThemeManager(QObject* parent = nullptr);

  // The stored text as it is, or "Obsidian Dark" when nothing is stored.
  QString currentThemeName() const;
  // Stores the text (unchecked) and then emits currentThemeNameChanged, also when it is unchanged.
  void setCurrentThemeName(const QString& name);

  // The theme named by currentThemeName(); obsidian for any other text. Computed on every call.
  AppTheme current() const;
  // What current() of any manager returns, read from the stored choice without one.
  static AppTheme storedTheme();

 signals:
  // Emitted synchronously after the new name is stored: a handler reading current() sees it.
  void currentThemeNameChanged();

 private:
  QSettings settings_;
};
