#pragma once

// The storage views that the storage section frame builds.
#include "views/storage/breadcrumb_view.h"
#include "views/storage/color_rings_canvas_view.h"
#include "views/storage/treemap_canvas_view.h"
#include "views/storage/treemap_details_view.h"

namespace storage_views {

using Breadcrumb = BreadcrumbView;
using ColorRings = ColorRingsCanvasView;
using Treemap = TreemapCanvasView;
using Details = TreemapDetailsView;

}  // namespace storage_views
