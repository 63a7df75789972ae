/*
 * Drives the junk cleaner page with clicks over a scanner that works on a fixture home folder, and
 * checks both what the page shows and what is left on disk. Showing the page starts a scan, the
 * scanner publishes groups, the page turns them into cards, and clicks on those cards go back to
 * the scanner as selection changes. Scans end asynchronously, so the tests wait for isScanning()
 * to fall before they read results. Alert answers have to be armed before the click that raises
 * the alert.
 */
#include "views/care/junk_cleaner_view.h"

#include "care_test_support.h"
#include "platform/formatters.h"
#include "platform/workspace.h"
#include "named_alerts.h"
#include "ui_test_support.h"
#include "views/care/care_rules.h"
#include "views/care/care_widgets.h"
#include "views/care/junk_group_card.h"
#include "widgets/colors.h"
#include "widgets/fonts.h"
#include "widgets/labels.h"
#include "widgets/page.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using care_testing::CareHome;
using care_testing::click;
using care_testing::kMiB;
using testing_support::AlertSeen;
using testing_support::answerNextAlert;
using testing_support::spin;
using testing_support::waitUntil;

namespace {

// Builds no page in SetUp, so a test can first change files, connect the counter or install a
// fake; the first showing of a page already starts a scan.
class JunkPageTest : public ::testing::Test {
 protected:
  void SetUp() override { home.theme.setCurrentThemeName("Obsidian Dark"); }
  // The page goes first because it works on raw pointers into home. A scan still running is then
  // waited out before home is destroyed; the first test, for one, ends right after starting its
  // third scan. The workspace is set globally, so a recording one installed by a test has to be
  // taken out again.
  void TearDown() override {
    page.reset();
    waitUntil([&] { return !home.junk->isScanning(); });
    platform::setWorkspace(nullptr);
  }

  // Leaves the page hidden, which means no scan has started yet and the state before the first
  // showing can be checked.
  void makePage() {
    page = std::make_unique<JunkCleanerView>(home.junk.get(), &home.theme);
    page->resize(900, 700);
  }
  // The scan has to be running as soon as show() returns; without that first check, the wait would
  // pass at once on a scanner that had not started. A failed ASSERT here ends this helper, not the
  // test that called it.
  void showAndScan() {
    makePage();
    page->show();
    ASSERT_TRUE(home.junk->isScanning());
    ASSERT_TRUE(waitUntil([&] { return !home.junk->isScanning(); }));
  }
  // Goes from type to group to card, since a card is matched by its group's id. The result is null
  // both when the scan found no group of that type and when the page has no card for it, so
  // callers assert on it before use.
  JunkGroupCard* card(JunkType type) const {
    for (JunkGroupCard* c : page->cards())
      if (const JunkGroup* g = home.group(type); g && g->id == c->groupId()) return c;
    return nullptr;
  }
  // The signal is sent when a scan starts and when it ends; checking isScanning() counts the
  // starts alone. Connect it before the page is shown, or the first scan is missed.
  void countScans() {
    QObject::connect(home.junk.get(), &JunkScanner::isScanningChanged, [this] {
      if (home.junk->isScanning()) ++scans;
    });
  }

  // Declared before the page so that it is destroyed after it: the page points into this object.
  CareHome home;
  std::unique_ptr<JunkCleanerView> page;
  int scans = 0;
};

}  // namespace

TEST_F(JunkPageTest, AFreshScannerScansOnceAndAScanThatFoundNothingScansAgainWhenShownAgain) {
  // With these four folders gone before the scan, the scanner has nothing to report, which is what
  // makes the later showing scan again.
  std::filesystem::remove_all(home.path("Library"));
  std::filesystem::remove_all(home.path("Projects"));
  std::filesystem::remove_all(home.path(".local"));
  std::filesystem::remove_all(home.path(".cache"));
  countScans();
  makePage();
  // The same empty state stands for "not scanned yet" here and for "scanned, nothing found"
  // further down.
  EXPECT_EQ(page->content(), JunkCleanerView::Content::empty);
  page->show();
  EXPECT_EQ(scans, 1);
  EXPECT_EQ(page->content(), JunkCleanerView::Content::scanning);
  EXPECT_EQ(page->statusLabel()->text(), "Scanning for developer caches, logs & junk...");
  page->hide();
  page->show();  // while scanning
  EXPECT_EQ(scans, 1);
  ASSERT_TRUE(waitUntil([&] { return !home.junk->isScanning(); }));
  EXPECT_EQ(page->content(), JunkCleanerView::Content::empty);
  page->hide();
  page->show();  // nothing was found: scan again
  EXPECT_EQ(scans, 2);
  ASSERT_TRUE(waitUntil([&] { return !home.junk->isScanning(); }));
  // The start button does not depend on a new showing: it begins the third scan on a page that is
  // already visible.
  click(page->startButton());
  EXPECT_EQ(scans, 3);
}

TEST_F(JunkPageTest, GroupsShowTheListAndARescanShowsTheScanningStateWithASpinningIcon) {
  countScans();
  showAndScan();
  EXPECT_EQ(page->content(), JunkCleanerView::Content::list);
  // One card for each published group; the check compares the counts, not the order.
  EXPECT_EQ(page->cards().size(), home.junk->junkGroups().size());
  page->hide();
  page->show();  // groups exist: no scan
  EXPECT_EQ(scans, 1);
  EXPECT_EQ(page->scanButton()->property("symbolName").toString(), "arrow.clockwise");
  EXPECT_FALSE(page->scanButton()->isSpinning());

  // Unlike hiding and showing, which left the count at 1, the button rescans although groups
  // exist. The checks that follow run before the event loop can deliver the scan's end.
  click(page->scanButton());
  EXPECT_EQ(scans, 2);
  EXPECT_EQ(page->content(), JunkCleanerView::Content::scanning);  // the old groups are still published
  EXPECT_FALSE(home.junk->junkGroups().empty());
  EXPECT_FALSE(page->scanButton()->isEnabled());
  EXPECT_TRUE(page->scanButton()->isSpinning());
  EXPECT_EQ(page->scanButton()->property("symbolName").toString(), "arrow.triangle.2.circlepath");
  click(page->scanButton());  // ignored while scanning
  EXPECT_EQ(scans, 2);
  ASSERT_TRUE(waitUntil([&] { return !home.junk->isScanning(); }));
  EXPECT_EQ(page->content(), JunkCleanerView::Content::list);
  EXPECT_FALSE(page->scanButton()->isSpinning());
  EXPECT_EQ(page->scanButton()->property("symbolName").toString(), "arrow.clockwise");
}

// The logs group lists a log written a moment ago beside the others: the header promises no age.
TEST_F(JunkPageTest, TheHeaderNamesTheLogsTheGroupTakes) {
  showAndScan();
  // The group is looked up after the scan because there is none to find before it.
  const JunkGroup* logs = home.group(JunkType::logs);
  ASSERT_NE(logs, nullptr);
  EXPECT_EQ(logs->items.size(), 2u);  // both written by the fixture just now
  auto* titles = page->findChild<ui::PageTitles*>();
  ASSERT_NE(titles, nullptr);
  EXPECT_EQ(titles->subtitle()->text(),
            "Reclaim disk space from Xcode DerivedData, node_modules bloat, user caches, and app logs");
}

TEST_F(JunkPageTest, TheSummaryBarCountsTheSelectionOutOfEverythingFound) {
  showAndScan();
  // Taken once, before any selection changes. The text built from it is compared again after
  // everything is deselected, which shows that the total found does not depend on the selection.
  const int64_t found = care::totalFound(home.junk->junkGroups());
  const QString foundText = "Selected out of " + platform::formatFileBytes(found) + " total found";
  EXPECT_EQ(page->selectedTotalLabel()->text(),
            platform::formatFileBytes(care::selectedTotal(home.junk->junkGroups())));
  EXPECT_EQ(page->totalFoundLabel()->text(), foundText);
  EXPECT_TRUE(page->cleanButton()->isEnabled());

  // Deselect every group (node_modules starts deselected).
  for (JunkGroupCard* c : page->cards())
    for (int i = 0; i < 2 && c->groupCheckBox()->property("symbolName") != "square"; ++i) click(c->groupCheckBox());
  // Two clicks for each box are enough in the loop above: a fully selected group needs one click,
  // a partly selected one goes to all and then to none, and node_modules needs no click as it
  // starts at "square".
  EXPECT_EQ(page->selectedTotalLabel()->text(), "Zero KB");
  EXPECT_EQ(page->totalFoundLabel()->text(), foundText);
  EXPECT_FALSE(page->cleanButton()->isEnabled());

  const JunkGroup* logs = home.group(JunkType::logs);
  // Toggled on the scanner and not through a card, so the bar has to follow the scanner's own
  // change. With all else deselected, the selected total is exactly this one item's size.
  home.junk->toggleItemSelection(logs->id, logs->items[0].id);
  EXPECT_EQ(page->selectedTotalLabel()->text(), logs->items[0].formattedSize());
  EXPECT_TRUE(page->cleanButton()->isEnabled());
}

TEST_F(JunkPageTest, TheGroupCheckBoxHasThreeStates) {
  // Written before the scan, which is when the files are read. Three logs added to the fixture's
  // two give the five items asserted below.
  for (int i = 0; i < 3; ++i) home.tree.fileOfSize("home/Library/Logs/more" + std::to_string(i) + ".log", 2 * kMiB);
  showAndScan();
  JunkGroupCard* logs = card(JunkType::logs);
  ASSERT_NE(logs, nullptr);
  const JunkGroup* group = home.group(JunkType::logs);
  ASSERT_EQ(group->items.size(), 5u);
  EXPECT_EQ(logs->groupCheckBox()->property("symbolName").toString(), "checkmark.square.fill");
  EXPECT_EQ(logs->groupCheckBox()->toolTip(), "Deselect All");
  // Two of the five items are switched off, which leaves "(3/5 selected)" and the middle state.
  // Its tool tip already names what the next click does.
  home.junk->toggleItemSelection(group->id, group->items[1].id);
  home.junk->toggleItemSelection(group->id, group->items[3].id);
  EXPECT_EQ(logs->countLabel()->text(), "(3/5 selected)");
  EXPECT_EQ(logs->groupCheckBox()->property("symbolName").toString(), "minus.square.fill");
  EXPECT_EQ(logs->groupCheckBox()->toolTip(), "Select All");

  // A click in the middle state completes the selection instead of clearing it, so the path is 3,
  // then 5, then 0 of five.
  click(logs->groupCheckBox());
  EXPECT_EQ(logs->countLabel()->text(), "(5/5 selected)");
  click(logs->groupCheckBox());
  EXPECT_EQ(logs->countLabel()->text(), "(0/5 selected)");
  EXPECT_EQ(logs->groupCheckBox()->property("symbolName").toString(), "square");
  EXPECT_EQ(logs->selectedSizeLabel()->text(), "Zero KB");
  // A size of zero also changes colour, so a group that contributes nothing reads as secondary
  // text.
  EXPECT_EQ(logs->selectedSizeLabel()->palette().color(QPalette::WindowText), ui::secondaryTextColor());
}

TEST_F(JunkPageTest, ItemRowsToggleOnTheirCheckBoxTitleAndPathAndRevealKeepsTheSelection) {
  // Installed before the page exists. It records the paths handed to it, and the reveal at the end
  // of the test is checked against that record.
  auto workspace = std::make_shared<testing_support::RecordingWorkspace>();
  platform::setWorkspace(workspace);
  showAndScan();
  JunkGroupCard* logs = card(JunkType::logs);
  ASSERT_NE(logs, nullptr);
  JunkItemList* list = logs->itemList();
  // Looks the group up again at each call, so it reports the scanner's present state and not one
  // captured before a click.
  auto selected = [&] { return home.group(JunkType::logs)->items[0].isSelected; };
  ASSERT_TRUE(selected());

  using Part = JunkItemList::Part;
  // Both rectangles are in the list's own coordinates, the same ones click() is given, so the
  // points below can be derived from them.
  const QRect text = list->partRect(0, Part::text);
  const QRect row = list->rowRect(0);
  // Each point is paired with whether a click there should toggle. Points outside the parts are
  // offsets from the part rectangles and therefore move with the layout.
  const std::vector<std::pair<QPoint, bool>> clicks = {
      {list->partRect(0, Part::checkBox).center(), true},
      {QPoint(text.left() + 2, text.top() + 2), true},                                 // the title line
      {QPoint(text.left() + 2, text.bottom() - 2), true},                              // the path line
      {QPoint(text.left() - 16, row.center().y()), false},                             // the kind icon
      {QPoint(list->partRect(0, Part::reveal).left() - 20, row.center().y()), false},  // the size
      {QPoint(text.right() + 30, row.center().y()), false},                            // empty space
  };
  for (const auto& [point, toggles] : clicks) {
    // Each click is compared with the state just before it, because the toggles add up: the three
    // points that toggle take the item from selected to off, on and off again, and the other three
    // must leave it off.
    const bool before = selected();
    click(list, point);
    EXPECT_EQ(selected(), toggles ? !before : before) << point.x() << "," << point.y();
  }

  const bool before = selected();
  // The reveal button lies inside the row, so its click must reach the workspace once and not
  // count as a click on the row as well.
  click(list, list->partRect(0, Part::reveal).center());
  EXPECT_EQ(selected(), before);
  ASSERT_EQ(workspace->revealed.size(), 1u);
  EXPECT_EQ(workspace->revealed[0], home.group(JunkType::logs)->items[0].path);
}

TEST_F(JunkPageTest, TheFoldStateSurvivesAToggleAndARescanUnfoldsEveryCard) {
  showAndScan();
  JunkGroupCard* logs = card(JunkType::logs);
  ASSERT_NE(logs, nullptr);
  EXPECT_TRUE(logs->isExpanded());
  EXPECT_EQ(logs->foldButton()->property("symbolName").toString(), "chevron.up");
  // isExpanded() and the chevron change within the click, while the height shrinks over the
  // animation; that is why the height is waited for and the other two are not.
  click(logs->foldButton());
  EXPECT_FALSE(logs->isExpanded());
  EXPECT_EQ(logs->foldButton()->property("symbolName").toString(), "chevron.down");
  // The fold animates; its last height reaches the widget with the next layout pass.
  ASSERT_TRUE(waitUntil([&] { return !logs->rows()->isAnimating() && logs->rows()->height() == 0; },
                        std::chrono::milliseconds(2000)));
  EXPECT_TRUE(logs->groupCheckBox()->isVisible());

  // One of the two logs is switched off while the card is folded. The card pointer has to stay the
  // same: a card built anew would start unfolded and lose the state.
  const JunkGroup* group = home.group(JunkType::logs);
  home.junk->toggleItemSelection(group->id, group->items[0].id);
  ASSERT_EQ(card(JunkType::logs), logs);  // the same card
  EXPECT_FALSE(logs->isExpanded());
  EXPECT_EQ(logs->countLabel()->text(), "(1/2 selected)");

  // After the rescan the cards are taken from the page again instead of through the old pointer,
  // as the rescan may have replaced them.
  home.junkScanAndWait();
  for (JunkGroupCard* c : page->cards()) EXPECT_TRUE(c->isExpanded());
  EXPECT_NE(card(JunkType::logs), nullptr);
}

TEST_F(JunkPageTest, TheConfirmationCancelsOrMovesTheSelectionToTheTrash) {
  showAndScan();
  AlertSeen seen;
  // Armed before the click, since the alert comes up during it; the recorded texts can be read as
  // soon as the click returns.
  answerNextAlert("Cancel", &seen);
  click(page->cleanButton());
  EXPECT_EQ(seen.text, "Clean Selected Items?");
  // The Trash group is selected too: its items are said to go for good.
  EXPECT_EQ(seen.informativeText,
            "Selected cache and junk files will be moved safely to the Trash. Items already in the Trash are removed "
            "for good. Root-owned caches will prompt for administrator permission.");
  EXPECT_TRUE(seen.buttons.contains("Cancel"));
  EXPECT_TRUE(seen.buttons.contains("Move to Trash"));
  // Cancelling has to leave three things untouched: the flag is down again, the file is still
  // there and the fake Trash received no call.
  EXPECT_FALSE(page->isShowingCleanConfirm());
  EXPECT_TRUE(home.exists("Library/Logs/app.log"));
  EXPECT_TRUE(home.trash->calls.empty());

  answerNextAlert("Move to Trash");
  click(page->cleanButton());
  // The files are gone when the click returns, before any wait. What is waited for below is the
  // rescan that follows the clean.
  EXPECT_FALSE(home.exists("Library/Logs/app.log"));
  EXPECT_FALSE(home.exists(".cache/bigcache"));
  EXPECT_FALSE(home.exists(".local/share/Trash/files/old.bin"));
  EXPECT_TRUE(home.exists("Projects/site/node_modules"));  // not selected
  EXPECT_EQ(page->content(), JunkCleanerView::Content::scanning);
  ASSERT_TRUE(waitUntil([&] { return !home.junk->isScanning(); }));
  EXPECT_EQ(page->content(), JunkCleanerView::Content::list);
  ASSERT_EQ(page->cards().size(), 1u);  // node_modules is left
  EXPECT_TRUE(page->cards()[0]->isExpanded());
}

// The confirmation follows the selection: without the Trash group nothing is said to go for good;
// the Trash group alone is not called a move to the Trash.
TEST_F(JunkPageTest, TheConfirmationSaysWhatGoesForGood) {
  showAndScan();
  // The Trash group starts selected, so this toggle switches it off and leaves the other selected
  // groups as they are.
  home.junk->toggleGroupSelection(home.group(JunkType::trash)->id);
  AlertSeen withoutTrash;
  answerNextAlert("Cancel", &withoutTrash);
  click(page->cleanButton());
  EXPECT_EQ(withoutTrash.informativeText,
            "Selected cache and junk files will be moved safely to the Trash. Root-owned caches will prompt for "
            "administrator permission.");
  EXPECT_TRUE(withoutTrash.buttons.contains("Move to Trash"));

  // Walks over a copy because toggling changes the scanner's groups. A group is toggled when its
  // state differs from the wanted one: the Trash is off and should be on, so it is toggled; logs
  // are on and should be off, so they are toggled; node_modules is off already and stays.
  for (const JunkGroup& group : std::vector<JunkGroup>(home.junk->junkGroups()))
    if (group.hasSomeSelected() != (group.type == JunkType::trash)) home.junk->toggleGroupSelection(group.id);
  AlertSeen trashAlone;
  // The button has another name when the Trash group is alone, so arming "Move to Trash" here
  // would find no such button.
  answerNextAlert("Remove for Good", &trashAlone);
  click(page->cleanButton());
  EXPECT_EQ(trashAlone.informativeText,
            "Items already in the Trash are removed for good. Root-owned items will prompt for administrator "
            "permission.");
  EXPECT_FALSE(trashAlone.buttons.contains("Move to Trash"));
  EXPECT_FALSE(home.exists(".local/share/Trash/files/old.bin"));
  EXPECT_TRUE(home.exists("Library/Logs/app.log"));
  ASSERT_TRUE(waitUntil([&] { return !home.junk->isScanning(); }));
}

// Items the Trash did not take and that went for good are reported after the clean; a clean whose
// items all went to the Trash reports nothing.
TEST_F(JunkPageTest, TheResultTellsOfItemsRemovedForGoodInsteadOfTrashed) {
  showAndScan();
  // Makes the fake Trash refuse this one path and take the others, which accounts for the "1 item"
  // in the result.
  home.trash->refusePath = [&](const platform::Path& path) { return path == home.path(".cache/bigcache"); };
  AlertSeen result;
  // One click leads to two alerts. The confirmation is answered by the first helper and the
  // result, which comes later, by the second, which looks for it by name.
  answerNextAlert("Move to Trash");
  testing_support::answerAlertNamed("junkCleanResult", "OK", &result);
  click(page->cleanButton());
  // The title is filled in when the result alert is seen, so it serves as the sign that the alert
  // has come.
  ASSERT_TRUE(waitUntil([&] { return !result.title.isEmpty(); }));
  EXPECT_EQ(result.text, "Clean Complete");
  EXPECT_EQ(result.informativeText, "1 item could not be moved to the Trash and was removed for good.");
  EXPECT_FALSE(home.exists(".cache/bigcache"));
  ASSERT_TRUE(waitUntil([&] { return !home.junk->isScanning(); }));

  // The second round needs a Trash that takes everything and something new to clean, as the first
  // round already removed the logs.
  home.trash->refusePath = nullptr;
  home.tree.fileOfSize("home/Library/Logs/next.log", 2 * kMiB);
  home.junkScanAndWait();
  AlertSeen none;
  answerNextAlert("Move to Trash");
  testing_support::answerAlertNamed("junkCleanResult", "OK", &none, 300);
  click(page->cleanButton());
  // Waits longer than the 300 given to the helper above, so an alert that came late would still be
  // recorded before the title is checked.
  spin(std::chrono::milliseconds(350));
  EXPECT_FALSE(home.exists("Library/Logs/next.log"));
  EXPECT_TRUE(none.title.isEmpty());
  ASSERT_TRUE(waitUntil([&] { return !home.junk->isScanning(); }));
}

TEST_F(JunkPageTest, TheJunkCleanIsDisabledWhileSmartCareCleans) {
  showAndScan();
  ASSERT_TRUE(page->cleanButton()->isEnabled());
  EXPECT_EQ(page->cleanButton()->text(), "Clean Selected Junk");
  // The engine is asked for orphaned residue alone, yet the junk scanner reports that it is
  // cleaning too. The page reads that state, so its own button is blocked even though no junk
  // category was chosen.
  home.engine->cleanAll({SmartCleanCategory::orphanedResidue});
  EXPECT_TRUE(home.junk->isCleaning());
  EXPECT_FALSE(page->cleanButton()->isEnabled());
  EXPECT_EQ(page->cleanButton()->text(), "Waiting for Smart Clean...");  // says what it waits for
  ASSERT_TRUE(waitUntil([&] { return !home.engine->isCleaning(); }));
  EXPECT_FALSE(home.junk->isCleaning());
  EXPECT_TRUE(page->cleanButton()->isEnabled());
  EXPECT_EQ(page->cleanButton()->text(), "Clean Selected Junk");
}

TEST_F(JunkPageTest, ALockedItemShowsTheOrangeLockAndAdminTagAndTogglesLikeAnyOther) {
  // Has to be set before the scan: the check on isPermissionLocked below reads a flag stored in
  // the scanned item.
  home.files->locked.insert(home.path(".cache/bigcache"));
  showAndScan();
  JunkGroupCard* caches = card(JunkType::userCaches);
  ASSERT_NE(caches, nullptr);
  ASSERT_TRUE(home.group(JunkType::userCaches)->items[0].isPermissionLocked);
  JunkGroupCard* logs = card(JunkType::logs);
  // Orange appears in a locked row (its lock and tag) and nowhere in a plain one.
  auto orangePixels = [](JunkItemList* list) {
    // Renders just the first row, so that orange elsewhere on the page cannot add to the count.
    const QImage image = list->grab(list->rowRect(0)).toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        // Orange here means strong red, middling green and little blue: (255, 150, 10) counts,
        // while white fails on green and blue, and pure red fails on green.
        if (c.red() > 200 && c.green() > 120 && c.green() < 190 && c.blue() < 60) ++count;
      }
    return count;
  };
  // A threshold and not an exact figure, because the number of matching pixels depends on font and
  // icon rendering.
  EXPECT_GT(orangePixels(caches->itemList()), 30);
  EXPECT_EQ(orangePixels(logs->itemList()), 0);
  // The tag widens the clickable text block.
  const JunkItem& item = home.group(JunkType::userCaches)->items[0];
  EXPECT_GT(caches->itemList()->partRect(0, JunkItemList::Part::text).width(),
            QFontMetrics(ui::font(12, QFont::Medium)).horizontalAdvance(item.title));

  // Two clicks bring the item from selected to off and back, so the lock neither blocks a change
  // nor holds on to one.
  click(caches->itemList(), caches->itemList()->partRect(0, JunkItemList::Part::checkBox).center());
  EXPECT_FALSE(home.group(JunkType::userCaches)->items[0].isSelected);
  click(caches->itemList(), caches->itemList()->partRect(0, JunkItemList::Part::checkBox).center());
  EXPECT_TRUE(home.group(JunkType::userCaches)->items[0].isSelected);
}
