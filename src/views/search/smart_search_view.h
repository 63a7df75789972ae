#pragma once

#include "engines/environment.h"
#include "platform/path.h"

#include <QWidget>
#include <optional>

class ThemeManager;

// The "Intelligent Search" page (not built yet: shows its title only and starts no work).
class SmartSearchView : public QWidget {
  Q_OBJECT
 public:
  // environment: the home folder, file manager and Trash the search reads and trashes through.
  SmartSearchView(ThemeManager* themeManager, std::optional<platform::Path> targetFolder,
                  Environment environment = Environment::system(), QWidget* parent = nullptr);

  const std::optional<platform::Path>& targetFolder() const { return targetFolder_; }
  // The window hands a new target to the page it shows.
  void setTargetFolder(std::optional<platform::Path> folder) { targetFolder_ = std::move(folder); }

 private:
  ThemeManager* themeManager_;
  std::optional<platform::Path> targetFolder_;
  Environment environment_;
};
