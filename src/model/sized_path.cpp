/*
 * Finds repeated and nested paths by sorting the list once and sweeping it in one pass. The sort
 * puts a path ahead of whatever lies inside it, so the sweep compares each path only with the
 * current root, the last path found outside the root before it. distinctBytes() adds up the roots'
 * sizes; overlapping() marks the covered paths and their roots.
 */
#include "model/sized_path.h"

#include <algorithm>
#include <numeric>
#include <string_view>

namespace sized_path {

namespace {

std::string_view trimmed(const platform::Path& path) {
  std::string_view text = path.native();
  while (text.size() > 1 && text.back() == '/') text.remove_suffix(1);
  return text;
}

// Byte order with the separator lowest, so that whatever lies inside a path follows it at once
// ("/a", "/a/b", "/a b").
bool before(std::string_view a, std::string_view b) {
  // Plain byte order would put "/a b" between "/a" and "/a/b", as a space (32) is below '/' (47).
  // The + 1 keeps even a NUL byte above the separator.
  auto rank = [](char c) { return c == '/' ? 0 : static_cast<unsigned char>(c) + 1; };
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [&](char x, char y) { return rank(x) < rank(y); });
}

bool within(std::string_view inner, std::string_view outer) {
  if (inner == outer) return true;
  // The root already ends in its separator, so the test below would look one byte too far.
  if (outer == "/") return inner.starts_with('/');
  // The separator test keeps "/ab" out of "/a".
  return inner.size() > outer.size() && inner.starts_with(outer) && inner[outer.size()] == '/';
}

// The indices of the paths in that order; equal paths largest first.
std::vector<size_t> sortedOrder(const std::vector<SizedPath>& paths, std::vector<std::string_view>& texts) {
  texts.reserve(paths.size());
  for (const SizedPath& entry : paths) texts.push_back(trimmed(entry.path));
  std::vector<size_t> order(paths.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    if (texts[a] != texts[b]) return before(texts[a], texts[b]);
    if (paths[a].size != paths[b].size) return paths[a].size > paths[b].size;
    return a < b;
  });
  return order;
}

}  // namespace

int64_t distinctBytes(const std::vector<SizedPath>& paths) {
  std::vector<std::string_view> texts;
  const std::vector<size_t> order = sortedOrder(paths, texts);
  int64_t total = 0;
  std::string_view root;
  // An empty root would take in any absolute path, so an unset one needs its own flag.
  bool hasRoot = false;
  for (size_t index : order) {
    // Sizes /a 10, /a 7, /a/b 4 and /c 5 give 10 + 5 = 15.
    if (hasRoot && within(texts[index], root)) continue;
    root = texts[index];
    hasRoot = true;
    total += paths[index].size;
  }
  return total;
}

std::vector<bool> overlapping(const std::vector<SizedPath>& paths) {
  std::vector<std::string_view> texts;
  const std::vector<size_t> order = sortedOrder(paths, texts);
  std::vector<bool> marks(paths.size(), false);
  size_t root = 0;
  bool hasRoot = false;
  for (size_t index : order) {
    if (hasRoot && within(texts[index], texts[root])) {
      marks[index] = true;
      marks[root] = true;
      continue;
    }
    root = index;
    hasRoot = true;
  }
  return marks;
}

}  // namespace sized_path
