/*
 * Checks the figures that ProcSystemStatistics derives from /proc and /sys. The first tests write
 * small files into a temporary tree and compare exact results, covering missing fields and totals
 * that do not add up. The later ones use the real system, where figures move between reads, so
 * they compare against separate readings with bounds, or test for stable or non-empty values.
 * Memory results are counted in pages, while the sources give kilobytes or bytes.
 */
#include "platform/system_statistics.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <sys/statvfs.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>

using namespace platform;
using testing_support::FixtureTree;

namespace {

// Page size varies between machines, so expected byte amounts are divided by it instead of by a
// fixed 4,096.
const uint64_t kPage = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));

// A /proc and /sys pair laid out in a temporary folder.
struct FakeProc {
  // Members are initialised in the order they are declared, and the statistics object takes its
  // two paths from the tree, so the tree must come first.
  FixtureTree tree;
  ProcSystemStatistics statistics{tree.path("proc"), tree.path("sys")};

  // Tests write files after the object has been built and even after a first query, which relies
  // on the sources being read at the time of the call.
  void write(const std::string& relative, const std::string& text) { tree.file(relative, QByteArray::fromStdString(text)); }
};

// An independent reading of the real memory figures, in kB. The last character of each name, its
// colon, is cut off, so "MemTotal:" is stored as "MemTotal"; lines without a number in second
// place are skipped.
std::map<std::string, uint64_t> readMeminfoKb() {
  std::ifstream in("/proc/meminfo");
  std::map<std::string, uint64_t> fields;
  std::string name;
  uint64_t value = 0;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    if (words >> name >> value) fields[name.substr(0, name.size() - 1)] = value;
  }
  return fields;
}

}  // namespace

// The first line sums the processors and is not a record. For cpu0, system is 20 + 3 + 4 + 5 = 32
// and idle is 1000 + 50 = 1050. The guest figures 30 and 2 are not added, because Linux already
// includes them in user and nice. Fields absent from a short line count as zero, and cpu2 is still
// found after an unrelated line.
TEST(ProcSystemStatistics, ProcessorTicksFoldIrqStealIntoSystemAndIowaitIntoIdle) {
  FakeProc proc;
  proc.write("proc/stat",
             "cpu  999 999 999 999 999 999 999 999 0 0\n"
             //    user nice system idle iowait irq softirq steal guest guest_nice
             "cpu0 100 7 20 1000 50 3 4 5 30 2\n"
             "cpu1 1 2 3 4\n"  // an old kernel's four fields
             "intr 12345 0 0\n"
             "cpu2 10 0 10 10 0 0 0 0 0 0\n"
             "ctxt 99\n");
  const auto records = proc.statistics.processorLoadInfo();
  ASSERT_TRUE(records);
  ASSERT_EQ(records->size(), 3u);
  EXPECT_EQ((*records)[0], (ProcessorLoadInfo{.user = 100, .system = 20 + 3 + 4 + 5, .idle = 1050, .nice = 7}));
  EXPECT_EQ((*records)[1], (ProcessorLoadInfo{.user = 1, .system = 3, .idle = 4, .nice = 2}));
  EXPECT_EQ((*records)[2], (ProcessorLoadInfo{.user = 10, .system = 10, .idle = 10, .nice = 0}));
}

TEST(ProcSystemStatistics, MissingOrEmptySourcesFail) {
  FakeProc proc;
  EXPECT_FALSE(proc.statistics.processorLoadInfo());
  EXPECT_FALSE(proc.statistics.vmStatistics());
  proc.write("proc/stat", "cpu  1 2 3 4\nintr 1\n");
  EXPECT_FALSE(proc.statistics.processorLoadInfo()) << "no per-processor line";
  proc.write("proc/meminfo", "MemTotal: 1000 kB\nMemFree: 10 kB\n");
  EXPECT_FALSE(proc.statistics.vmStatistics()) << "no MemAvailable";
  // The same file that lacks MemAvailable still serves here, since the total needs nothing but
  // MemTotal.
  EXPECT_EQ(proc.statistics.physicalMemory(), 1000u * 1024);
  EXPECT_FALSE(proc.statistics.volumeCapacities(proc.tree.path("missing")));
  EXPECT_FALSE(proc.statistics.fileSystemStatistics(proc.tree.path("missing")));
}

// Used memory is total less available: 1,000,000 - 600,000 = 400,000 kB. It is handed out in
// order: wired first, then compressed, and active gets what is left. In the first case wired is
// 10,000 + 2,000 + 3,000 + 1,000 + 4,000 + 20,000 = 40,000 kB, so active is 360,000. Mlocked is
// not added on top of Unevictable, and SReclaimable is left out.
TEST(ProcSystemStatistics, MemorySplitsUsedIntoWiredCompressedAndActive) {
  const uint64_t kb = 1024;
  struct Case {
    const char* name;
    std::string meminfo;
    std::string zram0;
    uint64_t wired, compressed, active, free;  // bytes
  };
  const std::string base =
      "MemTotal:       1000000 kB\nMemFree:         200000 kB\nMemAvailable:    600000 kB\n"
      "Mlocked:           5000 kB\n";
  // In the zram case 51,200,000 bytes are 50,000 kB; with 30,000 kB of zswap that makes 80,000
  // compressed and leaves 310,000 active. When wired is cut to the 400,000 in use, nothing remains
  // for the zswap pool. When available exceeds total, used is 0 and must not wrap round as an
  // unsigned difference.
  const Case cases[] = {
      {"kernel and locked memory are wired; the rest of used is active",
       base + "Unevictable: 10000 kB\nKernelStack: 2000 kB\nPageTables: 3000 kB\nSecPageTables: 1000 kB\n"
              "Percpu: 4000 kB\nSUnreclaim: 20000 kB\nSReclaimable: 90000 kB\nZswap: 0 kB\n",
       "", 40000 * kb, 0, 360000 * kb, 200000 * kb},
      {"zswap pool and zram memory are compressed",
       base + "Unevictable: 10000 kB\nZswap: 30000 kB\nZswapped: 90000 kB\n",
       "300000000 100000000 51200000 0 51200000 0 0 0\n", 10000 * kb, 30000 * kb + 51200000,
       400000 * kb - 10000 * kb - 30000 * kb - 51200000, 200000 * kb},
      {"wired never exceeds used", base + "Unevictable: 900000 kB\nZswap: 10000 kB\n", "", 400000 * kb, 0, 0,
       200000 * kb},
      {"available above total leaves nothing used",
       "MemTotal: 1000 kB\nMemFree: 900 kB\nMemAvailable: 2000 kB\nUnevictable: 100 kB\n", "", 0, 0, 0, 900 * kb},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeProc proc;
    proc.write("proc/meminfo", c.meminfo);
    proc.write("sys/block/vda/mm_stat", "1 2 999999999 0\n");  // not a zram device: ignored
    // An empty text stands for a machine without zram. Otherwise a second, all-zero device is
    // added, which must leave the sum unchanged.
    if (!c.zram0.empty()) {
      proc.write("sys/block/zram0/mm_stat", c.zram0);
      proc.write("sys/block/zram1/mm_stat", "0 0 0 0 0 0 0 0\n");
    }
    const auto vm = proc.statistics.vmStatistics();
    ASSERT_TRUE(vm);
    // Each amount is divided separately, and integer division drops any part of a page.
    EXPECT_EQ(vm->wireCount, c.wired / kPage);
    EXPECT_EQ(vm->compressorPageCount, c.compressed / kPage);
    EXPECT_EQ(vm->activeCount, c.active / kPage);
    EXPECT_EQ(vm->freeCount, c.free / kPage);
  }
}

TEST(ProcSystemStatistics, UptimeIsTheFirstFigureOfProcUptime) {
  FakeProc proc;
  proc.write("proc/uptime", "7200.50 12300.77\n");
  EXPECT_DOUBLE_EQ(proc.statistics.systemUptime(), 7200.5);
}

// The real system.

TEST(ProcSystemStatistics, RealUsedMemoryMatchesTotalLessAvailable) {
  ProcSystemStatistics statistics;
  const auto before = readMeminfoKb();
  // Taken between two separate readings, because available memory changes all the time; the result
  // should lie between them, give or take the tolerance.
  const auto vm = statistics.vmStatistics();
  const auto after = readMeminfoKb();
  ASSERT_TRUE(vm);
  const uint64_t page = statistics.pageSize();
  EXPECT_EQ(page, kPage);
  const uint64_t used = (vm->activeCount + vm->wireCount + vm->compressorPageCount) * page;
  const uint64_t totalBytes = before.at("MemTotal") * 1024;
  const uint64_t usedBefore = totalBytes - before.at("MemAvailable") * 1024;
  const uint64_t usedAfter = totalBytes - after.at("MemAvailable") * 1024;
  const uint64_t tolerance = totalBytes / 50;  // 2 % of the machine's memory
  // The tolerance is added to the left side instead of subtracted on the right, where an unsigned
  // value could wrap below zero.
  EXPECT_GE(used + tolerance, std::min(usedBefore, usedAfter));
  EXPECT_LE(used, std::max(usedBefore, usedAfter) + tolerance);
  EXPECT_EQ(statistics.physicalMemory(), totalBytes);
  EXPECT_GT(vm->freeCount, 0u);
}

TEST(ProcSystemStatistics, RealTicksNeverGoBackBetweenTwoReads) {
  ProcSystemStatistics statistics;
  const auto first = statistics.processorLoadInfo();
  const auto second = statistics.processorLoadInfo();
  ASSERT_TRUE(first && second);
  // The loop below pairs records by index, so both reads must list the same number of processors.
  ASSERT_EQ(first->size(), second->size());
  EXPECT_GE(first->size(), 1u);
  for (size_t i = 0; i < first->size(); ++i) {
    EXPECT_GE((*second)[i].user, (*first)[i].user);
    EXPECT_GE((*second)[i].system, (*first)[i].system);
    EXPECT_GE((*second)[i].idle, (*first)[i].idle);
    EXPECT_GE((*second)[i].nice, (*first)[i].nice);
  }
}

TEST(ProcSystemStatistics, RealRootVolumeAndIdentity) {
  ProcSystemStatistics statistics;
  struct statvfs st {};
  // Asks the system directly for a reference. The block total is compared because, unlike the free
  // count, it does not change as files are written.
  ASSERT_EQ(::statvfs("/", &st), 0);
  const auto volume = statistics.volumeCapacities("/");
  const auto fs = statistics.fileSystemStatistics("/");
  ASSERT_TRUE(volume && fs);
  EXPECT_EQ(fs->blocks, st.f_blocks);
  EXPECT_EQ(*volume->totalCapacity, int64_t(fs->blocks * fs->blockSize));
  EXPECT_GT(*volume->totalCapacity, 0);
  // This capacity is optional and is expected to be left unset here.
  EXPECT_FALSE(volume->availableCapacityForImportantUsage);
  EXPECT_FALSE(statistics.hostName().isEmpty());
  EXPECT_FALSE(statistics.operatingSystemVersionString().isEmpty());
  EXPECT_GT(statistics.systemUptime(), 0);
}
