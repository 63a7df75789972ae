/*
 * Keeps the theme choice in the settings alone, with no cached copy: the instance getters and the
 * static storedTheme() read the same key through the same helpers, so they share one default and
 * one fallback.
 */
#include "theme/theme_manager.h"

namespace {

QString storedName(const QSettings& settings) {
  return settings.value(QLatin1String(ThemeManager::kSettingsKey), QLatin1String(ThemeManager::kDefaultThemeName))
      .toString();
}

// Text that matches no theme is left stored as it is.
AppTheme themeNamed(const QString& name) { return app_theme::fromRawValue(name).value_or(AppTheme::obsidian); }

}  // namespace

ThemeManager::ThemeManager(QObject* parent) : QObject(parent) {}

QString ThemeManager::currentThemeName() const { return storedName(settings_); }

void ThemeManager::setCurrentThemeName(const QString& name) {
  settings_.setValue(QLatin1String(kSettingsKey), name);
  settings_.sync();  // the choice survives an abrupt end of the run
  emit currentThemeNameChanged();
}

AppTheme ThemeManager::current() const { return themeNamed(currentThemeName()); }

AppTheme ThemeManager::storedTheme() { return themeNamed(storedName(QSettings())); }
