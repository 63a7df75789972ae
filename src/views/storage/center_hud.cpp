#include "views/storage/center_hud.h"

#include "theme/symbols.h"
#include "widgets/paint.h"
#include "widgets/labels.h"
#include "widgets/texts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

using ui::withAlpha;
using ui::localized;

namespace {

constexpr qreal kPadding = 8;
constexpr qreal kSpacing = 3;
constexpr int kWrapFlags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;

// The button's label: symbol, 3 points, text; padded 6 by 2, with 2 more points below it.
constexpr qreal kButtonPadH = 6, kButtonPadV = 2, kButtonBelow = 2, kButtonGap = 3;

QSizeF buttonSize(const CenterHudContent::Element& e) {
  const QFontMetricsF metrics(e.font);
  return {e.symbolSize + kButtonGap + metrics.horizontalAdvance(e.text) + 2 * kButtonPadH,
          std::max<qreal>(e.symbolSize, metrics.height()) + 2 * kButtonPadV};
}

qreal heightOf(const CenterHudContent::Element& e, qreal width) {
  switch (e.kind) {
    case CenterHudContent::Kind::symbol:
      return e.symbolSize;
    case CenterHudContent::Kind::text:
      return QFontMetricsF(e.font).height();
    case CenterHudContent::Kind::wrappedText:
      return QFontMetricsF(e.font).boundingRect(QRectF(0, 0, width, 1e6), kWrapFlags, e.text).height();
    case CenterHudContent::Kind::upLevelButton:
      return buttonSize(e).height() + kButtonBelow;
  }
  return 0;
}

// Calls place(element, rect) for each element, stacked and centred in the padded frame.
template <typename Place>
void layOut(const std::vector<CenterHudContent::Element>& elements, const QRectF& discFrame, Place place) {
  const QRectF box = discFrame.adjusted(kPadding, kPadding, -kPadding, -kPadding);
  const qreal width = box.width();
  if (width <= 0 || elements.empty()) return;
  std::vector<qreal> heights;
  qreal total = kSpacing * qreal(elements.size() - 1);
  for (const auto& e : elements) total += heights.emplace_back(heightOf(e, width));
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
  QRectF found;
  layOut(elements(folder, hovered, colors), discFrame, [&](const Element& e, const QRectF& rect) {
    if (e.kind != Kind::upLevelButton) return;
    const QSizeF size = buttonSize(e);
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
      case Kind::wrappedText:
        painter.setFont(e.font);
        painter.setPen(e.color);
        painter.drawText(rect, kWrapFlags, e.text);
        break;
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
