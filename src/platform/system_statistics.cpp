/*
 * Answers queries about processor load, memory, volumes and uptime from kernel text files under
 * two root folders and from system calls. Text passes through readFile, then leadingNumbers,
 * directly or by way of parseMeminfo, before a method turns the numbers into its result. Only the
 * two roots are stored, so queries read their source afresh and can be called in any order. When a
 * file gives no usable figure, physicalMemory and systemUptime turn to a system call and finally
 * to 0, while the processor and memory queries return nullopt.
 */
#include "platform/system_statistics.h"

#include <QByteArray>
#include <QSysInfo>

#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string_view>
#include <system_error>

namespace platform {
namespace {

// Streams to the end instead of asking for the size first, since files under /proc report size 0.
// An empty file gives an empty string, not nullopt.
std::optional<std::string> readFile(const Path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(text).str();
}

// Whitespace-separated unsigned numbers from the front of text; stops at the first non-number.
std::vector<uint64_t> leadingNumbers(std::string_view text) {
  std::vector<uint64_t> numbers;
  const char* p = text.data();
  const char* end = p + text.size();
  while (true) {
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    uint64_t value = 0;
    auto [next, ec] = std::from_chars(p, end, value);
    // A number too large for 64 bits also ends the list, keeping those before it.
    if (ec != std::errc() || next == p) break;
    numbers.push_back(value);
    p = next;
  }
  return numbers;
}

// "Name:   value kB" lines of /proc/meminfo, in bytes.
std::map<std::string, uint64_t, std::less<>> parseMeminfo(std::string_view text) {
  std::map<std::string, uint64_t, std::less<>> fields;
  while (!text.empty()) {
    const size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    // A last line without a newline must empty the text here: npos + 1 wraps to 0 and would repeat
    // that line forever.
    text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const auto numbers = leadingNumbers(line.substr(colon + 1));
    if (numbers.empty()) continue;
    const bool kilobytes = line.find(" kB") != std::string_view::npos;
    // "MemFree: 2048 kB" is stored as 2097152; a line without the unit, such as a huge page count,
    // stays unscaled. If a name repeats, emplace keeps the first value.
    fields.emplace(std::string(line.substr(0, colon)), numbers.front() * (kilobytes ? 1024 : 1));
  }
  return fields;
}

// Caps at the largest int64_t, so a huge capacity does not turn negative.
int64_t toSigned(uint64_t value) {
  return static_cast<int64_t>(std::min<uint64_t>(value, std::numeric_limits<int64_t>::max()));
}

std::optional<struct statvfs> statVolume(const Path& volume) {
  struct statvfs st {};
  if (::statvfs(volume.c_str(), &st) != 0) return std::nullopt;
  return st;
}

// statvfs counts blocks in f_frsize units; f_bsize stands in only when that is zero.
uint64_t fragmentSize(const struct statvfs& st) { return st.f_frsize ? st.f_frsize : st.f_bsize; }

}  // namespace

// Only file reads follow these roots; statvfs, sysconf and clock_gettime still ask the running
// system.
ProcSystemStatistics::ProcSystemStatistics(Path procRoot, Path sysRoot)
    : procRoot_(std::move(procRoot)), sysRoot_(std::move(sysRoot)) {}

std::optional<std::vector<ProcessorLoadInfo>> ProcSystemStatistics::processorLoadInfo() const {
  const auto text = readFile(procRoot_ / "stat");
  if (!text) return std::nullopt;
  std::vector<ProcessorLoadInfo> records;
  std::string_view rest(*text);
  while (!rest.empty()) {
    const size_t eol = rest.find('\n');
    std::string_view line = rest.substr(0, eol);
    rest = eol == std::string_view::npos ? std::string_view() : rest.substr(eol + 1);
    // Per-processor lines are "cpuN ..."; the aggregate "cpu ..." line is skipped.
    if (line.size() < 4 || line.substr(0, 3) != "cpu" || line[3] < '0' || line[3] > '9') continue;
    const size_t space = line.find(' ');
    if (space == std::string_view::npos) continue;
    // Starts at the space so that the 12 of "cpu12" is not read as a tick count.
    auto n = leadingNumbers(line.substr(space));
    if (n.size() < 4) continue;
    n.resize(8, 0);  // user nice system idle iowait irq softirq steal; guest time is inside user
    // "cpu0 100 5 40 800 20 1 2 3" gives user 100, system 40+1+2+3 = 46, idle 800+20 = 820 and
    // nice 5.
    records.push_back({.user = n[0], .system = n[2] + n[5] + n[6] + n[7], .idle = n[3] + n[4], .nice = n[1]});
  }
  if (records.empty()) return std::nullopt;
  return records;
}

uint64_t ProcSystemStatistics::zramMemoryUsed() const {
  uint64_t total = 0;
  std::error_code ec;
  // With the error_code overloads a missing block folder throws nothing: the loop is skipped and
  // the total is 0.
  for (std::filesystem::directory_iterator it(sysRoot_ / "block", ec), end; !ec && it != end; it.increment(ec)) {
    if (!lastComponent(it->path()).starts_with("zram")) continue;
    if (const auto text = readFile(it->path() / "mm_stat")) {
      const auto n = leadingNumbers(*text);  // orig_data_size compr_data_size mem_used_total ...
      if (n.size() >= 3) total += n[2];
    }
  }
  return total;
}

std::optional<VmStatistics> ProcSystemStatistics::vmStatistics() const {
  const auto text = readFile(procRoot_ / "meminfo");
  if (!text) return std::nullopt;
  const auto fields = parseMeminfo(*text);
  // An absent field counts as 0, so a kernel that does not list Zswap or SecPageTables still gets
  // a result.
  const auto field = [&](std::string_view name) {
    const auto it = fields.find(name);
    return it == fields.end() ? uint64_t{0} : it->second;
  };
  if (!fields.contains("MemTotal") || !fields.contains("MemFree") || !fields.contains("MemAvailable")) {
    return std::nullopt;
  }
  const uint64_t totalBytes = field("MemTotal");
  const uint64_t availableBytes = field("MemAvailable");
  const uint64_t used = totalBytes > availableBytes ? totalBytes - availableBytes : 0;
  // Mlocked is part of Unevictable and is not added again.
  const uint64_t wired = std::min(used, field("Unevictable") + field("KernelStack") + field("PageTables") +
                                            field("SecPageTables") + field("Percpu") + field("SUnreclaim"));
  // Each share is capped by what the earlier ones left, so the unsigned subtractions cannot wrap.
  // With 600 used, 250 wired and 50 compressed, 300 is active; if the wired fields add up to 700,
  // wired is 600 and the others 0.
  const uint64_t compressed = std::min(used - wired, field("Zswap") + zramMemoryUsed());
  const uint64_t active = used - wired - compressed;
  const uint64_t page = pageSize();
  return VmStatistics{.freeCount = field("MemFree") / page,
                      .activeCount = active / page,
                      .wireCount = wired / page,
                      .compressorPageCount = compressed / page};
}

// Must stay above zero because vmStatistics divides by it; sysconf reports failure as -1.
uint64_t ProcSystemStatistics::pageSize() const {
  const long size = ::sysconf(_SC_PAGESIZE);
  return size > 0 ? static_cast<uint64_t>(size) : 4096;
}

uint64_t ProcSystemStatistics::physicalMemory() const {
  if (const auto text = readFile(procRoot_ / "meminfo")) {
    const auto fields = parseMeminfo(*text);
    if (const auto it = fields.find("MemTotal"); it != fields.end()) return it->second;
  }
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  return pages > 0 ? static_cast<uint64_t>(pages) * pageSize() : 0;
}

std::optional<VolumeCapacities> ProcSystemStatistics::volumeCapacities(const Path& volume) const {
  const auto st = statVolume(volume);
  if (!st) return std::nullopt;
  // Block counts are widened before multiplying, so the product is computed in 64 bits. f_bavail
  // leaves out blocks reserved for root, so total minus available can exceed the space really
  // used.
  return VolumeCapacities{.totalCapacity = toSigned(uint64_t(st->f_blocks) * fragmentSize(*st)),
                          .availableCapacity = toSigned(uint64_t(st->f_bavail) * fragmentSize(*st)),
                          .availableCapacityForImportantUsage = std::nullopt};
}

std::optional<FileSystemStatistics> ProcSystemStatistics::fileSystemStatistics(const Path& volume) const {
  const auto st = statVolume(volume);
  if (!st) return std::nullopt;
  return FileSystemStatistics{.blockSize = fragmentSize(*st), .blocks = st->f_blocks, .blocksAvailable = st->f_bavail};
}

QString ProcSystemStatistics::hostName() const { return QSysInfo::machineHostName(); }

QString ProcSystemStatistics::operatingSystemVersionString() const { return QSysInfo::prettyProductName(); }

double ProcSystemStatistics::systemUptime() const {
  if (const auto text = readFile(procRoot_ / "uptime")) {
    const QByteArray bytes = QByteArray::fromStdString(*text);
    bool ok = false;
    // The file holds uptime and then idle time: "3600.25 14000.10" gives 3600.25.
    const double seconds = bytes.left(bytes.indexOf(' ')).trimmed().toDouble(&ok);  // C locale
    if (ok) return seconds;
  }
  // CLOCK_BOOTTIME includes time spent suspended, which CLOCK_MONOTONIC leaves out on Linux.
  struct timespec ts {};
  if (::clock_gettime(CLOCK_BOOTTIME, &ts) == 0) return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
  return 0;
}

std::shared_ptr<SystemStatistics> makeSystemStatistics() { return std::make_shared<ProcSystemStatistics>(); }

}  // namespace platform
