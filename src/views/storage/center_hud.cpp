#include "views/storage/center_hud.h"

#include "theme/symbols.h"
#include "widgets/paint.h"
#include "widgets/labels.h"
#include "widgets/texts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

using ui::withAlpha;
using ui::localized;

namespace {

// Nothing is drawn nearer than this to the disc's edge. Elements stand 3 points apart, or 2 where
// that lets the type stay larger.
constexpr qreal kInset = 4;
constexpr qreal kSpacing = 3;
constexpr qreal kTightSpacing = 2;
// The smallest type a wrapped text is set in to stay inside the disc.
constexpr int kSmallestWrappedPixels = 6;

// The button's label: symbol, 3 points, text; padded 6 by 2, with 2 more points below it.
constexpr qreal kButtonPadH = 6, kButtonPadV = 2, kButtonBelow = 2, kButtonGap = 3;

// The filled button alone, without the 2 points below it, which heightOf() adds. A symbol of 11
// beside text 40 wide and 12 high gives 11 + 3 + 40 + 12 = 66 by 12 + 4 = 16.
QSizeF buttonSize(const CenterHudContent::Element& e) {
  const QFontMetricsF metrics(e.font);
  return {e.symbolSize + kButtonGap + metrics.horizontalAdvance(e.text) + 2 * kButtonPadH,
          std::max<qreal>(e.symbolSize, metrics.height()) + 2 * kButtonPadV};
}

// A line of the block before it is placed: its width and height, the space below it, and whether it
// may be elided to the room it gets (single-line texts) or must fit whole.
struct Row {
  CenterHudContent::Element element;
  qreal width;
  qreal height;
  qreal below;
  bool elidable;
};

std::vector<Row> rowsOf(const std::vector<CenterHudContent::Element>& elements, qreal wrapWidth, qreal spacing) {
  using Kind = CenterHudContent::Kind;
  std::vector<Row> rows;
  for (const CenterHudContent::Element& e : elements) {
    switch (e.kind) {
      case Kind::symbol:
        rows.push_back({e, qreal(e.symbolSize), qreal(e.symbolSize), 0, false});
        break;
      case Kind::text: {
        const QFontMetricsF metrics(e.font);
        rows.push_back({e, metrics.horizontalAdvance(e.text), metrics.height(), 0, true});
        break;
      }
      case Kind::wrappedText: {
        const QFontMetricsF metrics(e.font);
        for (const QString& line : CenterHudContent::wrappedLines(e.text, e.font, wrapWidth)) {
          CenterHudContent::Element part = e;
          part.text = line;
          rows.push_back({part, metrics.horizontalAdvance(line), metrics.height(), 0, false});
        }
        break;
      }
      case Kind::upLevelButton: {
        const QSizeF size = buttonSize(e);
        rows.push_back({e, size.width(), size.height(), kButtonBelow, false});
        break;
      }
    }
    if (!rows.empty()) rows.back().below += spacing;
  }
  if (!rows.empty()) rows.back().below = 0;
  return rows;
}

// Half the width of a circle of radius r across the band from y0 to y1 (measured from its centre).
qreal halfChord(qreal r, qreal y0, qreal y1) {
  const qreal d = std::max(std::abs(y0), std::abs(y1));
  return d >= r ? 0 : std::sqrt(r * r - d * d);
}

// Where the block's top may stand (from the disc's centre) for every row that must fit whole to
// lie inside a circle of radius r, and every other row at least within its height; none when no
// place does.
std::optional<std::pair<qreal, qreal>> feasibleTops(const std::vector<Row>& rows, qreal r) {
  qreal low = -r, high = r, offset = 0;
  for (const Row& row : rows) {
    const qreal halfWidth = row.elidable ? 0 : row.width / 2;
    if (halfWidth > r) return std::nullopt;
    const qreal reach = std::sqrt(r * r - halfWidth * halfWidth);
    low = std::max(low, -reach - offset);
    high = std::min(high, reach - offset - row.height);
    offset += row.height + row.below;
  }
  if (low > high) return std::nullopt;
  return std::pair{low, high};
}

qreal blockHeight(const std::vector<Row>& rows) {
  qreal total = 0;
  for (const Row& row : rows) total += row.height + row.below;
  return total;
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
  const QString count = ui::countedNoun(folder.fileCount(), localized("item"), localized("items"));
  out.push_back({Kind::text, {}, 0, count, ui::font(9), secondary});
  return out;
}

std::vector<CenterHudContent::Line> CenterHudContent::lines(const QRectF& discFrame, const FileItem& folder,
                                                            const SunburstSector* hovered,
                                                            const ui::ThemeColors& colors) {
  const qreal r = discFrame.width() / 2 - kInset;
  std::vector<Element> shown = elements(folder, hovered, colors);
  if (r <= 0 || shown.empty()) return {};
  // The usual spacing, then the tight one; then wrapped texts, the lowest first, a pixel smaller at a
  // time, until the block fits.
  std::vector<Row> rows;
  std::optional<std::pair<qreal, qreal>> tops;
  const auto fit = [&] {
    for (qreal spacing : {kSpacing, kTightSpacing}) {
      rows = rowsOf(shown, 2 * r, spacing);
      tops = feasibleTops(rows, r);
      if (tops) return;
    }
  };
  fit();
  for (size_t i = shown.size(); !tops && i-- > 0;) {
    QFont& font = shown[i].font;
    while (!tops && shown[i].kind == Kind::wrappedText && font.pixelSize() > kSmallestWrappedPixels) {
      font.setPixelSize(font.pixelSize() - 1);
      fit();
    }
  }
  // Centred, or as near the centre as the rows allow; each text elided to the width of the disc
  // across its line.
  qreal y = -blockHeight(rows) / 2;
  if (tops) y = std::clamp(y, tops->first, tops->second);
  const QPointF centre = discFrame.center();
  std::vector<Line> out;
  for (const Row& row : rows) {
    Element e = row.element;
    qreal width = row.width;
    if (e.kind == Kind::text || e.kind == Kind::wrappedText) {
      e.text = ui::elidedLine(e.text, e.font, 2 * halfChord(r, y, y + row.height));
      width = QFontMetricsF(e.font).horizontalAdvance(e.text);
    }
    out.push_back({e, QRectF(centre.x() - width / 2, centre.y() + y, width, row.height)});
    y += row.height + row.below;
  }
  return out;
}

QRectF CenterHudContent::upLevelButtonRect(const QRectF& discFrame, const FileItem& folder,
                                           const SunburstSector* hovered, const ui::ThemeColors& colors) {
  for (const Line& line : lines(discFrame, folder, hovered, colors))
    if (line.element.kind == Kind::upLevelButton) return line.rect;
  return {};
}

void CenterHudContent::paint(QPainter& painter, const QRectF& discFrame, const FileItem& folder,
                             const SunburstSector* hovered, const ui::ThemeColors& colors) {
  painter.save();
  for (const Line& line : lines(discFrame, folder, hovered, colors)) {
    const Element& e = line.element;
    const QRectF& rect = line.rect;
    switch (e.kind) {
      case Kind::symbol:
        paintSymbol(painter, QRectF(rect.topLeft(), QSizeF(e.symbolSize, e.symbolSize)), e.symbol, e.color);
        break;
      case Kind::text:
      case Kind::wrappedText:
        painter.setFont(e.font);
        painter.setPen(e.color);
        painter.drawText(rect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, e.text);
        break;
      case Kind::upLevelButton: {
        painter.fillPath(ui::roundedRect(rect, 4), withAlpha(e.color, 0.18));
        const qreal x = rect.left() + kButtonPadH;
        paintSymbol(painter, QRectF(x, rect.center().y() - e.symbolSize / 2.0, e.symbolSize, e.symbolSize), e.symbol,
                    e.color);
        painter.setFont(e.font);
        painter.setPen(e.color);
        painter.drawText(
            QRectF(x + e.symbolSize + kButtonGap, rect.top(), rect.right() - kButtonPadH - x, rect.height()),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, e.text);
        break;
      }
    }
  }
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
