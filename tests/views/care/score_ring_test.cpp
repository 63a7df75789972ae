#include "views/care/score_ring.h"

#include "theme/app_theme.h"
#include "widgets/colors.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <cmath>

namespace {

// The colour on the ring's circle at `degrees` clockwise from the top.
QColor onCircle(const QImage& image, double degrees) {
  const double centre = ScoreRing::kMargin + ScoreRing::kDiameter / 2.0;
  const double radius = ScoreRing::kDiameter / 2.0;
  const double a = degrees * M_PI / 180.0;
  return image.pixelColor(int(std::lround(centre + radius * std::sin(a))),
                          int(std::lround(centre - radius * std::cos(a))));
}

bool isArc(const QColor& c) { return c.alpha() > 200 && std::max({c.red(), c.green(), c.blue()}) > 120; }

}  // namespace

TEST(ScoreRing, TheArcRunsClockwiseFromTheTopOverTheScoresShare) {
  ScoreRing ring;
  ring.setAttribute(Qt::WA_TranslucentBackground);
  struct Case {
    int score;
    std::vector<double> arc;    // degrees clockwise from the top that the arc covers
    std::vector<double> track;  // and that only the faint track covers
  };
  const Case cases[] = {
      {25, {10, 45, 80}, {100, 180, 270, 315}},
      {79, {45, 180, 270}, {300, 330}},
      {100, {10, 90, 180, 270, 350}, {}},
  };
  for (const Case& c : cases) {
    ring.setScore(c.score, ui::colorsOf(AppTheme::obsidian));
    const QImage image = ring.grab().toImage();
    for (double d : c.arc) EXPECT_TRUE(isArc(onCircle(image, d))) << c.score << " at " << d;
    for (double d : c.track) EXPECT_FALSE(isArc(onCircle(image, d))) << c.score << " at " << d;
  }
  EXPECT_EQ(ring.scoreText(), "100%");
}
