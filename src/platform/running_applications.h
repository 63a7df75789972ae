#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace platform {

// A running application known by its bundle identifier.
struct RunningApplication {
  std::string bundleIdentifier;
  pid_t processIdentifier = 0;

  // Politely asks the application to quit; does not wait. False when the request could not be sent.
  bool terminate() const;
};

// The running applications with this bundle identifier. Linux applications carry no bundle
// identifier, so the list is always empty here.
std::vector<RunningApplication> runningApplications(const std::string& bundleIdentifier);

}  // namespace platform
