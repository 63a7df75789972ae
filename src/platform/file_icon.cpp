/*
 * Gives a file's icon through an engine that holds only the path until Qt first asks it for
 * something. That first request picks a bundle's own image, or a theme icon by folder kind or MIME
 * type, and the result is kept for later requests.
 */
#include "platform/file_icon.h"

#include "platform/bundle.h"
#include "platform/file_manager.h"

#include <QBuffer>
#include <QIconEngine>
#include <QImageReader>
#include <QMimeDatabase>
#include <QPainter>
#include <QPixmap>
#include <QStringList>

#include <optional>

namespace platform {

namespace {

constexpr qint64 kMaxIconFileBytes = 64 * 1024 * 1024;

// Every image the file holds, one pixmap per size; a null icon when none can be read.
QIcon iconFromImageFile(const Path& file) {
  QIcon icon;
  auto bytes = readFileContents(file, kMaxIconFileBytes);
  if (!bytes) return icon;
  // The buffer reads from bytes without copying, so bytes has to outlive both it and the reader.
  QBuffer buffer(&*bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  do {
    const QImage image = reader.read();
    // A damaged later image ends the loop, but those already added are kept.
    if (image.isNull()) break;
    icon.addPixmap(QPixmap::fromImage(image));
  } while (reader.jumpToNextImage());
  return icon;
}

// The first of the names the desktop theme has, else the last name (null without a theme).
QIcon themeIcon(const QStringList& names) {
  for (const QString& name : names) {
    if (!name.isEmpty() && QIcon::hasThemeIcon(name)) return QIcon::fromTheme(name);
  }
  // names must hold at least one entry, as last() requires.
  return QIcon::fromTheme(names.last());
}

QIcon resolveIcon(const Path& path) {
  const PosixFileManager files;
  bool isDirectory = false;
  if (!files.fileExists(path, &isDirectory)) return themeIcon({QStringLiteral("text-x-generic")});
  if (isDirectory) {
    // A plain folder opens as a bundle too, with an empty dictionary. Without a usable icon file
    // the code falls through to the theme icons below.
    if (auto bundle = Bundle::open(path, files)) {
      if (auto file = bundle->iconFile()) {
        QIcon icon = iconFromImageFile(*file);
        if (!icon.isNull()) return icon;
      }
    }
    const std::string extension = pathExtension(path);
    if (isPackageExtension(extension)) {
      return themeIcon({QStringLiteral("application-x-executable"), QStringLiteral("package-x-generic"),
                        QStringLiteral("folder")});
    }
    return themeIcon({QStringLiteral("folder")});
  }
  const QMimeType type = QMimeDatabase().mimeTypeForFile(displayPath(path));
  // The order runs from specific to general: a PNG tries "image-png", then "image-x-generic", then
  // plain text.
  return themeIcon({type.iconName(), type.genericIconName(), QStringLiteral("text-x-generic")});
}

// Defers every file and theme look-up to the first use, on the thread that draws.
class FileIconEngine final : public QIconEngine {
 public:
  explicit FileIconEngine(Path path) : path_(std::move(path)) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    resolved().paint(painter, rect, Qt::AlignCenter, mode, state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return resolved().actualSize(size, mode, state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return resolved().pixmap(size, mode, state);
  }
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
    return resolved().pixmap(size, scale, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return resolved().availableSizes(mode, state);
  }
  bool isNull() override { return resolved().isNull(); }
  QString key() const override { return QStringLiteral("QuivaneFileIcon"); }
  // The copy takes along an icon already resolved, so it need not repeat the look-up.
  QIconEngine* clone() const override { return new FileIconEngine(*this); }

 private:
  const QIcon& resolved() {
    // The optional separates "not looked up" from "looked up and null", so a null result is not
    // searched for again. Later changes to the file do not show in this engine.
    if (!icon_) icon_ = resolveIcon(path_);
    return *icon_;
  }

  Path path_;
  std::optional<QIcon> icon_;
};

}  // namespace

// The QIcon takes ownership of the engine.
QIcon iconForFile(const Path& path) { return QIcon(new FileIconEngine(path)); }

}  // namespace platform
