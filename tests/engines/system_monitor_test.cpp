/*
 * Tests how the system monitor turns raw counters into percentages, byte figures and a short
 * history, using substitute statistics that the tests change between samples. Creating a monitor
 * takes the first sample, and later refreshes compare the running processor counters with the
 * remembered baseline. A refresh publishes processor, memory and disk figures one after another
 * and then the history. Starting adds an immediate sample and a repeating timer, and stopping ends
 * the timer but keeps the baseline. The last test reads the running system instead.
 */
#include "engines/system_monitor.h"
#include "substitute_statistics.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTimer>

using platform::ProcessorLoadInfo;

namespace {

using Loads = std::vector<ProcessorLoadInfo>;
using FakeStatistics = testing_support::SubstituteStatistics;
using testing_support::capacities;

// The test and the monitor share one statistics object, so changes made here are seen at the next
// sample. As creation already samples, a failure meant for that first sample must be set before
// make() is called.
struct MonitorFixture : ::testing::Test {
  std::shared_ptr<FakeStatistics> stats = std::make_shared<FakeStatistics>();
  Environment environment() const {
    Environment env;
    env.statistics = stats;
    return env;
  }
  std::unique_ptr<SystemMonitor> make() { return std::make_unique<SystemMonitor>(environment()); }

  // Finds timers through Qt's parent-child tree, so it relies on the monitor being an ancestor of
  // its timer. Stopped timers are not counted, as one may remain a child for a while after a stop.
  static int activeTimers(const SystemMonitor& monitor) {
    int n = 0;
    for (auto* t : monitor.findChildren<QTimer*>()) n += t->isActive() ? 1 : 0;
    return n;
  }
};

void expectCpu(const CPUStats& cpu, double user, double system, double idle) {
  EXPECT_DOUBLE_EQ(cpu.userPercent, user);
  EXPECT_DOUBLE_EQ(cpu.systemPercent, system);
  EXPECT_DOUBLE_EQ(cpu.idlePercent, idle);
}

}  // namespace

TEST_F(MonitorFixture, CreationSamplesOnceAndSetsTheBaseline) {
  auto monitor = make();
  EXPECT_EQ(stats->processorQueries, 1);
  EXPECT_FALSE(monitor->isMonitoring());
  EXPECT_EQ(activeTimers(*monitor), 0);
  // A first sample has nothing to be compared with, so it reads as idle.
  expectCpu(monitor->overview().cpu, 0, 0, 100);
  EXPECT_EQ(monitor->cpuHistory(), QVector<double>(20, 0.0));

  const auto& m = monitor->overview().memory;
  EXPECT_EQ(m.totalBytes, 8ull << 30);
  // The memory figures are page counts times the page size of 16384 bytes: 10 free pages give
  // 163840 bytes.
  EXPECT_EQ(m.freeBytes, 10u * 16384);
  EXPECT_EQ(m.activeBytes, 20u * 16384);
  EXPECT_EQ(m.wiredBytes, 30u * 16384);
  EXPECT_EQ(m.compressedBytes, 40u * 16384);
  EXPECT_EQ(monitor->overview().disk.totalBytes, 1000);
  EXPECT_EQ(monitor->overview().hostName, "studio");
  EXPECT_EQ(monitor->overview().osVersion, "Version 1");
  EXPECT_DOUBLE_EQ(monitor->overview().uptimeHours, 2.0);

  // The next sample compares against the baseline; nice counts as user time.
  stats->advance(20, 10, 60, 10);
  monitor->refresh();
  // User 20 plus nice 10 gives 30 of the 100 ticks passed.
  expectCpu(monitor->overview().cpu, 30, 10, 60);
  // The history holds the busy share, user plus system: 30 + 10 = 40.
  EXPECT_DOUBLE_EQ(monitor->cpuHistory().back(), 40);
}

// Counter differences make sense only for the same processors moving forward. Otherwise the
// monitor reports an idle machine rather than negative or inflated percentages, and goes on from
// the new counters.
TEST_F(MonitorFixture, ProcessorSamplesThatCannotBeComparedGiveAnIdleMachine) {
  struct Case {
    const char* name;
    std::function<void(FakeStatistics&)> change;
  };
  const Case cases[] = {
      {"no tick passed", [](FakeStatistics&) {}},
      {"a counter went back", [](FakeStatistics& s) { s.advance(50, 50, 50); (*s.loads)[1].idle -= 500; }},
      {"a processor came online",
       [](FakeStatistics& s) { s.advance(50, 50, 50); s.loads->push_back({.user = 1, .system = 1, .idle = 1}); }},
      {"a processor went offline", [](FakeStatistics& s) { s.advance(50, 50, 50); s.loads->pop_back(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // New counters and a new monitor for each case keep one case's baseline out of the next.
    stats->loads = Loads{{.user = 1000, .system = 1000, .idle = 1000}, {.user = 1000, .system = 1000, .idle = 1000}};
    auto monitor = make();
    stats->advance(10, 10, 80);
    monitor->refresh();
    // A normal reading comes first, so that the idle result below cannot be one left over from
    // creation.
    expectCpu(monitor->overview().cpu, 10, 10, 80);

    c.change(*stats);
    monitor->refresh();
    expectCpu(monitor->overview().cpu, 0, 0, 100);
    EXPECT_EQ(monitor->cpuHistory().back(), 0);

    // That sample is the new baseline.
    stats->advance(25, 25, 50);
    monitor->refresh();
    // Proves that the odd sample replaced the old baseline. Had the old one been kept, the
    // processor counts in the last two cases would differ again and the result would still be
    // idle.
    expectCpu(monitor->overview().cpu, 25, 25, 50);
  }
}

// A failed query differs from an incomparable one: there are no new counters to remember, so the
// last good ones stay in use.
TEST_F(MonitorFixture, FailedProcessorQueryKeepsThePreviousBaseline) {
  auto monitor = make();
  // This must be a copy, because the next line empties the optional that holds the counters.
  const Loads baseline = *stats->loads;
  stats->loads.reset();
  monitor->refresh();
  expectCpu(monitor->overview().cpu, 0, 0, 100);

  stats->loads = baseline;
  stats->advance(30, 20, 50);
  monitor->refresh();
  // The change since creation is 30, 20 and 50 ticks. These figures could not come out if the
  // failure had dropped the baseline.
  expectCpu(monitor->overview().cpu, 30, 20, 50);
}

TEST_F(MonitorFixture, HistoryKeepsTheTwentyNewestOldestFirst) {
  auto monitor = make();
  for (int i = 1; i <= 25; ++i) {
    // Each step adds 100 ticks, so sample i has a busy share of i percent.
    stats->advance(i, 0, 100 - i);
    monitor->refresh();
  }
  ASSERT_EQ(monitor->cpuHistory().size(), 20);
  // Samples 1 to 5 have been pushed out. Index 0 holds sample 6 and index 19 holds sample 25,
  // hence 6 + k.
  for (int k = 0; k < 20; ++k) EXPECT_NEAR(monitor->cpuHistory()[k], 6 + k, 1e-9) << k;
}

// One refresh raises overviewChanged three times, so an observer may see new processor figures
// beside old memory and disk figures. An observer that needs a complete sample can wait for
// cpuHistoryChanged, which comes last.
TEST_F(MonitorFixture, RefreshPublishesCpuMemoryDiskThenHistory) {
  auto monitor = make();
  // All three sources change before the refresh, so each recorded event shows which parts were
  // already updated when it was raised.
  stats->advance(50, 0, 50);
  stats->vm->activeCount = 99;
  stats->volume->totalCapacity = 5000;

  std::vector<std::string> events;
  QObject::connect(monitor.get(), &SystemMonitor::overviewChanged, [&] {
    const auto& o = monitor->overview();
    events.push_back("overview cpu=" + std::to_string(int(o.cpu.userPercent)) +
                     " active=" + std::to_string(o.memory.activeBytes / 16384) +
                     " total=" + std::to_string(o.disk.totalBytes));
  });
  QObject::connect(monitor.get(), &SystemMonitor::cpuHistoryChanged, [&] {
    events.push_back("history " + std::to_string(monitor->cpuHistory().size()) + " last=" +
                     std::to_string(int(monitor->cpuHistory().back())));
  });
  monitor->refresh();
  const std::vector<std::string> expected = {
      "overview cpu=50 active=20 total=1000",
      "overview cpu=50 active=99 total=1000",
      "overview cpu=50 active=99 total=5000",
      "history 20 last=50",
  };
  EXPECT_EQ(events, expected);
}

TEST_F(MonitorFixture, FailedMemoryQueryLeavesOnlyTheTotal) {
  // The total does not come from this query, so it survives the failure, while the page-based
  // figures fall to zero.
  stats->vm.reset();
  auto monitor = make();
  const auto& m = monitor->overview().memory;
  EXPECT_EQ(m.totalBytes, 8ull << 30);
  EXPECT_EQ(m.activeBytes + m.wiredBytes + m.compressedBytes + m.freeBytes, 0u);
}

// Covers how two sources are merged field by field. The volume query has priority, and statfs
// fills in just the values it lacks.
TEST_F(MonitorFixture, DiskFiguresFromTheVolumeQueryThenStatfs) {
  using platform::FileSystemStatistics;
  using platform::VolumeCapacities;
  struct Case {
    const char* name;
    std::optional<VolumeCapacities> volume;
    std::optional<FileSystemStatistics> fs;
    DiskStats expected;
  };
  // As bytes these are 100 * 4096 = 409600 in total and 25 * 4096 = 102400 available. The volume
  // figures are much smaller, so it is plain which source a result came from.
  const FileSystemStatistics fs{.blockSize = 4096, .blocks = 100, .blocksAvailable = 25};
  // With 400 free and 650 for important usage, 650 - 400 = 250 is purgeable. With 300 the
  // difference would be negative, so purgeable stays at 0 while available still follows the
  // smaller figure. When only the free value is missing, the total of 1000 stands beside 102400
  // free, as the sources are not checked against each other.
  const Case cases[] = {
      {"no important-usage capacity: purgeable 0, available = free",
       capacities(1000, 400), fs,
       {.totalBytes = 1000, .freeBytes = 400, .purgeableBytes = 0, .availableBytes = 400}},
      {"important usage above free: the difference is purgeable",
       capacities(1000, 400, 650), fs,
       {.totalBytes = 1000, .freeBytes = 400, .purgeableBytes = 250, .availableBytes = 650}},
      {"important usage below free: purgeable 0, available that smaller value",
       capacities(1000, 400, 300), fs,
       {.totalBytes = 1000, .freeBytes = 400, .purgeableBytes = 0, .availableBytes = 300}},
      {"failed volume query: statfs blocks", std::nullopt, fs,
       {.totalBytes = 409600, .freeBytes = 102400, .purgeableBytes = 0, .availableBytes = 102400}},
      {"missing values only are taken from statfs", capacities(1000, std::nullopt), fs,
       {.totalBytes = 1000, .freeBytes = 102400, .purgeableBytes = 0, .availableBytes = 102400}},
      {"both fail", std::nullopt, std::nullopt, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    stats->volume = c.volume;
    stats->fs = c.fs;
    // A new monitor samples at creation, so no refresh is needed and no figure of the previous
    // case can remain.
    auto monitor = make();
    const DiskStats& d = monitor->overview().disk;
    EXPECT_EQ(d.totalBytes, c.expected.totalBytes);
    EXPECT_EQ(d.freeBytes, c.expected.freeBytes);
    EXPECT_EQ(d.purgeableBytes, c.expected.purgeableBytes);
    EXPECT_EQ(d.availableBytes, c.expected.availableBytes);
  }
}

TEST_F(MonitorFixture, IdentityKeepsTheValuesOfCreation) {
  auto monitor = make();
  stats->uptime += 3600;
  monitor->refresh();
  // A refresh renews the measurements but not the uptime, so a caller that wants a running uptime
  // cannot take it from here.
  EXPECT_DOUBLE_EQ(monitor->overview().uptimeHours, 2.0);
}

TEST_F(MonitorFixture, StartAndStopAreIdempotent) {
  auto monitor = make();
  monitor->stopMonitoring();
  EXPECT_EQ(stats->processorQueries, 1) << "stop while stopped does nothing";

  monitor->startMonitoring();
  monitor->startMonitoring();
  EXPECT_TRUE(monitor->isMonitoring());
  // One query comes from creation and one from the first start. A second start that sampled again
  // would make it three.
  EXPECT_EQ(stats->processorQueries, 2) << "one sample for two starts";
  ASSERT_EQ(activeTimers(*monitor), 1);
  // The timer is reached as a child object because the monitor offers no access to it. The precise
  // type matters, as Qt's default coarse timers may be off by some percent of the interval.
  const auto timers = monitor->findChildren<QTimer*>();
  EXPECT_EQ(timers.front()->interval(), 2000);
  EXPECT_EQ(timers.front()->timerType(), Qt::PreciseTimer);

  monitor->stopMonitoring();
  monitor->stopMonitoring();
  EXPECT_FALSE(monitor->isMonitoring());
  EXPECT_EQ(activeTimers(*monitor), 0);
  EXPECT_EQ(stats->processorQueries, 2);
}

// Stopping takes no sample, so the first reading after a restart covers the time before the stop
// as well as the pause.
TEST_F(MonitorFixture, RestartSamplesAtOnceOverThePause) {
  auto monitor = make();
  monitor->startMonitoring();
  stats->advance(10, 0, 90);
  monitor->stopMonitoring();
  stats->advance(30, 30, 40);  // during the pause

  monitor->startMonitoring();
  EXPECT_EQ(stats->processorQueries, 3);
  EXPECT_EQ(activeTimers(*monitor), 1);
  // Compared with the sample taken by the first start.
  expectCpu(monitor->overview().cpu, 20, 15, 65);
}

TEST_F(MonitorFixture, TimerSamplesWhileMonitoringAndNotAfterStop) {
  auto monitor = make();
  // The timer is created by a start, not with the monitor, so an interval set earlier has to be
  // remembered until then.
  EXPECT_EQ(monitor->findChildren<QTimer*>().size(), 0);
  monitor->setRefreshInterval(40);  // set before the first start, kept by it
  monitor->startMonitoring();
  // The start's own sample is over before the observer below is connected, so it is a timer tick
  // that stops the monitor.
  ASSERT_EQ(stats->processorQueries, 2);
  ASSERT_EQ(monitor->findChildren<QTimer*>().size(), 1);
  EXPECT_EQ(monitor->findChildren<QTimer*>().front()->interval(), 40);

  // The first tick samples; an observer of that sample stops the monitor.
  auto stop = QObject::connect(monitor.get(), &SystemMonitor::cpuHistoryChanged, monitor.get(),
                               &SystemMonitor::stopMonitoring);
  // The stop runs inside the timer's own tick, a point where deleting the timer at once would be
  // dangerous. Its release is therefore checked after events have been served again.
  ASSERT_TRUE(testing_support::waitUntil([&] { return !monitor->isMonitoring(); }, std::chrono::seconds(10)));
  EXPECT_EQ(stats->processorQueries, 3);
  testing_support::spin(std::chrono::milliseconds(200));  // five intervals
  EXPECT_EQ(stats->processorQueries, 3);
  EXPECT_TRUE(monitor->findChildren<QTimer*>().isEmpty()) << "the stopped timer is released";

  // A restart keeps the interval.
  QObject::disconnect(stop);
  // The observer had to be disconnected first, or the sample taken by this start would stop the
  // monitor again.
  monitor->startMonitoring();
  ASSERT_EQ(monitor->findChildren<QTimer*>().size(), 1);
  EXPECT_EQ(monitor->findChildren<QTimer*>().front()->interval(), 40);
  monitor->stopMonitoring();
}

TEST_F(MonitorFixture, DefaultIntervalIsTwoSeconds) {
  auto monitor = make();
  monitor->startMonitoring();
  ASSERT_EQ(monitor->findChildren<QTimer*>().size(), 1);
  EXPECT_EQ(monitor->findChildren<QTimer*>().front()->interval(), 2000);
  monitor->stopMonitoring();
}

// Runs without substitutes, so it checks relations that hold on a real machine instead of exact
// figures.
TEST(SystemMonitorReal, SamplesTheRunningSystem) {
  SystemMonitor monitor;
  const SystemOverview& o = monitor.overview();
  EXPECT_GT(o.memory.totalBytes, 0u);
  EXPECT_GT(o.memory.usedBytes(), 0u);
  EXPECT_LE(o.memory.usedBytes(), o.memory.totalBytes);
  EXPECT_GT(o.disk.totalBytes, 0);
  // Purgeable 0 and available equal to free is the outcome when the system reports no capacity for
  // important usage.
  EXPECT_EQ(o.disk.purgeableBytes, 0);
  EXPECT_EQ(o.disk.availableBytes, o.disk.freeBytes);
  EXPECT_FALSE(o.hostName.isEmpty());
  monitor.refresh();
  const CPUStats& cpu = monitor.overview().cpu;
  // Holds even if no tick passed between the two samples, because the monitor then reports 0, 0
  // and 100.
  EXPECT_NEAR(cpu.userPercent + cpu.systemPercent + cpu.idlePercent, 100, 1e-6);
}
