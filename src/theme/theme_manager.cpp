/*
 * Keeps the chosen theme as text in the settings and reads it back on each call, so there is no
 * second copy to fall out of step.
 */
#include "theme/theme_manager.h"

ThemeManager::ThemeManager(QObject* parent) : QObject(parent) {}

QString ThemeManager::currentThemeName() const {
  return settings_.value(QLatin1String(kSettingsKey), QLatin1String(kDefaultThemeName)).toString();
}

void ThemeManager::setCurrentThemeName(const QString& name) {
  settings_.setValue(QLatin1String(kSettingsKey), name);
  settings_.sync();  // the choice survives an abrupt end of the run
  emit currentThemeNameChanged();
}

AppTheme ThemeManager::current() const {
  // Matching is exact, so "ocean" is no theme and yields obsidian.
  return app_theme::fromRawValue(currentThemeName()).value_or(AppTheme::obsidian);
}
