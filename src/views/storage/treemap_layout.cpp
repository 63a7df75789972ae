#include "views/storage/treemap_layout.h"

#include "platform/random_uuid.h"

#include <algorithm>
#include <cmath>
#include <limits>

TreemapNode::TreemapNode(FileItemPtr item, const QRectF& rect, double percentage)
    : id(platform::fastRandomUuid()), item(std::move(item)), rect(rect), percentage(percentage) {}

double sumOfSizes(const std::vector<SizedItem>& items) {
  __int128 total = 0;  // no overflow, whatever the sizes
  for (const SizedItem& item : items) total += item.size;
  return static_cast<double>(total);
}

namespace {

void orderLargestFirst(std::vector<SizedItem>& items) {
  const auto larger = [](const SizedItem& a, const SizedItem& b) { return a.size > b.size; };
  // Scanned children are stored largest first already.
  if (!std::is_sorted(items.begin(), items.end(), larger)) std::stable_sort(items.begin(), items.end(), larger);
}

// Calls visit(size, item) for each item of positive size, in list order, reading each item once.
// Items of a list lie scattered in memory, each read a cache miss: asking for the item some places
// ahead lets the misses overlap (for writing, as its shared count sits next to its size).
template <typename Visit>
void forEachPositive(const FileItemList& items, Visit visit) {
  constexpr size_t kPrefetchAhead = 16;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i + kPrefetchAhead < items.size()) __builtin_prefetch(items[i + kPrefetchAhead].get(), 1);
    if (const int64_t size = items[i]->size(); size > 0) visit(size, items[i]);
  }
}

}  // namespace

std::vector<SizedItem> positiveLargestFirst(const FileItemList& items) {
  std::vector<SizedItem> kept;
  kept.reserve(items.size());
  forEachPositive(items, [&](int64_t size, const FileItemPtr& item) { kept.push_back({size, &item}); });
  orderLargestFirst(kept);
  return kept;
}

TreemapInput::TreemapInput(SharedItems items) : items_(std::move(items)) {
  if (items_) setEntries(positiveLargestFirst(*items_));
}

TreemapInput TreemapInput::copyOf(const FileItemList& items) {
  // Each item is read once, for its size and its pointer together.
  auto kept = std::make_shared<FileItemList>();
  kept->reserve(items.size());  // no reallocation: the pointers into it stay valid
  std::vector<SizedItem> sized;
  sized.reserve(items.size());
  forEachPositive(items, [&](int64_t size, const FileItemPtr& item) {
    kept->push_back(item);
    sized.push_back({size, &kept->back()});
  });
  orderLargestFirst(sized);
  TreemapInput input;
  input.items_ = std::move(kept);
  input.setEntries(sized);
  return input;
}

void TreemapInput::setEntries(const std::vector<SizedItem>& largestFirst) {
  const double total = sumOfSizes(largestFirst);
  if (!(total > 0)) return;
  entries_.reserve(largestFirst.size());
  for (const SizedItem& item : largestFirst) entries_.push_back({item.item, static_cast<double>(item.size) / total});
}

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// A row is a run of consecutive entries; its worst ratio needs only the sum and the extreme areas.
struct Row {
  size_t begin = 0;
  size_t end = 0;
  double sum = 0;
  double minArea = 0;
  double maxArea = 0;

  bool empty() const { return begin == end; }
};

double worst(double sum, double minArea, double maxArea, double side) {
  if (side <= 0 || sum <= 0) return kInfinity;
  const double side2 = side * side;
  const double sum2 = sum * sum;
  // The larger of (a side²)/s² and s²/(a side²) over the row is reached at its largest or smallest a.
  return std::max((maxArea * side2) / sum2, sum2 / (minArea * side2));
}

// Lays out one input at one size. Every item gets at least one square point of area.
class Squarifier {
 public:
  Squarifier(const SharedItems& owner, double fullArea, std::vector<TreemapNode>& result)
      : owner_(owner), fullArea_(fullArea), result_(result) {}

  double area(const TreemapInput::Entry& entry) const {
    return std::max(fullArea_ * entry.percentage, 1.0);
  }

  void layoutRow(const std::vector<TreemapInput::Entry>& entries, const Row& row, QRectF& remaining) const {
    if (row.empty()) return;
    const double x0 = remaining.x(), y0 = remaining.y();
    const double w = std::abs(remaining.width()), h = std::abs(remaining.height());
    const bool strip = w < h;  // taller than wide: a strip across the top, else a column at the left
    const double side = strip ? w : h;
    const double t = row.sum / side;
    if (!(side > 0) || !std::isfinite(t)) {
      // No room left: the entries keep the remaining position with no extent across the row.
      const QRectF flat = strip ? QRectF(x0, y0, 0, h) : QRectF(x0, y0, w, 0);
      for (size_t i = row.begin; i < row.end; ++i) add(entries[i], flat);
      return;
    }
    double cursor = strip ? x0 : y0;
    for (size_t i = row.begin; i < row.end; ++i) {
      const double length = area(entries[i]) / t;
      add(entries[i], strip ? QRectF(cursor, y0, length, t) : QRectF(x0, cursor, t, length));
      cursor += length;
    }
    remaining = strip ? QRectF(x0, y0 + t, w, std::max(h - t, 0.0)) : QRectF(x0 + t, y0, std::max(w - t, 0.0), h);
  }

 private:
  void add(const TreemapInput::Entry& entry, const QRectF& rect) const {
    // The node shares the list's ownership: no item is touched.
    result_.emplace_back(FileItemPtr(owner_, entry.item->get()), rect, entry.percentage);
  }

  const SharedItems& owner_;
  double fullArea_;
  std::vector<TreemapNode>& result_;
};

}  // namespace

std::vector<TreemapNode> TreemapLayout::computeLayout(const FileItemList& items, const QRectF& rect) {
  if (items.empty()) return {};
  return computeLayout(TreemapInput::copyOf(items), rect);
}

std::vector<TreemapNode> TreemapLayout::computeLayout(const TreemapInput& input, const QRectF& rect) {
  std::vector<TreemapNode> result;
  const QRectF bounds = rect.normalized();
  const double width = bounds.width(), height = bounds.height();
  if (!(width > 10) || !(height > 10) || !std::isfinite(width) || !std::isfinite(height)) return result;
  const auto& entries = input.entries_;
  if (entries.empty()) return result;

  const Squarifier place(input.items_, width * height, result);
  result.reserve(entries.size());
  QRectF remaining = bounds;
  Row row;
  for (size_t i = 0; i < entries.size(); ++i) {
    const double area = place.area(entries[i]);
    if (row.empty()) {
      row = Row{i, i + 1, area, area, area};
      continue;
    }
    const double side = std::min(std::abs(remaining.width()), std::abs(remaining.height()));
    const double current = worst(row.sum, row.minArea, row.maxArea, side);
    const double grown = worst(row.sum + area, std::min(row.minArea, area), std::max(row.maxArea, area), side);
    if (current < grown) {
      place.layoutRow(entries, row, remaining);
      row = Row{i, i + 1, area, area, area};
    } else {
      row.end = i + 1;
      row.sum += area;
      row.minArea = std::min(row.minArea, area);
      row.maxArea = std::max(row.maxArea, area);
    }
  }
  place.layoutRow(entries, row, remaining);
  return result;
}
