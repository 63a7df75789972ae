#pragma once

#include <QFont>

namespace ui {

// The application font at a size in points (pixels), with a weight.
QFont font(int pointSize, QFont::Weight weight = QFont::Normal);
QFont monospacedFont(int pointSize, QFont::Weight weight = QFont::Normal);

}  // namespace ui
