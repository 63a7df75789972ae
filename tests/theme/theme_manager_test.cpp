/*
 * Checks how the chosen theme is kept in QSettings and read back, and the fixed table of themes
 * with their names and colours. The fixture wipes the selectedTheme key around each of its tests
 * and reaches the store through short-lived QSettings objects of its own, so a manager is judged
 * by what is really persisted. The manager keeps the text as given and maps it to a theme on
 * reading, with obsidian for a name that matches none. A default-built QSettings takes its
 * location from application-wide settings, so these tests and the manager meet in one store.
 */
#include "theme/app_theme.h"
#include "theme/theme_manager.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <vector>

namespace {

class ThemeManagerTest : public ::testing::Test {
 protected:
  // Clearing before as well as after keeps a value left by an aborted run from changing the
  // result.
  void SetUp() override { clear(); }
  void TearDown() override { clear(); }
  static void clear() {
    QSettings settings;
    settings.remove("selectedTheme");
    settings.sync();
  }
  static QVariant stored() {
    QSettings settings;
    return settings.value("selectedTheme");
  }
  // Writes past the manager, so a test can plant a value as an earlier run would have left it.
  static void store(const QString& value) {
    QSettings settings;
    settings.setValue("selectedTheme", value);
    settings.sync();
  }
};

}  // namespace

TEST_F(ThemeManagerTest, NothingStoredGivesObsidianAndWritesNothing) {
  ThemeManager manager;
  EXPECT_EQ(manager.currentThemeName(), "Obsidian Dark");
  EXPECT_EQ(manager.current(), AppTheme::obsidian);
  // contains() tells an absent key from a stored default, so this fails if reading the fallback
  // also saved it.
  EXPECT_FALSE(QSettings().contains("selectedTheme"));
}

TEST_F(ThemeManagerTest, StoredNamesAndFallbacks) {
  const struct {
    const char* stored;
    AppTheme current;
  } cases[] = {
      {"Obsidian Dark", AppTheme::obsidian},
      {"Forest Emerald", AppTheme::forest},
      {"Deep Ocean", AppTheme::ocean},
      {"Aurora Borealis", AppTheme::aurora},
      {"deep ocean", AppTheme::obsidian},  // other letter case
      {"Deep Ocean ", AppTheme::obsidian},
      {"Deep Oecan", AppTheme::obsidian},
      {"", AppTheme::obsidian},
  };
  for (const auto& c : cases) {
    store(QString::fromUtf8(c.stored));
    // Built after the value is stored, as at a program start. For "deep ocean" current() gives
    // obsidian, yet the name and the stored text both stay "deep ocean".
    ThemeManager manager;
    EXPECT_EQ(manager.current(), c.current) << c.stored;
    EXPECT_EQ(manager.currentThemeName(), QString::fromUtf8(c.stored)) << "the stored text is kept";
    EXPECT_EQ(stored().toString(), QString::fromUtf8(c.stored));
  }
}

TEST_F(ThemeManagerTest, WriteStoresThenNotifiesOnceEvenWhenUnchanged) {
  ThemeManager manager;
  std::vector<AppTheme> seen;
  std::vector<QString> storedSeen;
  // The lambda runs inside the emit and reads the store at that moment, so storedSeen proves that
  // the value was written before the signal went out.
  QObject::connect(&manager, &ThemeManager::currentThemeNameChanged, [&] {
    seen.push_back(manager.current());
    storedSeen.push_back(stored().toString());
  });

  manager.setCurrentThemeName("Aurora Borealis");
  // An assertion, since seen[0] below would be out of range if no signal came.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], AppTheme::aurora);
  EXPECT_EQ(storedSeen[0], "Aurora Borealis");

  manager.setCurrentThemeName("Aurora Borealis");
  // Writing the same name again still notifies, taking the count from 1 to 2; listeners cannot
  // take the signal as proof of a change.
  EXPECT_EQ(seen.size(), 2u);

  manager.setCurrentThemeName("no such theme");  // stored unchecked
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[2], AppTheme::obsidian);
  EXPECT_EQ(manager.currentThemeName(), "no such theme");
}

TEST_F(ThemeManagerTest, ChoiceOutlivesTheManagerAndIsSharedWithOthers) {
  {
    ThemeManager first;
    ThemeManager second;
    first.setCurrentThemeName("Forest Emerald");
    EXPECT_EQ(second.current(), AppTheme::forest);  // read on every call, no cache
  }
  // Both earlier managers are gone by now, so the choice can only come from the settings.
  ThemeManager nextRun;
  EXPECT_EQ(nextRun.current(), AppTheme::forest);
  EXPECT_EQ(nextRun.currentThemeName(), "Forest Emerald");
}

TEST(AppTheme, CasesRawValuesAndLookup) {
  // The order matters: allCases() is compared element by element, and the names below are paired
  // with it by index.
  const std::array<AppTheme, 4> expected = {AppTheme::obsidian, AppTheme::forest, AppTheme::ocean, AppTheme::aurora};
  EXPECT_EQ(app_theme::allCases(), expected);
  const char* names[] = {"Obsidian Dark", "Forest Emerald", "Deep Ocean", "Aurora Borealis"};
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(app_theme::rawValue(expected[i]), QString::fromLatin1(names[i]));
    EXPECT_EQ(app_theme::fromRawValue(QString::fromLatin1(names[i])), expected[i]);
  }
  // The lookup itself gives an empty optional for a wrong name; falling back to obsidian is left
  // to the manager.
  for (const char* wrong : {"obsidian", "OBSIDIAN DARK", "Obsidian", ""})
    EXPECT_FALSE(app_theme::fromRawValue(QString::fromLatin1(wrong)).has_value()) << wrong;
}

TEST(AppTheme, PaletteTable) {
  struct Rgba {
    double r, g, b, a;
  };
  const struct {
    AppTheme theme;
    Rgba background, card, border, accent, secondary;
  } rows[] = {
      {AppTheme::obsidian, {0.05, 0.05, 0.07, 1}, {1, 1, 1, 0.04}, {1, 1, 1, 0.08}, {1.0, 0.2, 0.35, 1},
       {1.0, 0.45, 0.2, 1}},
      {AppTheme::forest, {0.04, 0.08, 0.06, 1}, {0.07, 0.16, 0.11, 0.4}, {0.2, 0.6, 0.4, 0.25}, {0.18, 0.82, 0.48, 1},
       {0.4, 0.9, 0.6, 1}},
      {AppTheme::ocean, {0.04, 0.07, 0.12, 1}, {0.08, 0.14, 0.24, 0.4}, {0.2, 0.5, 0.9, 0.25}, {0.24, 0.64, 1.0, 1},
       {0.1, 0.85, 0.85, 1}},
      {AppTheme::aurora, {0.08, 0.04, 0.10, 1}, {0.16, 0.08, 0.20, 0.4}, {0.7, 0.3, 0.8, 0.25}, {0.85, 0.35, 0.95, 1},
       {0.55, 0.4, 0.98, 1}},
  };
  // The tolerance covers QColor's 16-bit storage: 0.05 * 65535 = 3276.75 is kept as 3277 and reads
  // back as about 0.050004. It is too tight for 8-bit values, where 0.05 becomes 13 / 255, about
  // 0.05098.
  auto expectColour = [](const QColor& c, const Rgba& e, const char* what, AppTheme theme) {
    const std::string where = app_theme::rawValue(theme).toStdString() + " " + what;
    EXPECT_EQ(c.spec(), QColor::Rgb) << where;
    EXPECT_NEAR(c.redF(), e.r, 1e-4) << where;
    EXPECT_NEAR(c.greenF(), e.g, 1e-4) << where;
    EXPECT_NEAR(c.blueF(), e.b, 1e-4) << where;
    EXPECT_NEAR(c.alphaF(), e.a, 1e-4) << where;
  };
  for (const auto& row : rows) {
    expectColour(app_theme::background(row.theme), row.background, "background", row.theme);
    expectColour(app_theme::cardBackground(row.theme), row.card, "cardBackground", row.theme);
    expectColour(app_theme::border(row.theme), row.border, "border", row.theme);
    expectColour(app_theme::accent(row.theme), row.accent, "accent", row.theme);
    expectColour(app_theme::secondaryAccent(row.theme), row.secondary, "secondaryAccent", row.theme);
  }
}
