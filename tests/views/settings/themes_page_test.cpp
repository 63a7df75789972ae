/*
 * Drives the theme selection page and its cards as a user would, with clicks, tab focus and
 * resizing, and checks what reaches the theme manager and the stored settings. A click on a card
 * goes to the manager, which announces the name and stores it; the cards then restyle themselves,
 * and the tests read the result back through the card styles. The stored theme name is state that
 * outlives a manager, so the fixture removes it around each test. Other tests measure card heights
 * and text cuts with the same fonts the page uses, so they don't depend on fixed pixel values.
 */
#include "views/settings/themes_page.h"

#include "widgets/buttons.h"
#include "widgets/paint.h"
#include "widgets/fonts.h"
#include "widgets/panels.h"
#include "platform/workspace.h"
#include "theme/app_theme.h"
#include "theme/theme_manager.h"

#include "focus_ring_support.h"
#include "ui_test_support.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using testing_support::RecordingWorkspace;

// The fields are the address, its mail link and the guides link, in that order. The help card test
// compares the second and third with what the buttons open.
SupportContact testContact() {
  return {QStringLiteral("support@quivane.app"), QStringLiteral("mailto:support@quivane.app"),
          QStringLiteral("https://quivane.app/guides/")};
}

class ThemesPage : public ::testing::Test {
 protected:
  // Settings persist between managers and between runs, so a theme left by an earlier test would
  // change which card starts out marked. Clearing before as well as after also covers a run that
  // stopped halfway.
  void SetUp() override { QSettings().remove(ThemeManager::kSettingsKey); }
  void TearDown() override { QSettings().remove(ThemeManager::kSettingsKey); }

  // Gathers every marked card, not just the first, so comparing with a one-element vector also
  // proves that no second card carries a checkmark.
  std::vector<AppTheme> marked(const ThemeSelectorView& page) {
    std::vector<AppTheme> out;
    for (ThemeCard* card : page.cards())
      if (card->style().showsCheckmark) out.push_back(card->theme());
    return out;
  }
};

}  // namespace

TEST_F(ThemesPage, CardStyleMarksOnlyTheCurrentTheme) {
  for (AppTheme current : app_theme::allCases())
    for (AppTheme card : app_theme::allCases()) {
      const ThemeCardStyle style = themeCardStyle(card, current);
      EXPECT_EQ(style.showsCheckmark, card == current);
      EXPECT_EQ(style.outlineWidth, card == current ? 2 : 1);
      EXPECT_EQ(style.outline, card == current ? app_theme::accent(card) : app_theme::border(card));
    }
}

TEST_F(ThemesPage, CardsInOrderWithObsidianMarkedByDefaultAndForUnknownNames) {
  ThemeManager manager;
  ThemeSelectorView page(&manager, testContact());
  // Stops the test here if the count is off, because the loop below indexes up to 3.
  ASSERT_EQ(page.cards().size(), 4u);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(page.cards()[i]->theme(), app_theme::allCases()[i]);
  EXPECT_EQ(marked(page), std::vector<AppTheme>{AppTheme::obsidian});
  // Falling back to the default must not write it: the key stays absent until a theme is chosen.
  EXPECT_FALSE(QSettings().contains(ThemeManager::kSettingsKey));

  // Differs from the stored form "Deep Ocean" only in case, so this also shows that names are
  // matched exactly and that a mismatch falls back to obsidian.
  QSettings().setValue(ThemeManager::kSettingsKey, "deep ocean");
  ThemeManager stale;
  ThemeSelectorView stalePage(&stale, testContact());
  EXPECT_EQ(marked(stalePage), std::vector<AppTheme>{AppTheme::obsidian});
}

TEST_F(ThemesPage, ClickingACardChoosesAndPersistsItsTheme) {
  ThemeManager manager;
  ThemeSelectorView page(&manager, testContact());
  page.resize(800, 600);
  page.show();
  // The spy counts from here on and is not reset, so the second click below brings it to 2.
  QSignalSpy announced(&manager, &ThemeManager::currentThemeNameChanged);
  ThemeCard* ocean = page.cards()[2];
  QTest::mouseClick(ocean, Qt::LeftButton);
  EXPECT_EQ(announced.count(), 1);
  EXPECT_EQ(manager.current(), AppTheme::ocean);
  EXPECT_EQ(marked(page), std::vector<AppTheme>{AppTheme::ocean});
  EXPECT_EQ(QSettings().value(ThemeManager::kSettingsKey).toString(), "Deep Ocean");
  // The next run starts with the choice.
  ThemeManager nextRun;
  EXPECT_EQ(nextRun.current(), AppTheme::ocean);

  // Clicking the marked card announces the same name again.
  QTest::mouseClick(ocean, Qt::LeftButton);
  EXPECT_EQ(announced.count(), 2);
  EXPECT_EQ(marked(page), std::vector<AppTheme>{AppTheme::ocean});
}

TEST_F(ThemesPage, HelpCardButtonsOpenTheSupportLinks) {
  ThemeManager manager;
  // The test keeps its own shared reference so it can read what was opened after the page has used
  // the workspace.
  auto workspace = std::make_shared<RecordingWorkspace>();
  ThemeSelectorView page(&manager, testContact(), workspace);
  page.show();
  EXPECT_EQ(page.emailButton()->text(), "Email Support");
  EXPECT_EQ(page.guidesButton()->text(), "Help Guides");
  QTest::mouseClick(page.emailButton(), Qt::LeftButton);
  QTest::mouseClick(page.guidesButton(), Qt::LeftButton);
  EXPECT_EQ(workspace->opened, (std::vector<QString>{"mailto:support@quivane.app", "https://quivane.app/guides/"}));
}

// A contact that is not set leaves out what uses it; with none, the help card goes.
TEST_F(ThemesPage, HelpCardLeavesOutUnsetContacts) {
  ThemeManager manager;
  const struct {
    const char* what;
    SupportContact contact;
    bool card, email, guides;
  } cases[] = {
      {"none", {}, false, false, false},
      {"an address", {"help@example.org", "mailto:help@example.org", ""}, true, true, false},
      {"a guides page", {"", "", "https://example.org/guides/"}, true, false, true},
  };
  for (const auto& c : cases) {
    ThemeSelectorView page(&manager, c.contact);
    page.show();
    // isVisible needs the page to be shown, hence the show call above. The buttons use
    // isVisibleTo, which also gives false when a parent below the page, such as the card, is
    // hidden.
    EXPECT_EQ(page.helpCard()->isVisible(), c.card) << c.what;
    EXPECT_EQ(page.emailButton()->isVisibleTo(&page), c.email) << c.what;
    EXPECT_EQ(page.guidesButton()->isVisibleTo(&page), c.guides) << c.what;
  }
}

TEST_F(ThemesPage, DescriptionsAndTheTwoLineCut) {
  EXPECT_EQ(themeDescription(AppTheme::forest), "Deep woodland greens with emerald neon and sage highlights.");
  const QFont font = ui::font(11);
  // Sixty words are far more than two lines of 120 can hold, so the second line has to be cut.
  const QString longText = QString("word ").repeated(60).trimmed();
  const QStringList lines = firstTwoLines(longText, font, 120);
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[1].endsWith(QChar(0x2026)));
  // The ellipsis counts towards the width: the cut has to leave room for it.
  EXPECT_LE(QFontMetrics(font).horizontalAdvance(lines[1]), 120);
  EXPECT_EQ(firstTwoLines("short", font, 120), QStringList{"short"});
}

TEST_F(ThemesPage, CardsAreAsTallAsTheirContent) {
  ThemeManager manager;
  ThemeCard card(AppTheme::aurora, &manager);
  const int lineHeight = QFontMetrics(ui::font(11)).height();
  // One line of description when it fits, two when it wraps, never more.
  EXPECT_EQ(card.heightForWidth(180) - card.heightForWidth(2000), lineHeight);
  // At 60 the text would need more lines than at 180, yet the height stays that of two lines
  // because the rest is cut.
  EXPECT_EQ(card.heightForWidth(60), card.heightForWidth(180));

  ThemeSelectorView page(&manager, testContact());
  page.resize(1200, 800);
  page.show();
  for (ThemeCard* shown : page.cards()) EXPECT_EQ(shown->height(), shown->heightForWidth(shown->width()));
}

// The cards of a row share their top edge, and all four cards one height, also where one
// description wraps and another does not.
TEST_F(ThemesPage, AllCardsShareOneHeight) {
  ThemeManager manager;
  // The page's width in windows of 1040 and 1280 points, and the widest at which Forest Emerald's
  // description wraps while Obsidian Dark's fits on one line.
  std::vector<int> widths = {810, 1050};
  for (int width = 1400; width > 400; width -= 2) {
    // Repeats the page's own arithmetic for the text width of one of two cards in a row: 1050
    // gives (1050 - 48) / 2 - 32 = 469. It has to follow the layout if that changes. Stepping the
    // page width by 2 lowers the text width by 1, so no text width is skipped.
    const int text = (width - 40 - 8) / 2 - 32;
    if (firstTwoLines(themeDescription(AppTheme::forest), ui::font(11), text).size() == 2 &&
        firstTwoLines(themeDescription(AppTheme::obsidian), ui::font(11), text).size() == 1) {
      widths.push_back(width);
      break;
    }
  }
  // Fails if the search found no width, as the uneven wrapping this test is about would then go
  // unchecked.
  ASSERT_EQ(widths.size(), 3u);
  for (int width : widths) {
    SCOPED_TRACE(width);
    ThemeSelectorView page(&manager, testContact());
    page.resize(width, 680);
    page.show();
    QCoreApplication::processEvents();
    const std::vector<ThemeCard*>& cards = page.cards();
    ASSERT_EQ(cards.size(), 4u);
    // Two cards to a row: indices 0 and 1 share one top edge, 2 and 3 the other.
    for (size_t row = 0; row < 2; ++row) EXPECT_EQ(cards[2 * row]->y(), cards[2 * row + 1]->y());
    for (const ThemeCard* card : cards) {
      EXPECT_EQ(card->height(), cards[0]->height()) << app_theme::rawValue(card->theme()).toStdString();
      EXPECT_EQ(card->height(), card->heightForWidth(card->width()));
    }
  }
}

// Tabbing through the cards rings the focused one in the chosen theme's accent; a click rings none.
TEST_F(ThemesPage, TheCardTabbedToShowsTheRingInTheChosenAccent) {
  ThemeManager manager;
  // The chosen theme differs from that of the card tabbed to, so a ring in forest's own accent
  // would not pass.
  manager.setCurrentThemeName(QStringLiteral("Deep Ocean"));
  ThemeSelectorView page(&manager, testContact());
  page.resize(810, 680);
  ThemeCard* forest = page.cards()[1];
  const testing_support::FocusImages images = testing_support::focusImages(page, page.cards()[0], forest, forest);
  // Without this, a tab that never reached the card would show up below as a missing ring.
  ASSERT_TRUE(images.tabReached);
  const QColor ocean = app_theme::accent(AppTheme::ocean);
  EXPECT_EQ(ui::focusRingColor(), ocean);
  EXPECT_EQ(testing_support::newPixelsOf(images.mouse, images.unfocused, ocean), 0);
  // A ring round the card covers at least one card width of pixels, so a few stray pixels in the
  // accent colour are not enough.
  EXPECT_GE(testing_support::newPixelsOf(images.keyboard, images.unfocused, ocean), forest->width());
}
