// Times the junk page over one group of 10,000 items: opening it and scrolling through it. Prints
// the figures; asserts only that the page shows every row.
#include "views/care/junk_cleaner_view.h"

#include "care_test_support.h"
#include "views/care/junk_group_card.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>

using care_testing::CareHome;
using testing_support::waitUntil;

TEST(JunkPageTiming, TenThousandItemsInOneGroupOpenAndScroll) {
  constexpr int kItems = 10'000;
  CareHome home;
  const platform::Path files = home.tree.folder("home/.local/share/Trash/files");
  for (int i = 0; i < kItems; ++i) {
    const platform::Path file = files / ("trashed-file-" + std::to_string(i) + ".dat");
    const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
  }
  home.junkScanAndWait();
  const JunkGroup* trash = home.group(JunkType::trash);
  ASSERT_NE(trash, nullptr);
  ASSERT_EQ(trash->items.size(), size_t(kItems) + 1);  // and the fixture's own entry

  // The same over the few items of the plain fixture, for comparison (it also warms up fonts and
  // styles, so neither figure holds their one-time loading).
  double fewMs = 0;
  double fewOpenMs = 0;
  QPixmap shot;
  {
    CareHome small;
    small.junkScanAndWait();
    JunkCleanerView smallPage(small.junk.get(), &small.theme);
    QElapsedTimer open;
    open.start();
    smallPage.resize(1000, 760);
    smallPage.show();
    shot = smallPage.listScrollArea()->viewport()->grab();
    fewOpenMs = open.nsecsElapsed() / 1e6;
    std::vector<double> smallFrames;
    for (int i = 0; i < 20; ++i) {
      QElapsedTimer step;
      step.start();
      shot = smallPage.listScrollArea()->viewport()->grab();
      smallFrames.push_back(step.nsecsElapsed() / 1e6);
    }
    std::sort(smallFrames.begin(), smallFrames.end());
    fewMs = smallFrames[smallFrames.size() / 2];
  }

  QElapsedTimer timer;
  timer.start();
  JunkCleanerView page(home.junk.get(), &home.theme);
  page.resize(1000, 760);
  page.show();
  QScrollArea* scroll = page.listScrollArea();
  const double builtMs = timer.nsecsElapsed() / 1e6;
  QPixmap first = scroll->viewport()->grab();
  const double openMs = timer.nsecsElapsed() / 1e6;
  if (qEnvironmentVariableIsSet("CARE_TIMING_SHOT")) first.save(qEnvironmentVariable("CARE_TIMING_SHOT") + "-top.png");

  QScrollBar* bar = scroll->verticalScrollBar();
  ASSERT_GT(bar->maximum(), kItems * 30);
  // Wheel-sized steps near the top, then jumps of ten pages through the whole list.
  std::vector<double> frames;
  auto frame = [&](int value) {
    QElapsedTimer step;
    step.start();
    bar->setValue(value);
    // Renders everything in view, as a paint of the window would.
    shot = scroll->viewport()->grab();
    frames.push_back(step.nsecsElapsed() / 1e6);
  };
  for (int i = 1; i <= 50; ++i) frame(i * 120);
  for (int value = 0; value <= bar->maximum(); value += 10 * bar->pageStep()) frame(value);
  frame(bar->maximum());
  if (qEnvironmentVariableIsSet("CARE_TIMING_SHOT")) shot.save(qEnvironmentVariable("CARE_TIMING_SHOT") + "-end.png");
  std::sort(frames.begin(), frames.end());
  const double median = frames[frames.size() / 2];
  const double worst = frames.back();

  JunkGroupCard* card = nullptr;
  for (JunkGroupCard* c : page.cards())
    if (c->groupId() == trash->id) card = c;
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->itemList()->rowCount(), kItems + 1);
  timer.restart();
  card->groupCheckBox()->click();  // deselect all 10,001
  shot = scroll->viewport()->grab();
  const double toggleMs = timer.nsecsElapsed() / 1e6;
  EXPECT_FALSE(home.group(JunkType::trash)->hasSomeSelected());

  std::printf(
      "[junk page, %d items in one group] open %.1f ms (built and laid out %.1f ms, then the first paint; a small home "
      "opens in %.1f ms); scroll frames: %zu, median %.2f ms, "
      "worst %.2f ms (a frame over the few items of a small home: %.2f ms); group toggle + repaint %.1f ms\n",
      kItems + 1, openMs, builtMs, fewOpenMs, frames.size(), median, worst, fewMs, toggleMs);
}
