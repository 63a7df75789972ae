#include "theme/symbols.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <algorithm>

// Outside any namespace: the resource macro declares a global function.
static void initSymbolFontResource() { Q_INIT_RESOURCE(fonts); }

namespace {

struct SymbolEntry {
  const char* name;
  char32_t codepoint;
};

// Symbol name to Material Icons codepoint (the Material name in the comment).
constexpr SymbolEntry kSymbols[] = {
    {"app.badge.fill", 0xe5c3},  // apps
    {"app.fill", 0xe5c3},  // apps
    {"archivebox.fill", 0xe1a1},  // inventory_2
    {"arrow.clockwise", 0xe5d5},  // refresh
    {"arrow.down.doc.fill", 0xe2c4},  // file_download
    {"arrow.right.circle.fill", 0xeaaa},  // arrow_circle_right
    {"arrow.triangle.2.circlepath", 0xe627},  // sync
    {"arrow.up.circle.fill", 0xf182},  // arrow_circle_up
    {"arrow.up.forward.square", 0xe89e},  // open_in_new
    {"arrow.up.left", 0xf1e2},  // north_west
    {"arrow.up.right.square", 0xe89e},  // open_in_new
    {"arrow.uturn.backward.circle.fill", 0xe166},  // undo
    {"bolt.fill", 0xea0b},  // bolt
    {"bolt.horizontal.fill", 0xe3e7},  // flash_on
    {"bolt.shield.fill", 0xe1d5},  // health_and_safety
    {"chart.xyaxis.line", 0xe6e1},  // show_chart
    {"checkmark.circle.fill", 0xe86c},  // check_circle
    {"checkmark.shield.fill", 0xe8e8},  // verified_user
    {"checkmark.square.fill", 0xe834},  // check_box
    {"chevron.down", 0xe5cf},  // expand_more
    {"chevron.right", 0xe5cc},  // chevron_right
    {"chevron.right.circle.fill", 0xeaaa},  // arrow_circle_right
    {"chevron.up", 0xe5ce},  // expand_less
    {"circle.circle.fill", 0xe917},  // donut_large
    {"circle.dashed", 0xe836},  // radio_button_unchecked
    {"clock.arrow.circlepath", 0xe889},  // history
    {"cloud.fill", 0xe2bd},  // cloud
    {"cpu", 0xe322},  // memory
    {"cube.box.fill", 0xe9fe},  // view_in_ar
    {"cursorarrow.click.2", 0xe762},  // ads_click
    {"doc.fill", 0xe24d},  // insert_drive_file
    {"doc.on.doc", 0xe14d},  // content_copy
    {"doc.on.doc.fill", 0xe173},  // file_copy
    {"doc.plaintext.fill", 0xef42},  // article
    {"doc.text.fill", 0xe873},  // description
    {"doc.text.magnifyingglass", 0xe880},  // find_in_page
    {"exclamationmark.triangle.fill", 0xe002},  // warning
    {"externaldrive.fill.badge.icloud", 0xe65c},  // add_to_drive
    {"film.fill", 0xe02c},  // movie
    {"folder", 0xe2c8},  // folder_open
    {"folder.badge.gearshape", 0xe617},  // folder_special
    {"folder.badge.gearshape.fill", 0xe617},  // folder_special
    {"folder.fill", 0xe2c7},  // folder
    {"gauge.with.needle.fill", 0xe9e4},  // speed
    {"gearshape", 0xe8b8},  // settings
    {"gearshape.fill", 0xe8b8},  // settings
    {"gearshape.2.fill", 0xf05e},  // settings_suggest
    {"hammer.fill", 0xea3c},  // construction
    {"hand.draw", 0xe155},  // gesture
    {"hand.raised.fill", 0xe925},  // pan_tool
    {"icloud", 0xe2c2},  // cloud_queue
    {"icloud.fill", 0xe2bd},  // cloud
    {"info.circle", 0xe88f},  // info_outline
    {"info.circle.fill", 0xe88e},  // info
    {"internaldrive", 0xe1db},  // storage
    {"internaldrive.badge.questionmark", 0xe339},  // device_unknown
    {"internaldrive.fill", 0xe1db},  // storage
    {"line.3.horizontal.decrease.circle", 0xe152},  // filter_list
    {"lock.shield.fill", 0xe897},  // lock
    {"magnifyingglass", 0xe8b6},  // search
    {"magnifyingglass.circle", 0xe8b6},  // search
    {"memorychip", 0xe30d},  // developer_board
    {"memorychip.fill", 0xe30d},  // developer_board
    {"minus.square.fill", 0xe909},  // indeterminate_check_box
    {"music.note", 0xe405},  // music_note
    {"paintpalette.fill", 0xe40a},  // palette
    {"photo.fill", 0xe410},  // photo
    {"puzzlepiece.extension.fill", 0xe87b},  // extension
    {"questionmark.app", 0xe8fd},  // help_outline
    {"questionmark.circle.fill", 0xe887},  // help
    {"safari.fill", 0xe87a},  // explore
    {"shield.checkerboard", 0xe9e0},  // shield
    {"shippingbox.fill", 0xe179},  // inventory
    {"slider.horizontal.3", 0xe429},  // tune
    {"sparkles", 0xe65f},  // auto_awesome
    {"square", 0xe835},  // check_box_outline_blank
    {"square.grid.2x2", 0xe9b0},  // grid_view
    {"square.grid.2x2.fill", 0xe871},  // dashboard
    {"sun.max.fill", 0xe430},  // wb_sunny
    {"sun.min.fill", 0xe518},  // light_mode
    {"trash", 0xe92e},  // delete_outline
    {"trash.circle.fill", 0xe16c},  // delete_sweep
    {"trash.fill", 0xe872},  // delete
    {"xmark.circle.fill", 0xe5c9},  // cancel
};

constexpr char32_t kFallbackCodepoint = 0xe061;  // fiber_manual_record: a plain dot

const QHash<QString, char32_t>& table() {
  static const QHash<QString, char32_t> symbols = [] {
    QHash<QString, char32_t> result;
    for (const SymbolEntry& entry : kSymbols) result.insert(QString::fromLatin1(entry.name), entry.codepoint);
    return result;
  }();
  return symbols;
}

const QString& fontFamily() {
  static const QString family = [] {
    initSymbolFontResource();
    const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"));
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    return families.isEmpty() ? QStringLiteral("Material Icons") : families.first();
  }();
  return family;
}

QString glyphText(char32_t codepoint) { return QString::fromUcs4(&codepoint, 1); }

}  // namespace

QFont symbolFont(int pixelSize) {
  QFont font(fontFamily());
  font.setPixelSize(std::max(1, pixelSize));
  // A glyph missing from this font must not be drawn from another one.
  font.setStyleStrategy(QFont::NoFontMerging);
  return font;
}

bool hasSymbol(const QString& name) { return table().contains(name); }

QString symbolGlyph(const QString& name) { return glyphText(table().value(name, kFallbackCodepoint)); }

QStringList symbolNames() {
  QStringList names = table().keys();
  names.sort();
  return names;
}

void paintSymbol(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color) {
  const int size = static_cast<int>(std::min(rect.width(), rect.height()));
  if (size <= 0) return;
  const QFont font = symbolFont(size);
  const QString glyph = symbolGlyph(name);
  const QFontMetricsF metrics(font);
  // Centre the glyph's advance horizontally and its em box (ascent + descent) vertically.
  const qreal x = rect.center().x() - metrics.horizontalAdvance(glyph) / 2;
  const qreal baseline = rect.center().y() + (metrics.ascent() - metrics.descent()) / 2;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setFont(font);
  painter.setPen(color);
  painter.drawText(QPointF(x, baseline), glyph);
  painter.restore();
}

QPixmap symbolPixmap(const QString& name, const QColor& color, int pixelSize, qreal devicePixelRatio) {
  const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
  const int side = std::max(1, pixelSize);
  QPixmap pixmap(QSize(side, side) * ratio);
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  paintSymbol(painter, QRectF(0, 0, side, side), name, color);
  return pixmap;
}

QIcon symbolIcon(const QString& name, const QColor& color, int pixelSize) {
  QIcon icon;
  for (qreal ratio : {1.0, 2.0, 3.0}) icon.addPixmap(symbolPixmap(name, color, pixelSize, ratio));
  return icon;
}
