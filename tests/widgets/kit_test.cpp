/*
 * Drives the widget kit the way a user and its host program would: it builds a widget, clicks or
 * types into it, and reads back state, signals, geometry or grabbed pixels. Expected sizes are
 * computed from font metrics or compared with each other, so the tests do not depend on which
 * fonts are installed. Modal alerts block their caller, so the answer is always queued before the
 * call that opens the alert. Checks that read a laid out position or line count process pending
 * events first.
 */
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
#include "widgets/texts.h"

#include "ui_test_support.h"
#include "test_support.h"

#include <QSignalSpy>
#include <QTextLayout>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// The run offsets count characters of `shown`, after the marks are gone, not of `marked`. In "a
// **bold** b" the bold run therefore starts at 2, where the first asterisk stood.
struct MarkedCase {
  const char* marked;
  const char* shown;
  std::vector<std::pair<int, int>> bold;  // start, length
  std::vector<std::pair<int, int>> code;
};

// Marks count only in pairs with something between them: an unclosed "**" and the empty "``" and
// "****" stay in the text as typed. HTML is not interpreted either. In the fourth case removing
// the marks leaves "x and y and z", so x is at 0, y at 6 and z at 12. A newline becomes U+2028,
// which breaks the line inside one text layout and still takes one character, so "two" starts at
// 4.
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
      // A range that is not bold lands in the code list, so a stray format over plain text fails
      // the test as an unexpected code run. The lists are compared in order, which also fixes the
      // order of the ranges.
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
  // Only the order of the two heights is checked, since the exact line height depends on the font.
  EXPECT_GT(label.heightForWidth(80), label.heightForWidth(2000));
}

// The fill is fraction times width, with the fraction held to 0 to 1: 0.5 of 200 gives 100, while
// 1.7 gives 200 and -0.2 gives 0. NaN needs a case of its own because each ordered comparison with
// it is false, so it can slip through a clamp made of comparisons.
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
  // The mixed state makes the second click telling: a box that toggled itself would leave it,
  // while this one must keep what setState gave it.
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
  // The first option is already the chosen one, so clicking it must emit nothing.
  QTest::mouseClick(picker.button(0), Qt::LeftButton);
  EXPECT_EQ(changed.count(), 0);
  QTest::mouseClick(picker.button(1), Qt::LeftButton);
  // Fatal on failure, because the next line reads the first recorded signal and there must be one.
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed.at(0).at(0).toInt(), 1);
  EXPECT_EQ(picker.currentIndex(), 1);
  EXPECT_TRUE(picker.button(1)->property("active").toBool());
  EXPECT_FALSE(picker.button(0)->property("active").toBool());
  picker.setCurrentIndex(5);  // out of range: ignored
  EXPECT_EQ(picker.currentIndex(), 1);
}

// The chosen option's bold text has its width reserved: choosing moves no option and resizes nothing.
TEST(SegmentedPicker, ChoosingMovesNoLabel) {
  ui::SegmentedPicker picker(
      {{QStringLiteral("Installed Apps (12)"), {}}, {QStringLiteral("Orphaned Residues (0)"), {}}});
  picker.show();
  // Pending events are processed before the read, so that a layout change caused by a new choice
  // has taken effect. Without that the old positions could be compared with themselves.
  const auto geometries = [&] {
    QApplication::processEvents();
    return std::vector<QRect>{picker.button(0)->geometry(), picker.button(1)->geometry()};
  };
  const QSize size = picker.sizeHint();
  const std::vector<QRect> first = geometries();
  picker.setCurrentIndex(1);
  EXPECT_EQ(geometries(), first);
  EXPECT_EQ(picker.sizeHint(), size);
  // Each label is centred in the width reserved for it, chosen or not.
  for (int index : {0, 1}) {
    ui::PillButton* button = picker.button(index);
    const QImage image = button->grab().toImage();
    // Starting values for an empty range: if no pixel qualifies, right stays below left and the
    // assertion after the loops stops the test.
    int left = image.width(), right = -1;
    // Finds the leftmost and rightmost columns holding bright, nearly opaque pixels, which are
    // taken as the extent of the label.
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (qGray(image.pixel(x, y)) > 120 && qAlpha(image.pixel(x, y)) > 200) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
    ASSERT_GE(right, left) << index;
    // Compares the left and right margins. In an image 100 wide with ink from column 10 to 89,
    // both are 10. Two pixels of difference are allowed for glyph shape and rounding.
    EXPECT_LE(std::abs(left - (image.width() - 1 - right)), 2) << index;
  }
}

TEST(SpinningSymbolButton, TurnsWhileSpinningAndSettlesAtRest) {
  ui::SpinningSymbolButton button(QStringLiteral("Scan Again"));
  button.setSymbol(QStringLiteral("arrow.clockwise"), 12);
  button.show();
  button.setSpinning(true);
  EXPECT_TRUE(waitUntil([&] { return button.symbolAngle() > 30; }, std::chrono::seconds(2)));
  button.setSpinning(false);
  // The remainder lets the symbol rest after any number of full turns: 0, 360 and 720 all pass.
  // Stopping at an arbitrary angle does not.
  EXPECT_TRUE(waitUntil([&] { return std::abs(std::fmod(button.symbolAngle(), 360.0)) < 0.01; }, std::chrono::seconds(2)));
}

// The spread between the lightest and the darkest pixel of a widget's drawing.
int lumaRange(QWidget& widget) {
  const QImage image = widget.grab().toImage();
  // Both ends start inverted so that the first pixel sets them. Alpha plays no part, as qGray
  // looks at the colour channels only.
  int low = 255, high = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const int luma = qGray(image.pixel(x, y));
      low = std::min(low, luma);
      high = std::max(high, luma);
    }
  return high - low;
}

TEST(Buttons, ADisabledButtonIsDrawnDimmed) {
  auto pill = std::make_unique<ui::PillButton>(QStringLiteral("Scan Duplicates"));
  pill->setSymbol(QStringLiteral("arrow.clockwise"), 12);
  pill->setColors(Qt::white, QColor(0x0A, 0x84, 0xFF), Qt::transparent);
  auto spinning = std::make_unique<ui::SpinningSymbolButton>(QStringLiteral("Scan Apps"));
  spinning->setSymbol(QStringLiteral("arrow.clockwise"), 12);
  spinning->setColors(Qt::white, ui::withAlpha(QColor(Qt::white), 0.08), Qt::transparent);
  auto bordered = std::make_unique<ui::TextButton>(QStringLiteral("Open System Settings"), false);
  auto prominent = std::make_unique<ui::TextButton>(QStringLiteral("Start Scan"), true);
  const std::pair<const char*, QAbstractButton*> cases[] = {
      {"pill", pill.get()}, {"spinning", spinning.get()}, {"bordered", bordered.get()}, {"prominent", prominent.get()}};
  for (const auto& [name, button] : cases) {
    // The buttons are neither shown nor placed in a layout, so they need an explicit size before
    // being grabbed.
    button->resize(button->sizeHint());
    const QImage enabled = button->grab().toImage();
    const int enabledRange = lumaRange(*button);
    button->setEnabled(false);
    EXPECT_NE(button->grab().toImage(), enabled) << name;
    // Dimming has to cost more than a quarter of the contrast: a button with a range of 200 must
    // drop below 150. Checking only that the images differ would accept a barely visible change.
    EXPECT_LT(lumaRange(*button), enabledRange * 3 / 4) << name << ": lower contrast";
    button->setEnabled(true);
    EXPECT_EQ(button->grab().toImage(), enabled) << name << ": enabled again, drawn as before";
  }
}

TEST(PageTitles, TheTitleWrapsBetweenWordsAndTheSubtitleEndsWithAnEllipsis) {
  ui::PageTitles titles(
      QStringLiteral("App Uninstaller & Leftover Cleaner"),
      QStringLiteral("Completely remove apps and wipe hidden ~/Library caches, containers, and residues"));
  // Measured in the title's own font, so the widths derived here match what the label draws.
  const QFontMetricsF metrics(titles.title()->textFont());
  const int titleWidth = int(std::ceil(metrics.horizontalAdvance(titles.title()->text())));
  const int widestWord = int(std::ceil(metrics.horizontalAdvance(QStringLiteral("Uninstaller"))));
  EXPECT_GE(titles.minimumSizeHint().width(), widestWord) << "never narrower than a word";
  EXPECT_LT(titles.minimumSizeHint().width(), titleWidth);
  // Widths run from roomy to tightest: everything fits, then the title alone fits on one line,
  // then it needs two lines, then it is as narrow as allowed. The last case accepts three to five
  // lines because which words share a line depends on the font.
  const struct {
    int width;
    int fewestTitleLines, mostTitleLines;
    bool subtitleWhole;
  } cases[] = {{titles.sizeHint().width(), 1, 1, true},
               {titleWidth + 4, 1, 1, false},
               {titleWidth * 2 / 3, 2, 2, false},
               {titles.minimumSizeHint().width(), 3, 5, false}};
  titles.show();
  for (const auto& c : cases) {
    // The height is asked for at the same width, since wrapping the title makes the widget taller
    // as it narrows.
    titles.resize(c.width, titles.heightForWidth(c.width));
    QApplication::processEvents();
    EXPECT_GE(titles.title()->lineCount(), c.fewestTitleLines) << c.width;
    EXPECT_LE(titles.title()->lineCount(), c.mostTitleLines) << c.width;
    // The label must be at least as tall as its wrapped text needs, or the last line would be cut
    // off.
    EXPECT_GE(titles.title()->height(), titles.title()->heightForWidth(titles.title()->width())) << c.width;
    const QString subtitle = titles.subtitle()->shownText();
    if (c.subtitleWhole)
      EXPECT_EQ(subtitle, titles.subtitle()->text()) << c.width;
    else
      EXPECT_TRUE(subtitle.endsWith(QChar(0x2026)) && subtitle.size() < titles.subtitle()->text().size()) << c.width;
  }
}

// Insets apply on both sides, so 6 and 2 add 12 to the text's width and 4 to its height.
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
  // A negative radius selects the capsule shape. Its rounding leaves the corner pixel unfilled but
  // does not reach the middle of the top edge, so that pixel still has the fill colour.
  badge.setCornerRadius(-1);  // a capsule
  const QImage capsule = badge.grab().toImage();
  EXPECT_NE(capsule.pixelColor(0, 0), fill) << "corners rounded to half the height";
  EXPECT_EQ(capsule.pixelColor(capsule.width() / 2, 0), fill);
}

TEST(SearchField, ClearButtonShowsWithTextAndClears) {
  ui::SearchField field(QStringLiteral("Search apps"));
  // Needed for the visibility checks: isVisible is false for a child whose parent is not shown.
  field.show();
  QSignalSpy changed(&field, &ui::SearchField::textChanged);
  EXPECT_FALSE(field.clearButton()->isVisible());
  QTest::keyClicks(field.lineEdit(), "xc");
  EXPECT_EQ(field.text(), "xc");
  EXPECT_TRUE(field.clearButton()->isVisible());
  QTest::mouseClick(field.clearButton(), Qt::LeftButton);
  EXPECT_EQ(field.text(), "");
  EXPECT_FALSE(field.clearButton()->isVisible());
  // One change for "x", one for "xc" and one for clearing.
  EXPECT_EQ(changed.count(), 3);
}

TEST(Alerts, ConfirmationIsDecidedByTheButtonClicked) {
  QWidget parent;
  parent.show();
  AlertSeen seen;
  // Queued first because confirmDestructive returns only after the alert is answered.
  answerNextAlert(QStringLiteral("Move to Trash"), &seen);
  EXPECT_TRUE(ui::confirmDestructive(&parent, QStringLiteral("Trash 2 files?"), QStringLiteral("<b>a</b> & b"),
                                     QStringLiteral("Move to Trash")));
  EXPECT_EQ(seen.text, "Trash 2 files?");
  EXPECT_EQ(seen.informativeText, "<b>a</b> & b");
  // Plain text format keeps names that contain markup, such as "<b>a</b> & b", from being rendered
  // as rich text.
  EXPECT_EQ(seen.informativeFormat, Qt::PlainText);
  EXPECT_EQ(seen.buttons, (QStringList{"Cancel", "Move to Trash"}));

  answerNextAlert(QStringLiteral("Cancel"));
  EXPECT_FALSE(ui::confirmDestructive(&parent, QStringLiteral("t"), QStringLiteral("i"), QStringLiteral("Delete")));

  // Closing the alert with Escape must count as a refusal, just like Cancel.
  onNextModal([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
  EXPECT_FALSE(ui::confirmDestructive(&parent, QStringLiteral("t"), QStringLiteral("i"), QStringLiteral("Delete")));

  AlertSeen result;
  answerNextAlert(QStringLiteral("OK"), &result);
  ui::showResult(&parent, ui::Outcome::success, QStringLiteral("Done"), QStringLiteral("Moved 2 files."));
  EXPECT_EQ(result.buttons, QStringList{"OK"});
}

// The line of the text laid out at the width that holds the character at `position`.
int lineHolding(const QString& text, const QFont& font, int width, int position) {
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WordWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  // Each line gets its width before the next is created, because the width decides where the next
  // line begins. createLine returns an invalid line once the text is used up.
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) line.setLineWidth(width);
  layout.endLayout();
  return layout.lineForTextPosition(position).lineNumber();
}

int linesAt(const QString& text, const QFont& font, int width) {
  return lineHolding(text, font, width, int(text.size()) - 1) + 1;
}

TEST(Alerts, TextsTakeAtMostThreeLinesAndNoWordIsBrokenAtItsHyphen) {
  const QFont font = QApplication::font();
  const char* texts[] = {
      "Selected cache and junk files will be moved safely to macOS Trash. Root-owned caches will prompt for "
      "administrator permission.",
      "This will move the application bundle and all selected ~/Library leftover files into the macOS Trash. You can "
      "restore them from Trash if needed.",
      "Uninstalled Some Application With A Long Name and moved the application bundle to Trash, but 12 selected "
      "leftover item(s) could not be moved.",
      "Moved 1234 duplicate files (12.34 GB) to Trash. 56 file(s) could not be removed due to permissions or lock "
      "attributes.",
      "Selected duplicate copies will be moved into macOS Trash. Original copies will remain untouched.",
  };
  for (const char* raw : texts) {
    const QString text = QString::fromUtf8(raw);
    const int width = ui::alertTextWidth(text, font);
    EXPECT_GE(width, 400) << raw;
    EXPECT_LE(linesAt(text, font, width), 3) << raw;
    // Walks through the hyphens until indexOf returns -1.
    for (qsizetype hyphen = text.indexOf('-'); hyphen > 0; hyphen = text.indexOf('-', hyphen + 1)) {
      // Only hyphens joining two letters matter, as in "Root-owned".
      if (!text[hyphen - 1].isLetter() || !text[hyphen + 1].isLetter()) continue;
      // The letters on either side of the hyphen must share a line. If they do not, the word was
      // split there.
      EXPECT_EQ(lineHolding(text, font, width, int(hyphen - 1)), lineHolding(text, font, width, int(hyphen + 1)))
          << raw;
    }
  }
  // Where a hyphenated word would be broken, the text is given more width; a short text the least.
  const QString rootOwned = QString::fromUtf8(texts[0]);
  // Index of the "o" in "owned". Two places back, past the hyphen, is the "t" of "Root".
  const int rootLast = int(rootOwned.indexOf(QStringLiteral("owned")));
  int breaking = 0;
  // Passes each width as the starting width and skips those where plain wrapping keeps the word
  // whole. At the others the chosen width has to be larger than the one given.
  for (int width = 300; width < 640; width += 2) {
    if (lineHolding(rootOwned, font, width, rootLast - 2) == lineHolding(rootOwned, font, width, rootLast)) continue;
    ++breaking;
    EXPECT_GT(ui::alertTextWidth(rootOwned, font, width), width);
  }
  // Guards against an empty check: if no width split the word, the loop would have verified
  // nothing.
  EXPECT_GT(breaking, 0) << "some width breaks \"Root-owned\"";
  EXPECT_EQ(ui::alertTextWidth(QStringLiteral("Done."), font), 400);
}

TEST(Alerts, TheShownTextHasTheChosenWidthAndTheResultItsOutcomesIcon) {
  QWidget parent;
  parent.show();
  const QString text = QStringLiteral(
      "Selected cache and junk files will be moved safely to macOS Trash. Root-owned caches will prompt for "
      "administrator permission.");
  AlertSeen confirmation;
  answerNextAlert(QStringLiteral("Cancel"), &confirmation);
  ui::confirmDestructive(&parent, QStringLiteral("Clean Selected Items?"), text, QStringLiteral("Move to Trash"));
  EXPECT_EQ(confirmation.icon, QMessageBox::Warning);
  // Ties the alert to alertTextWidth: the informative text is really laid out at the computed
  // width, here wide enough for two or three lines.
  EXPECT_EQ(confirmation.informativeWidth, ui::alertTextWidth(text, QApplication::font()));
  EXPECT_GE(confirmation.informativeLines, 2);
  EXPECT_LE(confirmation.informativeLines, 3);

  const struct {
    ui::Outcome outcome;
    QMessageBox::Icon icon;
  } outcomes[] = {{ui::Outcome::success, QMessageBox::Information}, {ui::Outcome::failure, QMessageBox::Warning}};
  for (const auto& c : outcomes) {
    AlertSeen result;
    answerNextAlert(QStringLiteral("OK"), &result);
    ui::showResult(&parent, c.outcome, QStringLiteral("Done"), QStringLiteral("Moved 2 files."));
    EXPECT_EQ(result.icon, c.icon);
  }
}

// Counts calls to the two protected hooks, which the test can observe only by overriding them.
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
  // The second show counts again, so work done in appeared() runs on every return to the page, not
  // just the first.
  EXPECT_EQ(page.appearances, 2);
}

// The factor multiplies the colour's own alpha instead of replacing it: 128 of 255 is about 0.50,
// and half of that is about 0.25. The tolerance covers rounding of the stored alpha.
TEST(Colors, OpacityIsClamped) {
  EXPECT_DOUBLE_EQ(ui::withAlpha(QColor(255, 0, 0, 255), 1.6).alphaF(), 1.0);
  EXPECT_NEAR(ui::withAlpha(QColor(255, 0, 0, 128), 0.5).alphaF(), 0.25, 0.01);
  EXPECT_DOUBLE_EQ(ui::withAlpha(QColor(255, 0, 0), -1).alphaF(), 0.0);
}

// Only exactly 1 is singular, so 21 takes the plural. Five billion does not fit in 32 bits, so it
// shows that the count is not narrowed on its way into the text.
TEST(Texts, ACountTakesTheSingularOnlyForOne) {
  const std::pair<int64_t, const char*> cases[] = {{0, "0 files"},   {1, "1 file"},
                                                   {2, "2 files"},   {11, "11 files"},
                                                   {21, "21 files"}, {5'000'000'000, "5000000000 files"}};
  for (const auto& [count, text] : cases)
    EXPECT_EQ(ui::countedNoun(count, QStringLiteral("file"), QStringLiteral("files")), text) << count;
}

}  // namespace
