#pragma once

#include "model/file_item.h"
#include "views/storage/shared_items.h"

#include <QRectF>
#include <QUuid>
#include <vector>

// One laid-out tile of the treemap.
struct TreemapNode {
  TreemapNode(FileItemPtr item, const QRectF& rect, double percentage);

  QUuid id;  // fresh for every node made
  FileItemPtr item;
  QRectF rect;        // in the coordinates of the rectangle given to the layout, y down
  double percentage;  // share of the laid-out total, 0...1
};

struct SizedItem;

// The part of a treemap layout that does not depend on the rectangle: the items of positive size,
// largest first (stable), each with its share of their total. Made once per list of items; a
// layout of it at any size is then linear in the number of items and touches no item. The nodes
// laid out from it keep the list alive (they share its ownership, not each item's).
class TreemapInput {
 public:
  TreemapInput() = default;
  explicit TreemapInput(SharedItems items);

  struct Entry {
    const FileItemPtr* item;  // into the list
    double percentage;
  };

  bool empty() const { return entries_.empty(); }
  size_t size() const { return entries_.size(); }
  // The item of the index-th node of every layout of this input, as the list holds it.
  const FileItemPtr& item(size_t index) const { return *entries_[index].item; }

 private:
  friend class TreemapLayout;
  // For a list that may go before the nodes: the items of positive size are copied.
  static TreemapInput copyOf(const FileItemList& items);
  void setEntries(const std::vector<SizedItem>& largestFirst);

  SharedItems items_;
  std::vector<Entry> entries_;
};

// Squarified treemap layout. Pure: reads only the items' sizes.
class TreemapLayout {
 public:
  // Nodes for the items of positive size, largest first (stable), filling `rect` without gaps.
  // Empty for no items, no positive size, or a rectangle of 10 points or less in either direction.
  // Every rectangle is finite; once the area is used up (each item gets at least one square point)
  // later items get rectangles of zero width or height at the remaining position.
  static std::vector<TreemapNode> computeLayout(const FileItemList& items, const QRectF& rect);
  // The same layout of prepared items.
  static std::vector<TreemapNode> computeLayout(const TreemapInput& input, const QRectF& rect);
};

// An item with its size read once, so ordering and summing do not touch the node again.
struct SizedItem {
  int64_t size;
  const FileItemPtr* item;  // into the list it was taken from
};
// The items of positive size, ordered largest first with equal sizes in their given order.
std::vector<SizedItem> positiveLargestFirst(const FileItemList& items);
// Sum of the sizes, exact however large, as a floating-point number.
double sumOfSizes(const std::vector<SizedItem>& items);
