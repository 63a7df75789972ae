/*
 * Runs the telemetry page over a real monitor whose figures come from a substitute, so each
 * expected text can be worked out from the numbers set in the test. A test sets the figures, makes
 * the page and then shows the window, which starts monitoring and takes a sample. From there the
 * values flow from the monitor into the cards, the panels and the chart. The tests also cover
 * stopping when hidden, failed queries and theme changes.
 */
#include "views/telemetry/system_monitor_view.h"

#include "engines/system_monitor.h"
#include "substitute_statistics.h"
#include "telemetry_test_support.h"
#include "theme/theme_manager.h"
#include "views/telemetry/cpu_history_chart.h"
#include "views/telemetry/metric_card.h"
#include "views/telemetry/telemetry_panels.h"
#include "widgets/colors.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QSettings>
#include <QVBoxLayout>

using telemetry_testing::german;
using telemetry_testing::ScopedDefaultLocale;

namespace {

std::vector<std::string> valuesOf(const std::vector<MemoryStatPill*>& pills) {
  std::vector<std::string> out;
  for (const MemoryStatPill* pill : pills) out.push_back(pill->value().toStdString());
  return out;
}

std::vector<std::string> titlesOf(const std::vector<MemoryStatPill*>& pills) {
  std::vector<std::string> out;
  for (const MemoryStatPill* pill : pills) out.push_back(pill->title().toStdString());
  return out;
}

// Builds the monitor and the page on request, because tests must be able to change the figures
// first. The monitor and window accessors are of use only after makePage() has run.
class TelemetryPage : public ::testing::Test {
 protected:
  void SetUp() override { QSettings().remove(ThemeManager::kSettingsKey); }
  void TearDown() override {
    // The page holds a plain pointer to the monitor and the theme, so it goes while both still
    // exist.
    window_.reset();
    QSettings().remove(ThemeManager::kSettingsKey);
  }

  // A monitor over the substitute figures as they stand (identity is read when it is made), and the
  // page over it inside a window of its own, not shown yet.
  SystemMonitorView* makePage() {
    // Call this once per test: assigning a new monitor destroys the previous one, which an
    // existing page would still point to.
    Environment environment;
    environment.statistics = statistics_;
    monitor_ = std::make_unique<SystemMonitor>(environment);
    window_ = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto* page = new SystemMonitorView(monitor_.get(), &theme, window_.get());
    layout->addWidget(page);
    window_->resize(900, 700);
    return page;
  }
  QWidget* window() const { return window_.get(); }
  SystemMonitor& monitor() const { return *monitor_; }

 private:
  // Declared ahead of the reference below, which is bound to the object this pointer owns. Members
  // are initialised in the order of declaration.
  std::shared_ptr<testing_support::SubstituteStatistics> statistics_ =
      std::make_shared<testing_support::SubstituteStatistics>();

 protected:
  testing_support::SubstituteStatistics& stats = *statistics_;
  ThemeManager theme;

 private:
  std::unique_ptr<SystemMonitor> monitor_;
  std::unique_ptr<QWidget> window_;
};

}  // namespace

// Visibility drives the sampling, and the query count shows when samples are taken. Making the
// monitor costs one query and each start from a stopped state one more. Starting while running and
// stopping while stopped change nothing, so the window and the page may both ask.
TEST_F(TelemetryPage, SamplesWhileShownAndStopsWhenHidden) {
  SystemMonitorView* page = makePage();
  EXPECT_FALSE(monitor().isMonitoring()) << "building the page starts nothing";
  EXPECT_EQ(stats.processorQueries, 1);

  window()->show();
  EXPECT_TRUE(monitor().isMonitoring());
  EXPECT_EQ(stats.processorQueries, 2) << "one sample at once";
  monitor().startMonitoring();  // the window's own start on the section change repeats it
  EXPECT_EQ(stats.processorQueries, 2);

  page->hide();
  EXPECT_FALSE(monitor().isMonitoring());
  monitor().stopMonitoring();
  EXPECT_FALSE(monitor().isMonitoring());

  page->show();
  EXPECT_TRUE(monitor().isMonitoring());
  EXPECT_EQ(stats.processorQueries, 3) << "coming back samples again at once";

  window()->hide();
  EXPECT_FALSE(monitor().isMonitoring());
}

// The German locale would write a decimal comma, so texts such as "40.0%" and "36.1 hours" show
// that the page formats its figures independently of the default locale.
TEST_F(TelemetryPage, ShowsTheMonitorsFiguresUnderAGermanLocale) {
  const ScopedDefaultLocale locale(german());
  // With pages of 1 MB, page counts read as megabytes. Active 2048, wired 1024 and compressed 512
  // add up to 3.5 GB used, which is 0.4375 of 8 GB and is shown rounded as 44%.
  stats.page = 1 << 20;
  stats.vm = platform::VmStatistics{.freeCount = 1024, .activeCount = 2048, .wireCount = 1024,
                                    .compressorPageCount = 512};
  // The total is 500 GB, with 200 physically free and 275 available. Used is 500 - 275 = 225 GB,
  // or 45%, and purgeable is 275 - 200 = 75 GB.
  stats.volume = testing_support::capacities(500'000'000'000, 200'000'000'000, 275'000'000'000);
  stats.host = "atelier <&> mini";
  stats.version = "Version 14.5 (Build 23F79)";
  // In seconds: 130000 / 3600 = 36.1 hours.
  stats.uptime = 130'000;
  SystemMonitorView* page = makePage();
  SystemMonitor& m = monitor();
  // The load is the change between two samples. The monitor took its first one when it was made,
  // so advancing now makes the sample taken on showing report 30 + 10 busy out of 100.
  stats.advance(30, 10, 60);
  window()->show();  // starts with a sample
  ASSERT_TRUE(m.isMonitoring());

  const auto& cards = page->cards();
  EXPECT_EQ(cards[0]->title(), "Processor Load");
  EXPECT_EQ(cards[0]->value(), "40.0%");
  EXPECT_EQ(cards[0]->subtitle(), "User: 30% | System: 10%");
  EXPECT_DOUBLE_EQ(cards[0]->progress(), 0.4);
  EXPECT_EQ(cards[1]->title(), "Memory Pressure");
  EXPECT_EQ(cards[1]->value(), "3.5 GB");
  EXPECT_EQ(cards[1]->subtitle(), "of 8 GB (44%)");
  EXPECT_DOUBLE_EQ(cards[1]->progress(), 0.4375);
  EXPECT_EQ(cards[2]->title(), "Disk Storage");
  EXPECT_EQ(cards[2]->value(), "225 GB");
  EXPECT_EQ(cards[2]->subtitle(), "of 500 GB (45%)");
  EXPECT_DOUBLE_EQ(cards[2]->progress(), 0.45);

  EXPECT_EQ(titlesOf(page->memoryPanel()->pills()),
            (std::vector<std::string>{"Active", "Wired", "Compressed", "Free"}));
  EXPECT_EQ(valuesOf(page->memoryPanel()->pills()),
            (std::vector<std::string>{"2 GB", "1 GB", "512 MB", "1 GB"}));
  EXPECT_EQ(titlesOf(page->storagePanel()->pills()),
            (std::vector<std::string>{"Used Space", "Available", "Purgeable", "Physical Free"}));
  EXPECT_EQ(valuesOf(page->storagePanel()->pills()),
            (std::vector<std::string>{"225 GB", "275 GB", "75 GB", "200 GB"}));
  EXPECT_EQ(page->storagePanel()->total()->text(), "Total: 500 GB");

  const auto& strip = page->systemInfoStrip()->values();
  ASSERT_EQ(strip.size(), 3u);
  EXPECT_EQ(strip[0]->text(), "atelier <&> mini");
  // Plain text keeps the angle brackets and the ampersand in the host name from being read as
  // markup.
  EXPECT_EQ(strip[0]->textFormat(), Qt::PlainText);
  EXPECT_EQ(strip[1]->text(), "Version 14.5 (Build 23F79)");
  EXPECT_EQ(strip[2]->text(), "36.1 hours");

  CpuHistoryChart* chart = page->cpuHistoryPanel()->chart();
  EXPECT_EQ(page->cpuHistoryPanel()->caption()->text(), "Last 40 Seconds");
  EXPECT_EQ(chart->samples(), m.cpuHistory());
  ASSERT_EQ(chart->height(), 80);
  QPolygonF line = chart->polyline();
  ASSERT_EQ(line.size(), 20);
  EXPECT_DOUBLE_EQ(line.back().x(), chart->width());
  EXPECT_DOUBLE_EQ(line.back().y(), 80 - 0.4 * 80);
  // The history always has 20 entries, and those not yet sampled are 0, so the line starts at the
  // bottom edge.
  EXPECT_DOUBLE_EQ(line.front().y(), 80);

  // The next sample redraws cards, bars, panels and chart.
  stats.advance(100, 0, 0);
  stats.vm->activeCount = 4096;
  m.refresh();
  EXPECT_EQ(cards[0]->value(), "100.0%");
  EXPECT_EQ(cards[0]->subtitle(), "User: 100% | System: 0%");
  EXPECT_DOUBLE_EQ(cards[0]->bar()->fillWidth(), cards[0]->bar()->width());
  EXPECT_EQ(cards[1]->value(), "5.5 GB");
  EXPECT_EQ(page->memoryPanel()->pills()[0]->value(), "4 GB");
  line = chart->polyline();
  EXPECT_DOUBLE_EQ(line.back().y(), 0) << "a full load lies on the top edge";
  // The new sample enters at the end, so the earlier 40% has moved one place to the left, from
  // index 19 to 18.
  EXPECT_DOUBLE_EQ(line[18].y(), 80 - 0.4 * 80);
}

// With no memory figures, no volume capacities and totals of 0, the fractions must come out as 0
// and not as the result of dividing by zero. The page still shows complete texts built from "Zero
// KB".
TEST_F(TelemetryPage, FailedMemoryQueryAndEmptyTotals) {
  stats.vm.reset();
  stats.physical = 0;
  stats.volume.reset();
  stats.fs.reset();

  SystemMonitorView* page = makePage();
  window()->show();
  const auto& cards = page->cards();
  EXPECT_EQ(cards[1]->subtitle(), "of Zero KB (0%)");
  EXPECT_EQ(cards[1]->progress(), 0);
  EXPECT_EQ(cards[2]->subtitle(), "of Zero KB (0%)");
  EXPECT_EQ(cards[2]->progress(), 0);
  EXPECT_DOUBLE_EQ(cards[2]->bar()->fillWidth(), 4) << "a stub of fill at 0 %";
  // The counters did not advance between the monitor's first two samples, so there is no elapsed
  // time to divide by and the load is 0.
  EXPECT_EQ(cards[0]->value(), "0.0%");
  EXPECT_EQ(cards[0]->subtitle(), "User: 0% | System: 0%");
  EXPECT_EQ(valuesOf(page->memoryPanel()->pills()),
            (std::vector<std::string>{"Zero KB", "Zero KB", "Zero KB", "Zero KB"}));
  EXPECT_EQ(page->memoryPanel()->pills()[0]->color(), ui::system_color::green());
}

// The new colours must arrive without the window being shown. Two themes are tried in turn, so
// colours set once when the page was built can't pass. The storage card keeps the system blue
// under both.
TEST_F(TelemetryPage, ThemeChangeRecoloursTheAccentsButNotTheStorageCard) {
  SystemMonitorView* page = makePage();
  for (const char* name : {"Forest Emerald", "Aurora Borealis"}) {
    theme.setCurrentThemeName(name);
    const ui::ThemeColors colors = ui::currentColors(&theme);
    EXPECT_EQ(page->cards()[0]->accentColor(), colors.accent) << name;
    EXPECT_EQ(page->cards()[1]->accentColor(), colors.secondaryAccent) << name;
    EXPECT_EQ(page->cards()[2]->accentColor(), ui::system_color::blue()) << name;
    EXPECT_EQ(page->cpuHistoryPanel()->chart()->startColor(), colors.accent) << name;
    EXPECT_EQ(page->cpuHistoryPanel()->chart()->endColor(), colors.secondaryAccent) << name;
  }
}
