#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>
#include <QWidget>

class QGraphicsOpacityEffect;
class QVariantAnimation;

// Small painted pieces of the Smart Care, manifest and junk pages.
namespace care {

// Puts a symbol on a label made by ui::symbolLabel (or any label), replacing what it showed.
void setLabelSymbol(QLabel* label, const QString& name, int pointSize, const QColor& color);

// A 1-point line across its width.
class Divider : public QWidget {
  Q_OBJECT
 public:
  explicit Divider(QWidget* parent = nullptr);
  void setColor(const QColor& color);
  QColor color() const { return color_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor color_;
};

// Shows one child, revealed by a share of its height: 0 takes no room, 1 the child's height plus
// a gap above it. Changes are animated (ease in and out). The child either slides in from the top
// edge (its bottom leads) or stays put while the room grows over it; it can fade with the share.
class RevealContainer : public QWidget {
  Q_OBJECT
 public:
  enum class Motion { slideFromTop, grow };
  RevealContainer(QWidget* content, Motion motion, bool fades, int topGap, int durationMs, QWidget* parent = nullptr);

  void setRevealed(bool revealed, bool animated = true);
  bool isRevealed() const { return revealed_; }
  // The share shown now, 0 to 1.
  qreal progress() const { return progress_; }
  QWidget* content() const { return content_; }
  bool isAnimating() const;
  int durationMs() const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int contentHeight(int width) const;
  void setProgress(qreal progress);
  void placeContent();

  QWidget* content_;
  Motion motion_;
  int topGap_;
  bool revealed_ = false;
  qreal progress_ = 0;
  QGraphicsOpacityEffect* fade_ = nullptr;
  QVariantAnimation* animation_;
};

}  // namespace care
