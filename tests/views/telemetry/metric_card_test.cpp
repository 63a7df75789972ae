/*
 * Covers the parts of a metric card: the width of the progress fill, the painted bar, the card's
 * texts and theme colours, and the small memory figures in a row. Numbers are checked directly
 * where a function or getter gives them, and by sampling pixels of a rendered image where the
 * painting itself matters.
 */
#include "views/telemetry/metric_card.h"

#include "theme/theme_manager.h"
#include "widgets/colors.h"

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QImage>
#include <QSettings>
#include <limits>

// The fill is progress * width, held between a stub of 4 and the track width. The stub wins when
// the two conflict: 0.5 of a track 3 wide gives 4, not 1.5 or 3. NaN also ends at the stub and
// must not reach the painter.
TEST(MetricBar, FillWidthKeepsAStubAndStaysInsideTheTrack) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double progress;
    qreal width;
    qreal fill;
  };
  const Case cases[] = {
      {0, 200, 4},    {-0.5, 200, 4}, {nan, 200, 4},  {0.01, 200, 4}, {0.5, 200, 100},
      {1, 200, 200},  {1.5, 200, 200}, {0.5, 3, 4},   {1, 2, 4},      {0.5, 0, 4},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(metricBarFillWidth(c.progress, c.width), c.fill) << c.progress << " of " << c.width;
}

TEST(MetricBar, PaintsTheFillOverHalfOfA200PointTrack) {
  MetricBar bar;
  bar.resize(200, MetricBar::barHeight);
  bar.setAccentColor(QColor(255, 0, 0));
  bar.setProgress(0.5);
  EXPECT_DOUBLE_EQ(bar.fillWidth(), 100);
  QImage image(bar.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::black);
  bar.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  // The fill ends at x = 100, so the samples at 95 and 105 lie on either side of its edge.
  EXPECT_GT(image.pixelColor(10, 3).red(), 200);   // accent at the leading edge
  EXPECT_GT(image.pixelColor(95, 3).red(), 150);   // 70 % accent near the end of the fill
  EXPECT_LT(image.pixelColor(105, 3).red(), 40);   // the faint white track beyond it
  // The accent has no green and the backdrop is black, so a little green shows that the track
  // itself was painted.
  EXPECT_GT(image.pixelColor(105, 3).green(), 5);

  bar.setProgress(std::numeric_limits<double>::quiet_NaN());
  // Rendering paints over what the image already holds, so without a new fill the old bar would
  // show through the faint track.
  image.fill(Qt::black);
  bar.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  EXPECT_GT(image.pixelColor(2, 3).red(), 150);  // the stub
  EXPECT_LT(image.pixelColor(8, 3).red(), 40);
}

TEST(MetricCard, ShowsItsFieldsAndFollowsTheTheme) {
  // Removed before the theme manager is made, so that a theme saved earlier can't decide the
  // starting colours. The removal at the end keeps this test's choice from reaching later ones.
  QSettings().remove(ThemeManager::kSettingsKey);
  ThemeManager theme;
  MetricCard card("Processor Load", "37.4%", "User: 12% | System: 5%", "cpu", QColor(255, 0, 0), 0.374, &theme);
  EXPECT_EQ(card.title(), "Processor Load");
  EXPECT_EQ(card.value(), "37.4%");
  EXPECT_EQ(card.subtitle(), "User: 12% | System: 5%");
  EXPECT_DOUBLE_EQ(card.progress(), 0.374);
  EXPECT_EQ(card.accentColor(), QColor(255, 0, 0));

  card.resize(260, card.sizeHint().height());
  QImage before(card.size(), QImage::Format_ARGB32_Premultiplied);
  before.fill(Qt::black);
  card.render(&before, QPoint(), QRegion(), QWidget::DrawChildren);
  theme.setCurrentThemeName("Deep Ocean");
  QImage after(card.size(), QImage::Format_ARGB32_Premultiplied);
  after.fill(Qt::black);
  card.render(&after, QPoint(), QRegion(), QWidget::DrawChildren);
  // Near the bottom edge at mid width, to sample the card's own fill and not its texts.
  const QPoint inside(card.width() / 2, card.height() - 4);
  EXPECT_NE(before.pixel(inside), after.pixel(inside)) << "the card fill follows the theme";
  QSettings().remove(ThemeManager::kSettingsKey);
}

// Four pills share 860 points with three gaps of 20, which leaves 800 / 4 = 200 each. The pills
// are children of the row, which deletes them.
TEST(MemoryStatPill, TakesTheWidthOfferedAndKeepsItsContentLeading) {
  QWidget row;
  auto* layout = new QHBoxLayout(&row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(20);
  std::vector<MemoryStatPill*> pills;
  for (const char* title : {"Active", "Wired", "Compressed", "Free"}) {
    pills.push_back(new MemoryStatPill(title, "Zero KB", ui::system_color::green(), &row));
    layout->addWidget(pills.back(), 1);
  }
  row.resize(860, 60);
  row.show();
  for (MemoryStatPill* pill : pills) EXPECT_EQ(pill->width(), 200) << pill->title().toStdString();

  QImage image(pills[0]->size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::black);
  pills[0]->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  // Finds the rightmost column with a painted pixel. A pill 200 wide must keep its content in the
  // left half, so the extra width stays empty at the trailing side.
  int rightmost = 0;
  for (int x = 0; x < image.width(); ++x)
    for (int y = 0; y < image.height(); ++y)
      if (image.pixel(x, y) != qRgb(0, 0, 0)) rightmost = std::max(rightmost, x);
  EXPECT_LT(rightmost, 100) << "dot, caption and figure stay at the leading edge";
}
