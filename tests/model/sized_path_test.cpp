/*
 * Each row feeds one list of paths and sizes to two functions that must agree on what lies inside
 * what. One adds up bytes so that nested and repeated paths count once; the other returns a flag
 * per path, in input order, telling whether it shares bytes with another path.
 */
#include "model/sized_path.h"

#include <gtest/gtest.h>

namespace {

std::vector<SizedPath> paths(std::initializer_list<std::pair<const char*, int64_t>> entries) {
  std::vector<SizedPath> out;
  for (const auto& [path, size] : entries) out.push_back({platform::Path(path), size});
  return out;
}

}  // namespace

TEST(SizedPath, DistinctBytesCountEachByteOnce) {
  struct Case {
    const char* name;
    std::vector<SizedPath> paths;
    int64_t bytes;
    std::vector<bool> overlapping;
  };
  // A space and a hyphen sort before the slash, so "/h/a b" lands between "/h/a" and "/h/a/c" in
  // byte order. Comparing sorted neighbours alone would miss that the child lies inside "/h/a";
  // the right sum is 10 + 3 = 13, with the child's 2 already in the 10.
  const Case cases[] = {
      {"none", {}, 0, {}},
      {"disjoint", paths({{"/h/a", 1}, {"/h/b", 2}}), 3, {false, false}},
      {"the same path twice", paths({{"/h/a", 5}, {"/h/a", 5}}), 5, {true, true}},
      {"the same path measured twice: the larger", paths({{"/h/a", 5}, {"/h/a", 7}}), 7, {true, true}},
      {"inside another", paths({{"/h/a/b", 4}, {"/h/a", 10}}), 10, {true, true}},
      {"two levels inside", paths({{"/h/a", 10}, {"/h/a/b/c", 1}, {"/h/a/b", 4}}), 10, {true, true, true}},
      {"names that only begin alike",
       paths({{"/h/a", 10}, {"/h/a b", 3}, {"/h/a-b", 2}, {"/h/ab", 1}}),
       16,
       {false, false, false, false}},
      {"a sibling sorted between a folder and its child",
       paths({{"/h/a", 10}, {"/h/a b", 3}, {"/h/a/c", 2}}),
       13,
       {true, false, true}},
      {"a trailing slash names the same folder",
       paths({{"/h/a/", 10}, {"/h/a", 10}, {"/h/a/x", 1}}),
       10,
       {true, true, true}},
      {"the root holds everything", paths({{"/h/x", 5}, {"/", 100}}), 100, {true, true}},
      {"three categories of one cache and one apart",
       paths({{"/c/pods", 6}, {"/c/pods", 6}, {"/c/pods", 6}, {"/l", 1}}),
       7,
       {true, true, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sized_path::distinctBytes(c.paths), c.bytes);
    EXPECT_EQ(sized_path::overlapping(c.paths), c.overlapping);
  }
}
