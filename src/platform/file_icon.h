#pragma once

#include "platform/path.h"

#include <QIcon>

namespace platform {

// The icon of the item at a path, as a desktop file manager shows it: a bundle's own icon file
// (CFBundleIconFile, .icns through Qt's image plugins), else the desktop theme's icon for an
// application, a folder or the file's type. Safe to call on any thread: nothing is read until the
// icon is first drawn or measured, which must happen on the main thread.
QIcon iconForFile(const Path& path);

}  // namespace platform
