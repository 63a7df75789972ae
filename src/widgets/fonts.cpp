/*
 * Builds the application and fixed-width fonts, both sized through setPixelSize, so the size
 * argument does not scale with screen DPI.
 */
#include "widgets/fonts.h"

#include <QFontDatabase>

namespace ui {

QFont font(int pointSize, QFont::Weight weight) {
  QFont f = QFont();
  f.setPixelSize(pointSize);
  f.setWeight(weight);
  return f;
}

QFont monospacedFont(int pointSize, QFont::Weight weight) {
  QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  f.setPixelSize(pointSize);
  f.setWeight(weight);
  return f;
}

}  // namespace ui
