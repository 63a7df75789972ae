#pragma once

#include "platform/path.h"

#include <QWidget>
#include <optional>

class ThemeManager;

// The "Intelligent Search" page (not built yet: shows its title only and starts no work).
class SmartSearchView : public QWidget {
  Q_OBJECT
 public:
  SmartSearchView(ThemeManager* themeManager, std::optional<platform::Path> targetFolder, QWidget* parent = nullptr);

  const std::optional<platform::Path>& targetFolder() const { return targetFolder_; }
  // The window hands a new target to the page it shows.
  void setTargetFolder(std::optional<platform::Path> folder) { targetFolder_ = std::move(folder); }

 private:
  ThemeManager* themeManager_;
  std::optional<platform::Path> targetFolder_;
};
