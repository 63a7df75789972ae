/*
 * Sends termination requests to processes by identifier; the application lookup has nothing to
 * list.
 */
#include "platform/running_applications.h"

#include <csignal>

namespace platform {

bool RunningApplication::terminate() const {
  // kill treats zero and negative identifiers as process groups or all processes, so only positive
  // ones are passed on.
  return processIdentifier > 0 && ::kill(processIdentifier, SIGTERM) == 0;
}

std::vector<RunningApplication> runningApplications(const std::string&) { return {}; }

}  // namespace platform
