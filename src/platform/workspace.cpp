/*
 * Hands links, files and paths to the desktop and gives the process one replaceable object for
 * doing so. A link goes from openLink() through the current workspace to either a settings program
 * or Qt's own URL opener. A path becomes a percent-encoded file URL for the file manager, and the
 * clipboard also gets it as text. Both forms are built from the raw bytes, because a Linux file
 * name need not be valid UTF-8.
 */
#include "platform/workspace.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <string_view>

namespace platform {

QUrl fileUrl(const Path& path) {
  // From the bytes, so names that are not UTF-8 survive as percent-encoding.
  return QUrl::fromEncoded("file://" + QByteArray::fromStdString(path.string()).toPercentEncoding("/"));
}

namespace {

// The length of the valid UTF-8 sequence that starts at bytes[at], or 0 when none does (a stray
// continuation byte, a cut sequence, an overlong form, a surrogate, or a value above U+10FFFF).
size_t utf8SequenceLength(std::string_view bytes, size_t at) {
  const auto byte = [&](size_t i) { return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u; };
  const auto continues = [&](size_t i, unsigned low = 0x80, unsigned high = 0xBF) {
    return i < bytes.size() && byte(i) >= low && byte(i) <= high;
  };
  const unsigned lead = byte(at);
  if (lead < 0x80) return 1;
  // 0xC0 and 0xC1 are left out because they could only start overlong forms of values below 0x80.
  if (lead >= 0xC2 && lead <= 0xDF) return continues(at + 1) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    // The second byte's range carries the special cases: after 0xE0 it starts at 0xA0 to refuse
    // overlong forms, and after 0xED it ends at 0x9F, so ED A0 80 (the surrogate U+D800) gives 0.
    const unsigned low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
    return continues(at + 1, low, high) && continues(at + 2) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    // After 0xF0 the second byte starts at 0x90, which refuses overlong forms; after 0xF4 it ends
    // at 0x8F, so F4 8F BF BF (U+10FFFF) is the last sequence accepted.
    const unsigned low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
    return continues(at + 1, low, high) && continues(at + 2) && continues(at + 3) ? 4 : 0;
  }
  return 0;
}

bool isSystemSettingsLink(const QUrl& url) { return url.scheme() == QLatin1String("x-apple.systempreferences"); }

// The desktop's privacy settings, which the system-settings links open: the program and its
// arguments, or an empty program where no known one is installed.
std::pair<QString, QStringList> privacySettingsProgram() {
  const QString gnome = QStandardPaths::findExecutable(QStringLiteral("gnome-control-center"));
  if (!gnome.isEmpty()) return {gnome, {QStringLiteral("privacy")}};
  // findExecutable gives an empty string when nothing is found, and that is the "no program"
  // result both callers test for.
  return {QStandardPaths::findExecutable(QStringLiteral("systemsettings")), {}};
}

}  // namespace

bool SystemWorkspace::canOpenUrl(const QUrl& url) const {
  return url.isValid() && (!isSystemSettingsLink(url) || !privacySettingsProgram().first.isEmpty());
}

void SystemWorkspace::openUrl(const QUrl& url) {
  if (!url.isValid()) return;
  if (isSystemSettingsLink(url)) {
    const auto [program, arguments] = privacySettingsProgram();
    if (!program.isEmpty()) QProcess::startDetached(program, arguments);
    // Returns even when no program was found, so this scheme never reaches QDesktopServices.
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
    // Blocks the calling thread for up to three seconds. An error reply or a timeout falls through
    // to opening the parent folder.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 3000);
    if (reply.type() == QDBusMessage::ReplyMessage) return;
  }
  QDesktopServices::openUrl(fileUrl(path.has_parent_path() ? path.parent_path() : path));
}

void SystemWorkspace::copyPathToClipboard(const Path& path) {
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setMimeData(pathMimeData(path));
}

QString shellPathText(const Path& path) {
  const std::string& bytes = path.native();
  bool valid = true;
  // A first pass that only checks: a length of 0 clears `valid` and ends the loop before `at`
  // could stop advancing.
  for (size_t at = 0, length = 0; valid && at < bytes.size(); at += length)
    valid = (length = utf8SequenceLength(bytes, at)) > 0;
  if (valid) return QString::fromStdString(bytes);
  std::string word = "$'";
  for (size_t at = 0; at < bytes.size();) {
    const size_t length = utf8SequenceLength(bytes, at);
    const unsigned char first = static_cast<unsigned char>(bytes[at]);
    // A bad byte is escaped alone and scanning resumes at the next one, so valid text after it is
    // kept. For example, the bytes 61 FF 62 become $'a\xffb'.
    if (length == 0 || first < 0x20 || first == 0x7F) {
      static const char kHex[] = "0123456789abcdef";
      word += "\\x";
      word += kHex[first >> 4];
      word += kHex[first & 0xF];
      ++at;
      continue;
    }
    if (first == '\'' || first == '\\') word += '\\';
    word.append(bytes, at, length);
    at += length;
  }
  word += '\'';
  return QString::fromStdString(word);
}

QMimeData* pathMimeData(const Path& path) {
  auto* data = new QMimeData;
  data->setUrls({fileUrl(path)});
  data->setText(shellPathText(path));
  return data;
}

void openLink(Workspace& workspace, const QString& text) {
  // Text without a scheme can still parse as a valid relative URL, hence the separate scheme test
  // below.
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
  // A reference obtained earlier from workspace() still points at the old object, which is
  // destroyed here unless another shared_ptr holds it.
  current() = replacement ? std::move(replacement) : std::make_shared<SystemWorkspace>();
}

}  // namespace platform
