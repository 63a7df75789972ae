#pragma once

#include <memory>

namespace platform {

// Processor ticks, memory pages, volume figures, host name, OS version and uptime.
class SystemStatistics {
 public:
  virtual ~SystemStatistics() = default;
};

// The /proc and statvfs implementation.
std::shared_ptr<SystemStatistics> makeSystemStatistics();

}  // namespace platform
