/*
 * Checks the lookup that maps symbol names to glyphs of an icon font, and the routines that draw
 * those glyphs as pixmaps, icons or through a painter. The tests go from the font itself, through
 * the name table and the fallback for unknown names, to the pixels that come out. A hand-kept list
 * of names is checked against the table, so a name dropped or misspelt there fails here and not as
 * a fallback glyph on screen.
 */
#include "theme/symbols.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

namespace {

// Every symbol name the views draw.
const char* const kNamesInUse[] = {
    "app.badge.fill", "app.fill", "archivebox.fill", "arrow.clockwise", "arrow.down.doc.fill",
    "arrow.right.circle.fill", "arrow.triangle.2.circlepath", "arrow.up.circle.fill", "arrow.up.forward.square",
    "arrow.up.left", "arrow.up.right.square", "arrow.uturn.backward.circle.fill", "bolt.fill",
    "bolt.horizontal.fill", "bolt.shield.fill", "chart.xyaxis.line", "checkmark.circle.fill",
    "checkmark.shield.fill", "checkmark.square.fill", "chevron.down", "chevron.right", "chevron.right.circle.fill",
    "chevron.up", "circle.circle.fill", "circle.dashed", "clock.arrow.circlepath", "cloud.fill", "cpu",
    "cube.box.fill", "cursorarrow.click.2", "doc.fill", "doc.on.doc", "doc.on.doc.fill", "doc.plaintext.fill",
    "doc.text.fill", "doc.text.magnifyingglass", "exclamationmark.triangle.fill", "externaldrive.fill.badge.icloud",
    "film.fill", "folder", "folder.badge.gearshape", "folder.badge.gearshape.fill", "folder.fill",
    "gauge.with.needle.fill", "gearshape.2.fill", "hammer.fill", "hand.draw", "hand.raised.fill", "icloud",
    "icloud.fill", "info.circle", "info.circle.fill", "internaldrive", "internaldrive.badge.questionmark",
    "internaldrive.fill", "line.3.horizontal.decrease.circle", "lock.shield.fill", "magnifyingglass",
    "magnifyingglass.circle", "memorychip", "memorychip.fill", "minus.square.fill", "music.note",
    "paintpalette.fill", "photo.fill", "puzzlepiece.extension.fill", "questionmark.app", "questionmark.circle.fill",
    "safari.fill", "shield.checkerboard", "shippingbox.fill", "slider.horizontal.3", "sparkles", "square",
    "square.grid.2x2", "square.grid.2x2.fill", "sun.max.fill", "sun.min.fill", "trash", "trash.circle.fill",
    "trash.fill", "xmark.circle.fill",
};

// Share of pixels drawn (alpha above half) in an image.
double inkShare(const QImage& image) {
  int ink = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) ink += qAlpha(image.pixel(x, y)) > 127;
  // The cast makes the division floating point; an integer one would give 0 for anything but a
  // fully inked image. An image without pixels gives 0.0 / 0, a NaN, which fails both kinds of
  // bound used below.
  return double(ink) / (image.width() * image.height());
}

}  // namespace

TEST(Symbols, FontIsTheEmbeddedIconFont) {
  // QFontInfo reports the font that Qt matched, whereas QFont holds only the request, so a font
  // that failed to load shows up here as another family.
  const QFontInfo info(symbolFont(24));
  EXPECT_TRUE(info.family().contains("Material Icons")) << info.family().toStdString();
  EXPECT_EQ(info.pixelSize(), 24);
}

TEST(Symbols, EveryTableEntryIsAGlyphOfTheFont) {
  const QFontMetrics metrics(symbolFont(24));
  const QStringList names = symbolNames();
  // With an empty table the loop below would pass without checking a single glyph.
  ASSERT_FALSE(names.isEmpty());
  for (const QString& name : names) {
    const QString glyph = symbolGlyph(name);
    // toUcs4() counts code points, so a glyph stored as a surrogate pair still counts as one. The
    // assertion also guards first() on the next line, which needs a non-empty list.
    ASSERT_EQ(glyph.toUcs4().size(), 1) << name.toStdString();
    EXPECT_TRUE(metrics.inFontUcs4(glyph.toUcs4().first())) << name.toStdString();
  }
}

TEST(Symbols, EveryNameInUseResolves) {
  // Asks hasSymbol and not symbolGlyph, because the latter answers an unknown name with the
  // fallback glyph and would hide a missing entry.
  for (const char* name : kNamesInUse) EXPECT_TRUE(hasSymbol(QString::fromLatin1(name))) << name;
  // Distinct states of one control must look different.
  EXPECT_NE(symbolGlyph("square"), symbolGlyph("checkmark.square.fill"));
  EXPECT_NE(symbolGlyph("square"), symbolGlyph("minus.square.fill"));
  EXPECT_NE(symbolGlyph("folder"), symbolGlyph("folder.fill"));
  EXPECT_NE(symbolGlyph("arrow.clockwise"), symbolGlyph("arrow.triangle.2.circlepath"));
}

TEST(Symbols, UnknownNameDrawsTheFallback) {
  EXPECT_FALSE(hasSymbol("no.such.symbol"));
  EXPECT_FALSE(hasSymbol("Trash.fill"));  // names are exact
  const QString fallback = symbolGlyph("no.such.symbol");
  // An empty name counts as unknown and gets the same glyph.
  EXPECT_EQ(fallback, symbolGlyph(""));
  EXPECT_TRUE(QFontMetrics(symbolFont(16)).inFontUcs4(fallback.toUcs4().first()));
  EXPECT_GT(inkShare(symbolPixmap("no.such.symbol", Qt::white, 32).toImage()), 0.0);
}

TEST(Symbols, PaintsInTheColourInsideTheBox) {
  // A box of 32 logical pixels at ratio 2.0 takes 32 * 2 = 64 device pixels a side, and
  // QPixmap::size() reports device pixels.
  const QPixmap pixmap = symbolPixmap("trash.fill", QColor(255, 0, 0), 32, 2.0);
  EXPECT_EQ(pixmap.size(), QSize(64, 64));
  EXPECT_EQ(pixmap.devicePixelRatio(), 2.0);
  const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
  const double share = inkShare(image);
  EXPECT_GT(share, 0.15);  // a filled bin covers a good part of its box
  EXPECT_LT(share, 0.9);
  bool sawInk = false;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      // Antialiased edge pixels are partly transparent and may carry rounded colour values, so
      // only nearly opaque ones are held to exact red.
      if (qAlpha(p) < 250) continue;
      sawInk = true;
      EXPECT_EQ(qRed(p), 255);
      EXPECT_EQ(qGreen(p), 0);
    }
  // Without this, an image with no opaque pixel would skip every colour check and pass.
  EXPECT_TRUE(sawInk);

  // Centred: the ink's bounding box sits in the middle of a larger rectangle.
  QImage canvas(100, 60, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds uninitialised memory; leftover alpha would be counted as ink.
  canvas.fill(Qt::transparent);
  {
    // The inner scope ends the painter before the canvas is read.
    QPainter painter(&canvas);
    paintSymbol(painter, QRectF(0, 0, 100, 60), "folder.fill", Qt::white);
  }
  // Starts as an inverted box, so the first ink pixel sets all four edges and right stays -1 if
  // nothing was drawn.
  int left = canvas.width(), right = -1, top = canvas.height(), bottom = -1;
  for (int y = 0; y < canvas.height(); ++y)
    for (int x = 0; x < canvas.width(); ++x)
      if (qAlpha(canvas.pixel(x, y)) > 127) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  ASSERT_GE(right, 0);
  // Dividing by 2.0 keeps half pixels: ink from x = 35 to 64 has its middle at 49.5, well within 2
  // of 50.
  EXPECT_NEAR((left + right) / 2.0, 50, 2);
  EXPECT_NEAR((top + bottom) / 2.0, 30, 2);
  EXPECT_LE(bottom - top, 60);
}

TEST(Symbols, IconCarriesSeveralRatios) {
  const QIcon icon = symbolIcon("cpu", Qt::white, 16);
  ASSERT_FALSE(icon.isNull());
  // QIcon shrinks its pixmaps but does not enlarge them, so 32 device pixels come back only if the
  // icon can supply an image of at least that size.
  const QPixmap large = icon.pixmap(QSize(16, 16), 2.0);
  EXPECT_EQ(large.size(), QSize(32, 32));
  EXPECT_GT(inkShare(large.toImage()), 0.05);
}
