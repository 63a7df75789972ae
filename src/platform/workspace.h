#pragma once

#include "platform/path.h"

#include <QString>
#include <QUrl>
#include <memory>

namespace platform {

// Desktop services handed to the operating system: links, the file manager and the clipboard.
class Workspace {
 public:
  virtual ~Workspace() = default;
  // Hands the link to its handler (browser, mail client, ...); the outcome is not reported.
  virtual void openUrl(const QUrl& url) = 0;
  // Shows the item selected in the desktop's file manager, else opens its parent folder.
  virtual void revealInFileManager(const Path& path) = 0;
  virtual void copyToClipboard(const QString& text) = 0;
};

// QDesktopServices, the freedesktop FileManager1 service over the session bus, QClipboard.
class SystemWorkspace : public Workspace {
 public:
  void openUrl(const QUrl& url) override;
  void revealInFileManager(const Path& path) override;
  void copyToClipboard(const QString& text) override;
};

// A file URL made from the path's bytes.
QUrl fileUrl(const Path& path);

// Opens the link when the text forms a valid one; does nothing otherwise.
void openLink(Workspace& workspace, const QString& text);

// The process-wide workspace (the system one unless replaced). Tests replace it; nullptr restores
// the system workspace.
Workspace& workspace();
void setWorkspace(std::shared_ptr<Workspace> replacement);

}  // namespace platform
