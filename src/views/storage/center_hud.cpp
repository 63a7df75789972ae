/*
 * Lays out and paints a centred column of symbols and text lines inside a round disc. elements()
 * decides what is shown, for the hovered sector or else the folder, and layOut() turns that list
 * into rectangles. Both paint() and upLevelButtonRect() go through this pair, so the rectangle
 * given out for the button matches the one drawn, provided both calls get the same frame, folder,
 * sector and colours. Nothing is kept between calls: fonts are measured and lines broken anew each
 * time.
 */
#include "views/storage/center_hud.h"

#include "theme/symbols.h"
#include "widgets/paint.h"
#include "widgets/labels.h"
#include "widgets/texts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <utility>
#include <vector>

using ui::withAlpha;
using ui::localized;

namespace {

constexpr qreal kPadding = 8;
constexpr qreal kSpacing = 3;

// The button's label: symbol, 3 points, text; padded 6 by 2, with 2 more points below it.
constexpr qreal kButtonPadH = 6, kButtonPadV = 2, kButtonBelow = 2, kButtonGap = 3;

// The filled button alone, without the 2 points below it, which heightOf() adds. A symbol of 11
// beside text 40 wide and 12 high gives 11 + 3 + 40 + 12 = 66 by 12 + 4 = 16.
QSizeF buttonSize(const CenterHudContent::Element& e) {
  const QFontMetricsF metrics(e.font);
  return {e.symbolSize + kButtonGap + metrics.horizontalAdvance(e.text) + 2 * kButtonPadH,
          std::max<qreal>(e.symbolSize, metrics.height()) + 2 * kButtonPadV};
}

// Has to agree with what paint() draws for the same kind, or elements overlap. `width` matters
// only to wrapped text, whose line count depends on it.
qreal heightOf(const CenterHudContent::Element& e, qreal width) {
  switch (e.kind) {
    case CenterHudContent::Kind::symbol:
      return e.symbolSize;
    case CenterHudContent::Kind::text:
      return QFontMetricsF(e.font).height();
    case CenterHudContent::Kind::wrappedText:
      return QFontMetricsF(e.font).height() * qreal(CenterHudContent::wrappedLines(e.text, e.font, width).size());
    case CenterHudContent::Kind::upLevelButton:
      return buttonSize(e).height() + kButtonBelow;
  }
  // Reached only by a value outside the enumerators, which then takes no height.
  return 0;
}

// Calls place(element, rect) for each element, stacked and centred in the padded frame.
template <typename Place>
void layOut(const std::vector<CenterHudContent::Element>& elements, const QRectF& discFrame, Place place) {
  const QRectF box = discFrame.adjusted(kPadding, kPadding, -kPadding, -kPadding);
  const qreal width = box.width();
  // The empty check also keeps elements.size() - 1 below from wrapping round, as the size is
  // unsigned. A disc frame 16 points wide or less has no room left after the padding and places
  // nothing.
  if (width <= 0 || elements.empty()) return;
  std::vector<qreal> heights;
  qreal total = kSpacing * qreal(elements.size() - 1);
  for (const auto& e : elements) total += heights.emplace_back(heightOf(e, width));
  // Heights of 16, 13 and 14 with two gaps of 3 make 49, so the column starts 24.5 above the
  // centre. A column taller than the box runs over equally at both ends; it is not cut off.
  qreal y = box.center().y() - total / 2;
  for (size_t i = 0; i < elements.size(); ++i) {
    place(elements[i], QRectF(box.left(), y, width, heights[i]));
    y += heights[i] + kSpacing;
  }
}

}  // namespace

std::vector<CenterHudContent::Element> CenterHudContent::elements(const FileItem& folder,
                                                                   const SunburstSector* hovered,
                                                                   const ui::ThemeColors& colors) {
  const QColor secondary = ui::secondaryTextColor();
  if (hovered) {
    const FileItem& item = *hovered->item;
    const QColor c = hovered->color;
    const QString icon = item.isDirectory() ? QStringLiteral("folder.fill") : file_category::iconName(item.category());
    // The percentage is held as a fraction: 0.256 reads "25.6% of folder". The wrapped entries may
    // take several lines, while the plain text ones keep to a single line.
    return {
        {Kind::symbol, icon, 16, {}, ui::font(16, QFont::Bold), c},
        {Kind::text, {}, 0, item.displayName(), ui::font(11, QFont::Bold), Qt::white},
        {Kind::text, {}, 0, item.formattedSize(), ui::font(12, QFont::ExtraBold), c},
        {Kind::wrappedText, {}, 0, QString::asprintf("%.1f%% of folder", hovered->percentage * 100.0),
         ui::font(9, QFont::DemiBold), secondary},
        {Kind::wrappedText, {}, 0, localized("Click: Inspect \u2022 Double-click: Zoom"), ui::font(8),
         withAlpha(secondary, 0.8)},
    };
  }
  std::vector<Element> out;
  if (folder.parent())
    out.push_back({Kind::upLevelButton, QStringLiteral("arrow.up.circle.fill"), 11, localized("Up Level"),
                   ui::font(9, QFont::Bold), colors.accent});
  else
    out.push_back({Kind::symbol, QStringLiteral("internaldrive.fill"), 14, {}, ui::font(14), colors.accent});
  const QString name = folder.name().empty() ? localized("Internal Drive") : folder.displayName();
  out.push_back({Kind::text, {}, 0, name, ui::font(11, QFont::Bold), Qt::white});
  out.push_back({Kind::text, {}, 0, folder.formattedSize(), ui::font(13, QFont::ExtraBold), colors.secondaryAccent});
  out.push_back({Kind::text, {}, 0, ui::itemsText(folder.fileCount()), ui::font(9), secondary});
  return out;
}

QRectF CenterHudContent::upLevelButtonRect(const QRectF& discFrame, const FileItem& folder,
                                           const SunburstSector* hovered, const ui::ThemeColors& colors) {
  // Stays null when no button is placed: over a hovered sector, at the root, or in a disc too
  // small for layOut().
  QRectF found;
  layOut(elements(folder, hovered, colors), discFrame, [&](const Element& e, const QRectF& rect) {
    if (e.kind != Kind::upLevelButton) return;
    const QSizeF size = buttonSize(e);
    // layOut() hands out the full width of the box, so the button is centred in it by its own
    // size. paint() repeats this sum; change both together.
    found = QRectF(rect.center().x() - size.width() / 2, rect.top(), size.width(), size.height());
  });
  return found;
}

void CenterHudContent::paint(QPainter& painter, const QRectF& discFrame, const FileItem& folder,
                             const SunburstSector* hovered, const ui::ThemeColors& colors) {
  painter.save();
  layOut(elements(folder, hovered, colors), discFrame, [&](const Element& e, const QRectF& rect) {
    switch (e.kind) {
      case Kind::symbol:
        paintSymbol(painter, QRectF(rect.center().x() - e.symbolSize / 2.0, rect.top(), e.symbolSize, e.symbolSize),
                    e.symbol, e.color);
        break;
      case Kind::text:
        painter.setFont(e.font);
        painter.setPen(e.color);
        painter.drawText(rect, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine,
                         ui::elidedLine(e.text, e.font, rect.width()));
        break;
      case Kind::wrappedText: {
        painter.setFont(e.font);
        painter.setPen(e.color);
        const qreal lineHeight = QFontMetricsF(e.font).height();
        qreal y = rect.top();
        // Breaks at the same width that heightOf() measured with, so the lines fill exactly the
        // height reserved for them.
        for (const QString& line : wrappedLines(e.text, e.font, rect.width())) {
          painter.drawText(QRectF(rect.left(), y, rect.width(), lineHeight),
                           Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, line);
          y += lineHeight;
        }
        break;
      }
      case Kind::upLevelButton: {
        const QSizeF size = buttonSize(e);
        const QRectF button(rect.center().x() - size.width() / 2, rect.top(), size.width(), size.height());
        painter.fillPath(ui::roundedRect(button, 4), withAlpha(e.color, 0.18));
        const qreal x = button.left() + kButtonPadH;
        paintSymbol(painter, QRectF(x, button.center().y() - e.symbolSize / 2.0, e.symbolSize, e.symbolSize), e.symbol,
                    e.color);
        painter.setFont(e.font);
        painter.setPen(e.color);
        painter.drawText(QRectF(x + e.symbolSize + kButtonGap, button.top(), button.right() - kButtonPadH - x,
                                button.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, e.text);
        break;
      }
    }
  });
  painter.restore();
}

// Tries the whole text, then the separators, then words, going on to the next step only for what
// is still too wide. An empty text fits and gives one empty line, so it still takes up a line's
// height.
QStringList CenterHudContent::wrappedLines(const QString& text, const QFont& font, qreal width) {
  const QFontMetricsF metrics(font);
  const auto fits = [&](const QString& line) { return metrics.horizontalAdvance(line) <= width; };
  if (fits(text)) return {text};
  const QString separator = QStringLiteral(" \u2022 ");
  QStringList parts;
  for (const QString& part : text.split(separator)) {
    // A separator is kept only between parts that share a line. "Click: Inspect • Double-click:
    // Zoom", where each half fits but not both, becomes two lines with no bullet at either end.
    if (!parts.isEmpty() && fits(parts.back() + separator + part))
      parts.back() += separator + part;
    else
      parts.append(part);
  }
  QStringList lines;
  for (const QString& part : std::as_const(parts)) {
    if (fits(part)) {
      lines.append(part);
      continue;
    }
    // Words, each with the space or hyphen after which the line may break.
    QStringList words;
    qsizetype start = 0;
    // "Double-click: Zoom" gives "Double-", "click: " and "Zoom". The `i > start` test keeps a
    // leading hyphen with its word, so "-5 files" gives "-5 " and "files".
    for (qsizetype i = 0; i < part.size(); ++i)
      if (part[i] == u' ' || (part[i] == u'-' && i > start)) {
        words.append(part.mid(start, i + 1 - start));
        start = i + 1;
      }
    if (start < part.size()) words.append(part.mid(start));
    std::vector<QStringList> rows;
    for (const QString& word : std::as_const(words)) {
      // Trimmed before measuring, so the space after the last word does not count. A word too wide
      // by itself still gets a row, which means a returned line can exceed `width`.
      if (!rows.empty() && fits((rows.back().join(QString()) + word).trimmed()))
        rows.back().append(word);
      else
        rows.push_back({word});
    }
    // Rows "Double-click:" and "Zoom" become "Double-" and "click: Zoom" if the latter fits. The
    // row above needs two words or more, or moving one would leave it empty.
    if (rows.size() >= 2 && rows.back().size() == 1 && rows[rows.size() - 2].size() >= 2) {
      QStringList& above = rows[rows.size() - 2];
      const QString moved = above.back();
      if (fits((moved + rows.back().front()).trimmed())) {
        above.removeLast();
        rows.back().prepend(moved);
      }
    }
    // The words carry their own spaces, so joining them with nothing between restores the text;
    // trimming drops the space where the line broke.
    for (const QStringList& row : rows) lines.append(row.join(QString()).trimmed());
  }
  return lines;
}
