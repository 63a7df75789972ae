#pragma once

#include "platform/path.h"

#include <QString>
#include <QUrl>
#include <memory>

class QMimeData;

namespace platform {

// Desktop services handed to the operating system: links, the file manager and the clipboard.
class Workspace {
 public:
  virtual ~Workspace() = default;
  // Whether openUrl has something to hand the link to. A valid link is taken to have a handler.
  virtual bool canOpenUrl(const QUrl& url) const { return url.isValid(); }
  // Hands the link to its handler (browser, mail client, ...); the outcome is not reported.
  virtual void openUrl(const QUrl& url) = 0;
  // Shows the item selected in the desktop's file manager, else opens its parent folder.
  virtual void revealInFileManager(const Path& path) = 0;
  // Puts the path on the clipboard so that it names the file (pathMimeData).
  virtual void copyPathToClipboard(const Path& path) = 0;
};

// QDesktopServices, the freedesktop FileManager1 service over the session bus, QClipboard.
class SystemWorkspace : public Workspace {
 public:
  // The system-settings links of another platform open the desktop's privacy settings, so they
  // have a handler only where GNOME's or KDE's settings program is installed.
  bool canOpenUrl(const QUrl& url) const override;
  void openUrl(const QUrl& url) override;
  void revealInFileManager(const Path& path) override;
  void copyPathToClipboard(const Path& path) override;
};

// A file URL made from the path's bytes.
QUrl fileUrl(const Path& path);

// The path as plain text that names the file: the path as it is when it is valid UTF-8; otherwise a
// shell word in $'...' form, where each byte that is not part of a valid UTF-8 sequence, each
// control character, the quote and the backslash are escaped (\xHH, \', \\).
QString shellPathText(const Path& path);

// What goes on the clipboard for a path: its file URL (text/uri-list, the bytes percent-encoded)
// beside shellPathText as plain text. The caller owns it.
QMimeData* pathMimeData(const Path& path);

// Opens the link when the text forms a valid one; does nothing otherwise.
void openLink(Workspace& workspace, const QString& text);

// The process-wide workspace (the system one unless replaced). Tests replace it; nullptr restores
// the system workspace.
Workspace& workspace();
void setWorkspace(std::shared_ptr<Workspace> replacement);

}  // namespace platform
