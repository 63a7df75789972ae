#pragma once

#include <QColor>
#include <QWidget>

// Progress: the spinner and the progress bar.
namespace ui {

// A small indeterminate spinner.
class Spinner : public QWidget {
  Q_OBJECT
 public:
  explicit Spinner(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  int angle_ = 0;
  int timer_ = 0;
};

// The width a bar fills for a fraction: clamped to 0...1, NaN as 0.
qreal barFillWidth(double fraction, qreal width);

// A thin rounded progress bar: a track and a fill from the left, both capsules.
class ProgressBar : public QWidget {
  Q_OBJECT
 public:
  explicit ProgressBar(QWidget* parent = nullptr, int height = 6);
  void setFraction(double fraction);
  double fraction() const { return fraction_; }
  void setColors(const QColor& track, const QColor& fill);
  // A fill that runs from `fill` to `fillEnd` across the bar.
  void setGradient(const QColor& fill, const QColor& fillEnd);
  QSize sizeHint() const override { return {120, height_}; }
  QSize minimumSizeHint() const override { return {0, height_}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double fraction_ = 0;
  QColor track_ = QColor(255, 255, 255, 25);
  QColor fill_ = QColor(0x0A, 0x84, 0xFF);
  QColor fillEnd_;
  int height_;
};

}  // namespace ui
