#pragma once

#include "platform/path.h"

#include <cstdint>
#include <vector>

// A file or folder with its recorded size (a folder's covers all it holds).
struct SizedPath {
  platform::Path path;
  int64_t size = 0;

  bool operator==(const SizedPath&) const = default;
};

namespace sized_path {

// The bytes of the paths with each byte counted once: a path listed more than once counts once
// (at its largest recorded size), and a path that lies inside another of the list counts nothing,
// its bytes being part of the other's size. Paths compare as written, component by component;
// trailing slashes are ignored.
int64_t distinctBytes(const std::vector<SizedPath>& paths);

// Marks, for each path, whether another entry of the list repeats it, contains it or lies inside
// it. Only the marked ones can make distinctBytes() differ from the plain sum.
std::vector<bool> overlapping(const std::vector<SizedPath>& paths);

}  // namespace sized_path
