#pragma once

#include "views/care/care_rules.h"

#include <QWidget>

// The health-score ring: a faint track, a gradient arc over score / 100 of the circle, clockwise
// from the top, and the score in per cent with "HEALTH" in the middle. The ring's line is centred on
// a 120-point circle, so the widget keeps half the line width around it.
class ScoreRing : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kDiameter = 120;
  static constexpr int kLineWidth = 10;
  static constexpr int kMargin = kLineWidth / 2;

  explicit ScoreRing(QWidget* parent = nullptr);
  void setScore(int score, const ui::ThemeColors& theme);
  int score() const { return score_; }
  QString scoreText() const;
  const care::ScoreRingStyle& style() const { return style_; }
  QSize sizeHint() const override { return {kDiameter + 2 * kMargin, kDiameter + 2 * kMargin}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int score_ = 0;
  care::ScoreRingStyle style_{0, {}, {}};
};
