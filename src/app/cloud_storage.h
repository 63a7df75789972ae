#pragma once

#include "platform/file_manager.h"

#include <QString>
#include <QUuid>
#include <vector>

// One cloud folder offered in the folder menu.
struct CloudItem {
  QUuid id;
  QString name;        // display name, also used in the access prompt
  platform::Path url;  // the folder to scan
  QString icon;        // system symbol name
};

// iCloud Drive, then the entries of home/Library/CloudStorage in listing order, then the Google
// Drive and OneDrive fallbacks when no entry matched them. Reads the file system on every call.
std::vector<CloudItem> cloudStorageItems(const platform::Path& home, const platform::FileManager& files);
