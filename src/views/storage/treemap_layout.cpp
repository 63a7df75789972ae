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

std::vector<SizedItem> positiveLargestFirst(const FileItemList& items) {
  std::vector<SizedItem> kept;
  kept.reserve(items.size());
  for (const FileItemPtr& item : items)
    if (const int64_t size = item->size(); size > 0) kept.push_back({size, &item});
  const auto larger = [](const SizedItem& a, const SizedItem& b) { return a.size > b.size; };
  // Scanned children are stored largest first already.
  if (!std::is_sorted(kept.begin(), kept.end(), larger)) std::stable_sort(kept.begin(), kept.end(), larger);
  return kept;
}

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

struct Entry {
  const FileItemPtr* item;
  double area;
  double percentage;
};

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

void layoutRow(const std::vector<Entry>& entries, const Row& row, QRectF& remaining,
               std::vector<TreemapNode>& result) {
  if (row.empty()) return;
  const double x0 = remaining.x(), y0 = remaining.y();
  const double w = std::abs(remaining.width()), h = std::abs(remaining.height());
  const bool strip = w < h;  // taller than wide: a strip across the top, else a column at the left
  const double side = strip ? w : h;
  const double t = row.sum / side;
  if (!(side > 0) || !std::isfinite(t)) {
    // No room left: the entries keep the remaining position with no extent across the row.
    const QRectF flat = strip ? QRectF(x0, y0, 0, h) : QRectF(x0, y0, w, 0);
    for (size_t i = row.begin; i < row.end; ++i)
      result.emplace_back(*entries[i].item, flat, entries[i].percentage);
    return;
  }
  double cursor = strip ? x0 : y0;
  for (size_t i = row.begin; i < row.end; ++i) {
    const double length = entries[i].area / t;
    result.emplace_back(*entries[i].item, strip ? QRectF(cursor, y0, length, t) : QRectF(x0, cursor, t, length),
                        entries[i].percentage);
    cursor += length;
  }
  remaining = strip ? QRectF(x0, y0 + t, w, std::max(h - t, 0.0)) : QRectF(x0 + t, y0, std::max(w - t, 0.0), h);
}

}  // namespace

std::vector<TreemapNode> TreemapLayout::computeLayout(const FileItemList& items, const QRectF& rect) {
  std::vector<TreemapNode> result;
  if (items.empty()) return result;
  const QRectF bounds = rect.normalized();
  const double width = bounds.width(), height = bounds.height();
  if (!(width > 10) || !(height > 10) || !std::isfinite(width) || !std::isfinite(height)) return result;

  const std::vector<SizedItem> kept = positiveLargestFirst(items);
  if (kept.empty()) return result;
  const double total = sumOfSizes(kept);
  if (!(total > 0)) return result;

  const double fullArea = width * height;
  std::vector<Entry> entries;
  entries.reserve(kept.size());
  for (const SizedItem& item : kept) {
    const double percentage = static_cast<double>(item.size) / total;
    entries.push_back({item.item, std::max(fullArea * percentage, 1.0), percentage});
  }

  result.reserve(entries.size());
  QRectF remaining = bounds;
  Row row;
  for (size_t i = 0; i < entries.size(); ++i) {
    const double area = entries[i].area;
    if (row.empty()) {
      row = Row{i, i + 1, area, area, area};
      continue;
    }
    const double side = std::min(std::abs(remaining.width()), std::abs(remaining.height()));
    const double current = worst(row.sum, row.minArea, row.maxArea, side);
    const double grown = worst(row.sum + area, std::min(row.minArea, area), std::max(row.maxArea, area), side);
    if (current < grown) {
      layoutRow(entries, row, remaining, result);
      row = Row{i, i + 1, area, area, area};
    } else {
      row.end = i + 1;
      row.sum += area;
      row.minArea = std::min(row.minArea, area);
      row.maxArea = std::max(row.maxArea, area);
    }
  }
  layoutRow(entries, row, remaining, result);
  return result;
}
