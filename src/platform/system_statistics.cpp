#include "platform/system_statistics.h"

namespace platform {

std::shared_ptr<SystemStatistics> makeSystemStatistics() { return std::make_shared<SystemStatistics>(); }

}  // namespace platform
