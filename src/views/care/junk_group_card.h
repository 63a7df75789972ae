#pragma once

#include "model/junk_records.h"
#include "platform/path.h"

#include <QUuid>
#include <QWidget>
#include <optional>

class JunkScanner;
class QLabel;
class ThemeManager;
namespace ui {
class PillButton;
}  // namespace ui
namespace care {
class Divider;
class RevealContainer;
}  // namespace care

// The item rows of one junk group, painted in one widget: check box, kind symbol, title (with an
// "Admin" tag for items that need administrator rights) over the path, size and a reveal button.
// Only the rows in view are painted; clicks are hit-tested on the row geometry.
class JunkItemList : public QWidget {
  Q_OBJECT
 public:
  // What a point of a row is.
  enum class Part { none, checkBox, text, reveal };
  struct Hit {
    int row = -1;
    Part part = Part::none;
  };

  JunkItemList(JunkScanner* junkScanner, QUuid groupId, ThemeManager* themeManager, QWidget* parent = nullptr);

  static int rowHeight();
  static constexpr int kRowSpacing = 2;
  static constexpr int kVerticalInset = 4;
  // Height of a list of `count` rows.
  static int listHeight(int count);
  // The rectangle of a row, in this widget's coordinates.
  QRect rowRect(int row) const;
  // The rectangle of a part of a row (none: the empty space of the row).
  QRect partRect(int row, Part part) const;
  Hit hitTest(const QPoint& point) const;
  int rowCount() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  void toggleRequested(const QUuid& itemId);
  void revealRequested(const platform::Path& path);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  const JunkGroup* group() const;
  void paintRow(QPainter& painter, const JunkItem& item, const QRect& rect) const;

  JunkScanner* junkScanner_;
  QUuid groupId_;
  ThemeManager* themeManager_;
  Hit pressed_;
  int hoveredReveal_ = -1;
};

// One junk group on the junk page: a header with the group check box, the category symbol, the
// title with its selection count, the description, the selected size and the fold chevron; unfolded,
// the group's item rows. Selection changes go to the scanner; the card shows what the scanner
// publishes. The fold state lasts as long as the card (one group identity).
class JunkGroupCard : public QWidget {
  Q_OBJECT
 public:
  JunkGroupCard(QUuid groupId, JunkScanner* junkScanner, ThemeManager* themeManager, QWidget* parent = nullptr);

  const QUuid& groupId() const { return groupId_; }
  // Re-reads the group and the theme.
  void refresh();
  bool isExpanded() const { return isExpanded_; }

  ui::PillButton* groupCheckBox() const { return groupCheck_; }
  ui::PillButton* foldButton() const { return fold_; }
  QLabel* titleLabel() const { return title_; }
  QLabel* countLabel() const { return count_; }
  QLabel* selectedSizeLabel() const { return size_; }
  care::RevealContainer* rows() const { return reveal_; }
  JunkItemList* itemList() const { return list_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const JunkGroup* group() const;

  QUuid groupId_;
  JunkScanner* junkScanner_;
  ThemeManager* themeManager_;
  bool isExpanded_ = true;
  ui::PillButton* groupCheck_;
  QLabel* icon_;
  QLabel* title_;
  QLabel* count_;
  QLabel* description_;
  QLabel* size_;
  ui::PillButton* fold_;
  care::Divider* divider_;
  JunkItemList* list_;
  care::RevealContainer* reveal_;
};
