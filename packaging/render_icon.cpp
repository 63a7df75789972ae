// Renders an SVG icon into square PNG files for the icon theme: render_icon SOURCE.svg SIZE OUTPUT.png ...
#include <QByteArray>
#include <QFileInfo>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>
#include <cstdlib>

// Loads one SVG and draws it once per SIZE and OUTPUT pair, so each PNG comes from the vector
// source and not from a scaled bitmap. Exit code 2 means bad arguments, 1 an unreadable source or
// an unwritable output. Pairs run in order, and a failing pair ends the run but leaves the files
// written before it.
int main(int argc, char** argv) {
  if (argc < 4 || argc % 2 != 0) {
    std::fprintf(stderr, "usage: %s SOURCE.svg SIZE OUTPUT.png [SIZE OUTPUT.png ...]\n", argv[0]);
    return 2;
  }
  QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
  if (!renderer.isValid()) {
    std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
    return 1;
  }
  for (int i = 2; i + 1 < argc; i += 2) {
    bool ok = false;
    const int size = QByteArray(argv[i]).toInt(&ok);
    const QString output = QString::fromLocal8Bit(argv[i + 1]);
    if (!ok || size <= 0) {
      std::fprintf(stderr, "%s: bad size %s\n", argv[0], argv[i]);
      return 2;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
      // This block ends the painter before the save below reads the image.
      QPainter painter(&image);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setRenderHint(QPainter::SmoothPixmapTransform);
      renderer.render(&painter, QRectF(0, 0, size, size));
    }
    QDir().mkpath(QFileInfo(output).absolutePath());
    if (!image.save(output, "PNG")) {
      std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[i + 1]);
      return 1;
    }
  }
  return EXIT_SUCCESS;
}
