#pragma once

#include "app/navigation.h"

#include <QString>
#include <QWidget>

class StorageState;
class ThemeManager;
class QSplitter;
namespace ui {
class PillButton;
class TextButton;
}

// The storage section: the empty state when there is no tree and no scan, otherwise the header
// (breadcrumb, rendering switch, "Up Level") over the visualiser and the details panel. Follows the
// storage state and the disk scanner; the visualiser and the details panel keep their widgets (and
// their hover and filter state) while only the folder or its children change.
class TreemapSection : public QWidget {
  Q_OBJECT
 public:
  TreemapSection(StorageState* state, ThemeManager* themeManager, QWidget* parent = nullptr);

  // Shows the current state: new input for the views that stay, new widgets otherwise (fadeIn: a new
  // visualiser fades in over 0.2 s).
  void refresh(bool fadeIn = false);

  QWidget* emptyState() const { return emptyState_; }
  QWidget* header() const { return header_; }
  QSplitter* split() const { return split_; }
  QWidget* visualizer() const { return visualizer_; }
  QWidget* details() const { return details_; }
  ui::PillButton* upLevelButton() const { return upLevel_; }
  ui::PillButton* modeButton(StorageVisualizerMode mode) const;

  static QString defaultPrivacyText();
  // The empty state's message: the scanner's progress text, or the privacy text when that is empty.
  static QString emptyStateMessage(const QString& progressText);

 signals:
  // The empty state's "Choose Another Folder..." (the window shows the picker).
  void chooseFolderRequested();

 private:
  // True when the scan target names nothing: the empty state then says the folder is not found
  // rather than that access was not granted.
  bool targetIsMissing() const;
  QWidget* buildEmptyState();
  QWidget* buildHeader();
  QSplitter* buildSplit(bool fadeIn);
  void clear();
  // The views that stay take the new folder and its children; false when the shape changed.
  bool updateInPlace();

  StorageState* state_;
  ThemeManager* themeManager_;
  QWidget* emptyState_ = nullptr;
  class QLabel* emptyMessage_ = nullptr;
  ui::TextButton* chooseButton_ = nullptr;
  bool emptyStateForMissing_ = false;
  QWidget* header_ = nullptr;
  QSplitter* split_ = nullptr;
  QWidget* visualizer_ = nullptr;
  QWidget* details_ = nullptr;
  ui::PillButton* upLevel_ = nullptr;
  ui::PillButton* modeButtons_[2] = {nullptr, nullptr};
  class QVBoxLayout* column_ = nullptr;
  bool builtWithFolder_ = false;
  StorageVisualizerMode builtMode_ = StorageVisualizerMode::colorRings;
};
