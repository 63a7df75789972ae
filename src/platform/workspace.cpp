#include "platform/workspace.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>

namespace platform {

QUrl fileUrl(const Path& path) {
  // From the bytes, so names that are not UTF-8 survive as percent-encoding.
  return QUrl::fromEncoded("file://" + QByteArray::fromStdString(path.string()).toPercentEncoding("/"));
}

namespace {

// The system-settings links name a pane of another platform; here they open the desktop's privacy
// settings when a known opener is installed, and nothing otherwise.
void openDesktopPrivacySettings() {
  const QString gnome = QStandardPaths::findExecutable(QStringLiteral("gnome-control-center"));
  if (!gnome.isEmpty()) {
    QProcess::startDetached(gnome, {QStringLiteral("privacy")});
    return;
  }
  const QString kde = QStandardPaths::findExecutable(QStringLiteral("systemsettings"));
  if (!kde.isEmpty()) QProcess::startDetached(kde, {});
}

}  // namespace

void SystemWorkspace::openUrl(const QUrl& url) {
  if (!url.isValid()) return;
  if (url.scheme() == QLatin1String("x-apple.systempreferences")) {
    openDesktopPrivacySettings();
    return;
  }
  QDesktopServices::openUrl(url);
}

void SystemWorkspace::revealInFileManager(const Path& path) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!path.empty() && bus.isConnected()) {
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1", "ShowItems");
    call << QStringList{fileUrl(path).toString(QUrl::FullyEncoded)} << QString();
    const QDBusMessage reply = bus.call(call, QDBus::Block, 3000);
    if (reply.type() == QDBusMessage::ReplyMessage) return;
  }
  QDesktopServices::openUrl(fileUrl(path.has_parent_path() ? path.parent_path() : path));
}

void SystemWorkspace::copyToClipboard(const QString& text) {
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
}

void openLink(Workspace& workspace, const QString& text) {
  const QUrl url(text, QUrl::StrictMode);
  if (url.isValid() && !url.scheme().isEmpty()) workspace.openUrl(url);
}

namespace {
std::shared_ptr<Workspace>& current() {
  static std::shared_ptr<Workspace> instance = std::make_shared<SystemWorkspace>();
  return instance;
}
}  // namespace

Workspace& workspace() { return *current(); }

void setWorkspace(std::shared_ptr<Workspace> replacement) {
  current() = replacement ? std::move(replacement) : std::make_shared<SystemWorkspace>();
}

}  // namespace platform
