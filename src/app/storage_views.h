#pragma once

// The storage views that the storage section frame builds.
#include "app/storage_view_standins.h"

namespace storage_views {

using Breadcrumb = BreadcrumbViewStandIn;
using ColorRings = ColorRingsCanvasViewStandIn;
using Treemap = TreemapCanvasViewStandIn;
using Details = TreemapDetailsViewStandIn;

}  // namespace storage_views
