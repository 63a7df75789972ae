#pragma once

#include "widgets/alerts.h"
#include "widgets/colors.h"
#include "widgets/fonts.h"
#include "widgets/labels.h"
#include "model/file_item.h"
#include "views/storage/sunburst_sectors.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <vector>

class QPainter;

// The text block inside the rings' centre disc: the hovered sector's item, or else the viewed
// folder with its way up ("Up Level" when it has a parent, the drive symbol at the root).
struct CenterHudContent {
  enum class Kind { symbol, text, wrappedText, upLevelButton };
  struct Element {
    Kind kind;
    QString symbol;  // symbol and button
    int symbolSize;
    QString text;  // text, wrapped text and button
    QFont font;
    QColor color;
  };

  // The elements from top to bottom.
  static std::vector<Element> elements(const FileItem& folder, const SunburstSector* hovered,
                                       const ui::ThemeColors& colors);
  // One drawn line of the block: the element as drawn (a text elided, or one line of a wrapped
  // text, in the type it is set in) and the rectangle it takes.
  struct Line {
    Element element;
    QRectF rect;
  };
  // The lines inside the disc whose square frame is discFrame: stacked 3 points apart and centred,
  // or moved up or down as far as needed for every symbol, button and wrapped line to lie inside the
  // disc, 4 points from its edge. Where no place fits, the elements stand 2 points apart, and then
  // the wrapped texts, the lowest first, are set smaller, down to 6 pixels. A single-line text is
  // elided to the disc's width across it.
  static std::vector<Line> lines(const QRectF& discFrame, const FileItem& folder, const SunburstSector* hovered,
                                 const ui::ThemeColors& colors);
  // The "Up Level" button's rectangle inside the disc's square frame; null when it is not shown.
  static QRectF upLevelButtonRect(const QRectF& discFrame, const FileItem& folder, const SunburstSector* hovered,
                                  const ui::ThemeColors& colors);
  static void paint(QPainter& painter, const QRectF& discFrame, const FileItem& folder, const SunburstSector* hovered,
                    const ui::ThemeColors& colors);
  // The lines a wrapped text takes within `width`: the whole text when it fits; otherwise broken at
  // its " • " separators, as many parts on a line as fit, and a part too wide for a line broken
  // between words or after a hyphen, never leaving one word alone below a line of several when the
  // two would fit.
  static QStringList wrappedLines(const QString& text, const QFont& font, qreal width);
};
