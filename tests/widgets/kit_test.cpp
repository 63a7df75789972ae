#include "widgets/alerts.h"
#include "widgets/buttons.h"
#include "widgets/check_boxes.h"
#include "widgets/colors.h"
#include "widgets/fields.h"
#include "widgets/fonts.h"
#include "widgets/labels.h"
#include "widgets/page.h"
#include "widgets/pickers.h"
#include "widgets/progress.h"

#include "ui_test_support.h"
#include "test_support.h"

#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

using namespace testing_support;

namespace {

struct MarkedCase {
  const char* marked;
  const char* shown;
  std::vector<std::pair<int, int>> bold;  // start, length
  std::vector<std::pair<int, int>> code;
};

TEST(MarkedText, BoldAndCodeRunsLoseTheirMarks) {
  const QFont base = ui::font(12);
  const QFont code = ui::monospacedFont(11);
  const MarkedCase cases[] = {
      {"plain <b>&amp;</b>", "plain <b>&amp;</b>", {}, {}},
      {"a **bold** b", "a bold b", {{2, 4}}, {}},
      {"run `rm -rf` here", "run rm -rf here", {}, {{4, 6}}},
      {"**x** and `y` and **z**", "x and y and z", {{0, 1}, {12, 1}}, {{6, 1}}},
      {"open **never closed", "open **never closed", {}, {}},
      {"a `` b ****", "a `` b ****", {}, {}},
      {"one\n**two**", "one\u2028two", {{4, 3}}, {}},
  };
  for (const MarkedCase& c : cases) {
    const ui::MarkedText parsed = ui::parseMarkedText(QString::fromUtf8(c.marked), base, code);
    EXPECT_EQ(parsed.text, QString::fromUtf8(c.shown)) << c.marked;
    std::vector<std::pair<int, int>> bold, mono;
    for (const QTextLayout::FormatRange& range : parsed.formats) {
      if (range.format.font().bold())
        bold.emplace_back(range.start, range.length);
      else
        mono.emplace_back(range.start, range.length);
    }
    EXPECT_EQ(bold, c.bold) << c.marked;
    EXPECT_EQ(mono, c.code) << c.marked;
  }
}

TEST(MarkedText, LabelWrapsAtItsWidth) {
  ui::MarkedTextLabel label(QStringLiteral("**Developer caches** are rebuilt by `npm install` when needed, so nothing is lost"),
                            ui::font(12), Qt::white, 2);
  EXPECT_EQ(label.text(), "Developer caches are rebuilt by npm install when needed, so nothing is lost");
  EXPECT_GT(label.heightForWidth(80), label.heightForWidth(2000));
}

TEST(BarFill, FractionsAreClampedAndNaNIsEmpty) {
  const struct {
    double fraction;
    qreal width;
    qreal filled;
  } cases[] = {{0, 200, 0}, {0.5, 200, 100}, {1, 200, 200}, {1.7, 200, 200}, {-0.2, 200, 0}, {NAN, 200, 0}, {0.5, 0, 0}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(ui::barFillWidth(c.fraction, c.width), c.filled) << c.fraction;
}

TEST(MirrorCheckBox, AClickAsksAndShowsOnlyWhatItIsGiven) {
  ui::MirrorCheckBox box;
  box.show();
  QSignalSpy asked(&box, &ui::MirrorCheckBox::toggleRequested);
  QTest::mouseClick(&box, Qt::LeftButton);
  EXPECT_EQ(asked.count(), 1);
  EXPECT_EQ(box.state(), ui::CheckState::off);  // the model did not answer
  box.setState(ui::CheckState::mixed);
  QTest::mouseClick(&box, Qt::LeftButton);
  EXPECT_EQ(asked.count(), 2);
  EXPECT_EQ(box.state(), ui::CheckState::mixed);
}

TEST(SegmentedPicker, ExclusiveAndEmitsOnlyForANewChoice) {
  ui::SegmentedPicker picker({{QStringLiteral("Installed Apps"), QStringLiteral("square.grid.2x2")},
                              {QStringLiteral("Orphaned Residues"), QString()}});
  picker.show();
  QSignalSpy changed(&picker, &ui::SegmentedPicker::currentIndexChanged);
  QTest::mouseClick(picker.button(0), Qt::LeftButton);
  EXPECT_EQ(changed.count(), 0);
  QTest::mouseClick(picker.button(1), Qt::LeftButton);
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed.at(0).at(0).toInt(), 1);
  EXPECT_EQ(picker.currentIndex(), 1);
  EXPECT_TRUE(picker.button(1)->property("active").toBool());
  EXPECT_FALSE(picker.button(0)->property("active").toBool());
  picker.setCurrentIndex(5);  // out of range: ignored
  EXPECT_EQ(picker.currentIndex(), 1);
}

TEST(SpinningSymbolButton, TurnsWhileSpinningAndSettlesAtRest) {
  ui::SpinningSymbolButton button(QStringLiteral("Scan Again"));
  button.setSymbol(QStringLiteral("arrow.clockwise"), 12);
  button.show();
  button.setSpinning(true);
  EXPECT_TRUE(waitUntil([&] { return button.symbolAngle() > 30; }, std::chrono::seconds(2)));
  button.setSpinning(false);
  EXPECT_TRUE(waitUntil([&] { return std::abs(std::fmod(button.symbolAngle(), 360.0)) < 0.01; }, std::chrono::seconds(2)));
}

TEST(Badge, SizedByItsTextAndInsetsAndPaintedInItsColours) {
  const QFont font = ui::font(9, QFont::Bold);
  ui::Badge badge(QStringLiteral("DRY RUN"), font);
  badge.setInsets(6, 2);
  const QFontMetricsF metrics(font);
  EXPECT_EQ(badge.sizeHint(),
            QSize(int(std::ceil(metrics.horizontalAdvance("DRY RUN") + 12)), int(std::ceil(metrics.height() + 4))));
  badge.setColors(Qt::black, QColor(0, 200, 255));
  badge.resize(badge.sizeHint());
  const QColor fill(0, 200, 255);
  badge.setCornerRadius(0);
  EXPECT_EQ(badge.grab().toImage().pixelColor(0, 0), fill) << "square corners";
  badge.setCornerRadius(-1);  // a capsule
  const QImage capsule = badge.grab().toImage();
  EXPECT_NE(capsule.pixelColor(0, 0), fill) << "corners rounded to half the height";
  EXPECT_EQ(capsule.pixelColor(capsule.width() / 2, 0), fill);
}

TEST(SearchField, ClearButtonShowsWithTextAndClears) {
  ui::SearchField field(QStringLiteral("Search apps"));
  field.show();
  QSignalSpy changed(&field, &ui::SearchField::textChanged);
  EXPECT_FALSE(field.clearButton()->isVisible());
  QTest::keyClicks(field.lineEdit(), "xc");
  EXPECT_EQ(field.text(), "xc");
  EXPECT_TRUE(field.clearButton()->isVisible());
  QTest::mouseClick(field.clearButton(), Qt::LeftButton);
  EXPECT_EQ(field.text(), "");
  EXPECT_FALSE(field.clearButton()->isVisible());
  EXPECT_EQ(changed.count(), 3);
}

TEST(Alerts, ConfirmationIsDecidedByTheButtonClicked) {
  QWidget parent;
  parent.show();
  AlertSeen seen;
  answerNextAlert(QStringLiteral("Move to Trash"), &seen);
  EXPECT_TRUE(ui::confirmDestructive(&parent, QStringLiteral("Trash 2 files?"), QStringLiteral("<b>a</b> & b"),
                                     QStringLiteral("Move to Trash")));
  EXPECT_EQ(seen.text, "Trash 2 files?");
  EXPECT_EQ(seen.informativeText, "<b>a</b> & b");
  EXPECT_EQ(seen.informativeFormat, Qt::PlainText);
  EXPECT_EQ(seen.buttons, (QStringList{"Cancel", "Move to Trash"}));

  answerNextAlert(QStringLiteral("Cancel"));
  EXPECT_FALSE(ui::confirmDestructive(&parent, QStringLiteral("t"), QStringLiteral("i"), QStringLiteral("Delete")));

  onNextModal([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
  EXPECT_FALSE(ui::confirmDestructive(&parent, QStringLiteral("t"), QStringLiteral("i"), QStringLiteral("Delete")));

  AlertSeen result;
  answerNextAlert(QStringLiteral("OK"), &result);
  ui::showResult(&parent, QStringLiteral("Done"), QStringLiteral("Moved 2 files."));
  EXPECT_EQ(result.buttons, QStringList{"OK"});
}

class CountingPage : public ui::Page {
 public:
  int appearances = 0;
  int disappearances = 0;

 protected:
  void appeared() override { ++appearances; }
  void disappeared() override { ++disappearances; }
};

TEST(Page, AppearsOnEachShowByTheProgram) {
  CountingPage page;
  page.show();
  EXPECT_EQ(page.appearances, 1);
  page.hide();
  EXPECT_EQ(page.disappearances, 1);
  page.show();
  EXPECT_EQ(page.appearances, 2);
}

TEST(Colors, OpacityIsClamped) {
  EXPECT_DOUBLE_EQ(ui::withAlpha(QColor(255, 0, 0, 255), 1.6).alphaF(), 1.0);
  EXPECT_NEAR(ui::withAlpha(QColor(255, 0, 0, 128), 0.5).alphaF(), 0.25, 0.01);
  EXPECT_DOUBLE_EQ(ui::withAlpha(QColor(255, 0, 0), -1).alphaF(), 0.0);
}

}  // namespace
