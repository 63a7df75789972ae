/*
 * Supplies the shell's shared drawing and widget helpers: theme colours, fonts, plain-text labels,
 * symbols, rounded panels, custom-painted buttons, a themed splitter, and the dark palette.
 * Painting funnels through one rounded-rectangle routine, and the buttons measure and paint from
 * the same font and spacing members, so the size hint and the drawing have to change together.
 * Theme colours are looked up from the manager when needed, and widgets that depend on them
 * repaint when it announces a change.
 */
#include "app/ui_support.h"

#include "theme/app_theme.h"
#include "theme/symbols.h"
#include "theme/theme_manager.h"

#include <QFontDatabase>
#include <QLayout>
#include <QMessageBox>
#include <QVBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace ui {

// The initialiser is positional, so its order has to follow the fields of ThemeColors.
ThemeColors colorsOf(AppTheme theme) {
  return ThemeColors{app_theme::background(theme), app_theme::cardBackground(theme), app_theme::border(theme),
                     app_theme::accent(theme), app_theme::secondaryAccent(theme)};
}

// Without a manager the obsidian colours stand in, so widgets can be built and painted with a null
// pointer.
ThemeColors currentColors(const ThemeManager* manager) {
  return colorsOf(manager ? manager->current() : AppTheme::obsidian);
}

// The receiver is the connection's context, so the callback ends with it and may capture it.
// Nothing is called for the theme already in force: callers apply their first colours themselves.
void onThemeChange(ThemeManager* manager, QObject* receiver, std::function<void()> react) {
  if (!manager) return;
  QObject::connect(manager, &ThemeManager::currentThemeNameChanged, receiver, [react = std::move(react)] { react(); });
}

QColor secondaryTextColor() { return QColor(0x98, 0x98, 0xA0); }

// Scales the alpha the colour already has instead of replacing it: 0.5 with opacity 0.5 gives
// 0.25.
QColor withAlpha(QColor color, double opacity) {
  color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
  return color;
}

QFont font(int pointSize, QFont::Weight weight) {
  QFont f = QFont();
  // A pixel size keeps the text independent of the screen's logical DPI, which a point size would
  // follow.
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

QString literalText(const QString& text) {
  QString doubled = text;
  return doubled.replace(QLatin1Char('&'), QLatin1String("&&"));
}

// Undoes literalText for measuring and painting: the buttons store "R&&D" and draw "R&D". Without
// it the custom painting would show, and reserve room for, both ampersands.
static QString shownText(const QString& buttonText) {
  QString text = buttonText;
  return text.replace(QLatin1String("&&"), QLatin1String("&"));
}

QLabel* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
  auto* l = new QLabel(parent);
  // The format is set before the text, so markup in a name is never parsed as rich text.
  l->setTextFormat(Qt::PlainText);
  l->setText(text);
  l->setFont(font);
  setLabelColor(l, color);
  return l;
}

void setLabelColor(QLabel* label, const QColor& color) {
  // Starts from the label's own palette, so the roles not set here keep their colours.
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, color);
  p.setColor(QPalette::Text, color);
  label->setPalette(p);
}

QPixmap symbolPixmap(const QString& name, int pointSize, const QColor& color, qreal devicePixelRatio) {
  // The leading :: reaches the global function, which this one hides inside the namespace; note
  // that it takes the colour before the size.
  return ::symbolPixmap(name, color, pointSize, devicePixelRatio);
}

QLabel* symbolLabel(const QString& name, int pointSize, const QColor& color, QWidget* parent) {
  auto* l = new QLabel(parent);
  // The pixel ratio is read once, from the parent, or 1.0 without one; the pixmap is not rendered
  // again if the label later moves to another screen.
  const qreal dpr = parent ? parent->devicePixelRatioF() : 1.0;
  l->setPixmap(symbolPixmap(name, pointSize, color, dpr));
  // Keeps the symbol's name readable on the label, since a pixmap cannot tell which symbol it
  // shows.
  l->setProperty("symbolName", name);
  return l;
}

// Panel

Panel::Panel(QWidget* parent) : QWidget(parent) {}

void Panel::setColors(const QColor& fill, const QColor& outline, qreal outlineWidth) {
  fill_ = fill;
  outline_ = outline;
  outlineWidth_ = outlineWidth;
  update();
}

void Panel::setCornerRadius(qreal radius) {
  radius_ = radius;
  update();
}

static void paintRounded(QPainter& painter, const QRectF& bounds, qreal radius, const QColor& fill,
                         const QColor& outline, qreal outlineWidth) {
  painter.setRenderHint(QPainter::Antialiasing);
  // A stroke is centred on its path, so half of it would fall outside the widget and be clipped.
  // Moving the path in by half the width keeps it whole: a 1-pixel outline on a 100 x 30 widget
  // follows a 99 x 29 path.
  const qreal inset = outline.alpha() > 0 ? outlineWidth / 2 : 0;
  const QRectF r = bounds.adjusted(inset, inset, -inset, -inset);
  QPainterPath path;
  path.addRoundedRect(r, radius, radius);
  if (fill.alpha() > 0) painter.fillPath(path, fill);
  if (outline.alpha() > 0 && outlineWidth > 0) painter.strokePath(path, QPen(outline, outlineWidth));
}

void Panel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintRounded(painter, rect(), radius_, fill_, outline_, outlineWidth_);
}

// PillButton

PillButton::PillButton(const QString& text, QWidget* parent) : QAbstractButton(parent) {
  // QAbstractButton takes a single "&" as a shortcut mark, so the text is stored doubled; read it
  // back through shownText.
  setText(literalText(text));
  // Qualified because QWidget::font() hides the helper here. Measuring and painting use font_, so
  // setFont() on the button has no effect on its text; setTextFont does.
  font_ = ui::font(12, QFont::Medium);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PillButton::setSymbol(const QString& name, int pointSize) {
  symbol_ = name;
  symbolSize_ = pointSize;
  // The symbol takes part in the size hint, so the layout must ask again, besides the repaint.
  updateGeometry();
  update();
}

void PillButton::setTextFont(const QFont& f) {
  font_ = f;
  updateGeometry();
  update();
}

void PillButton::setColors(const QColor& content, const QColor& fill, const QColor& outline, qreal outlineWidth) {
  content_ = content;
  fill_ = fill;
  outline_ = outline;
  outlineWidth_ = outlineWidth;
  update();
}

void PillButton::setPadding(int horizontal, int vertical) {
  padH_ = horizontal;
  padV_ = vertical;
  updateGeometry();
}

void PillButton::setSpacing(int spacing) {
  spacing_ = spacing;
  updateGeometry();
}

void PillButton::setCornerRadius(qreal radius) {
  radius_ = radius;
  update();
}

void PillButton::setTrailingSymbol(const QString& name, int pointSize, const QColor& color) {
  trailingSymbol_ = name;
  trailingSize_ = pointSize;
  trailingColor_ = color;
  updateGeometry();
  update();
}

void PillButton::setSymbolColor(const QColor& color) {
  symbolColor_ = color;
  update();
}

// Adds up the same pieces that paintEvent draws. With the default padding and spacing, a 12-pixel
// symbol and a text of 40 x 15 give 40 + 12 + 6 + 2 * 12 = 82 wide and 15 + 2 * 6 = 27 high; a
// trailing 10-pixel symbol adds 16 to the width.
QSize PillButton::sizeHint() const {
  const QFontMetrics metrics(font_);
  const QString shown = shownText(text());
  int width = metrics.horizontalAdvance(shown);
  int height = metrics.height();
  if (!symbol_.isEmpty()) {
    width += symbolSize_ + (shown.isEmpty() ? 0 : spacing_);
    height = std::max(height, symbolSize_);
  }
  if (!trailingSymbol_.isEmpty()) {
    width += trailingSize_ + spacing_;
    height = std::max(height, trailingSize_);
  }
  return {width + 2 * padH_, height + 2 * padV_};
}

void PillButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QColor fill = fill_;
  // A pressed button strengthens its own fill, for example alpha 0.2 to 0.32; with a fully
  // transparent fill there is nothing to scale, so a faint white is used.
  if (isDown()) fill = withAlpha(fill.alpha() > 0 ? fill : QColor(Qt::white), fill.alpha() > 0 ? 1.6 : 0.08);
  paintRounded(painter, rect(), radius_, fill, outline_, outlineWidth_);
  const QString shown = shownText(text());
  const QFontMetrics metrics(font_);
  int x = padH_;
  const qreal dpr = devicePixelRatioF();
  if (!symbol_.isEmpty()) {
    // An invalid symbolColor_ means none was set, and the symbol then follows the text colour.
    const QPixmap pm = symbolPixmap(symbol_, symbolSize_, symbolColor_.isValid() ? symbolColor_ : content_, dpr);
    painter.drawPixmap(QPointF(x, (height() - symbolSize_) / 2.0), pm);
    x += symbolSize_ + (shown.isEmpty() ? 0 : spacing_);
  }
  painter.setFont(font_);
  painter.setPen(content_);
  const int textWidth = metrics.horizontalAdvance(shown);
  // The extra pixel leaves room for rounding at the last glyph; it is not counted when x moves on,
  // so the trailing symbol stays where sizeHint expects it.
  painter.drawText(QRect(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
  x += textWidth;
  if (!trailingSymbol_.isEmpty()) {
    x += spacing_;
    const QPixmap pm = symbolPixmap(trailingSymbol_, trailingSize_, trailingColor_, dpr);
    painter.drawPixmap(QPointF(x, (height() - trailingSize_) / 2.0), pm);
  }
}

// TextButton

TextButton::TextButton(const QString& text, bool prominent, QWidget* parent)
    : QAbstractButton(parent), prominent_(prominent) {
  setText(literalText(text));
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TextButton::setTint(const QColor& tint) {
  tint_ = tint;
  update();
}

void TextButton::setPointSize(int pointSize) {
  pointSize_ = pointSize;
  updateGeometry();
}

// The constants are the padding of both sides together, 10 left and right and 4 above and below: a
// text of 50 x 15 gives 70 x 23.
QSize TextButton::sizeHint() const {
  const QFontMetrics metrics(ui::font(pointSize_, QFont::Medium));
  return {metrics.horizontalAdvance(shownText(text())) + 20, metrics.height() + 8};
}

void TextButton::enterEvent(QEnterEvent* event) {
  // The fill depends on this flag, so both hover handlers request a repaint before passing the
  // event on.
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void TextButton::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void TextButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QColor fill = prominent_ ? tint_ : withAlpha(QColor(Qt::white), hovered_ ? 0.16 : 0.11);
  // Pressed wins over hovered, and the bordered style has its hover already in the line above.
  if (isDown()) fill = prominent_ ? tint_.darker(125) : withAlpha(QColor(Qt::white), 0.22);
  else if (prominent_ && hovered_) fill = tint_.lighter(112);
  paintRounded(painter, rect(), 5, fill, prominent_ ? QColor(Qt::transparent) : withAlpha(QColor(Qt::white), 0.12),
               0.5);
  painter.setFont(ui::font(pointSize_, QFont::Medium));
  painter.setPen(Qt::white);
  painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, shownText(text()));
}

// Empties the layout but keeps the layout object itself for refilling. Widgets are deleted at
// once, not through deleteLater, so pointers to them dangle afterwards and a widget must not
// trigger this from its own event handler.
void clearLayout(QLayout* layout) {
  if (!layout) return;
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) delete w;
    // For a nested layout the item is the layout itself: its contents go first, then the delete
    // below removes it.
    if (QLayout* child = item->layout()) clearLayout(child);
    delete item;
  }
}

}  // namespace ui

namespace ui {

// The page must not have a layout yet, since Qt refuses to install a second one. The equal
// stretches above and below centre the two lines vertically.
void buildStandInPage(QWidget* page, const QString& title) {
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(6);
  column->addStretch(1);
  auto* heading = label(title, font(20, QFont::Bold), Qt::white, page);
  heading->setObjectName("pageTitle");
  heading->setAlignment(Qt::AlignCenter);
  column->addWidget(heading);
  auto* note = label(QStringLiteral("This page is not built yet."), font(13), secondaryTextColor(), page);
  note->setAlignment(Qt::AlignCenter);
  column->addWidget(note);
  column->addStretch(1);
}

}  // namespace ui

namespace ui {

QPalette darkPalette() {
  QPalette p;
  const QColor window(0x1E, 0x1E, 0x22);
  const QColor base(0x16, 0x16, 0x1A);
  const QColor text(0xF2, 0xF2, 0xF5);
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::AlternateBase, window);
  p.setColor(QPalette::ToolTipBase, QColor(0x2A, 0x2A, 0x30));
  p.setColor(QPalette::ToolTipText, text);
  p.setColor(QPalette::PlaceholderText, secondaryTextColor());
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, QColor(0x2C, 0x2C, 0x32));
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::BrightText, Qt::white);
  p.setColor(QPalette::Light, QColor(0x3A, 0x3A, 0x40));
  p.setColor(QPalette::Midlight, QColor(0x30, 0x30, 0x36));
  p.setColor(QPalette::Mid, QColor(0x26, 0x26, 0x2B));
  p.setColor(QPalette::Dark, QColor(0x12, 0x12, 0x15));
  p.setColor(QPalette::Shadow, Qt::black);
  p.setColor(QPalette::Highlight, QColor(0x3A, 0x6E, 0xD8));
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::Link, QColor(0x4D, 0x9C, 0xFF));
  // The calls above set each role for all colour groups, the disabled one included, so this
  // override has to come after them.
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, QColor(0x70, 0x70, 0x78));
  return p;
}

}  // namespace ui

namespace ui {

namespace {
// Looks the border colour up at paint time and stores none, so an update() is enough to follow a
// new theme.
class BorderHandle : public QSplitterHandle {
 public:
  BorderHandle(ThemeManager* themeManager, Qt::Orientation orientation, QSplitter* parent)
      : QSplitterHandle(orientation, parent), themeManager_(themeManager) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), currentColors(themeManager_).border);
  }

 private:
  ThemeManager* themeManager_;
};
}  // namespace

ThemedSplitter::ThemedSplitter(ThemeManager* themeManager, Qt::Orientation orientation, QWidget* parent)
    : QSplitter(orientation, parent), themeManager_(themeManager) {
  setChildrenCollapsible(false);
  setHandleWidth(1);
  // Repaints the handles that exist when the theme changes; those added later read the current
  // colour on their first paint.
  onThemeChange(themeManager_, this, [this] {
    for (int i = 0; i < count(); ++i) handle(i)->update();
  });
}

// QSplitter calls this as panes are added, which is after the constructor has set themeManager_.
QSplitterHandle* ThemedSplitter::createHandle() { return new BorderHandle(themeManager_, orientation(), this); }

}  // namespace ui

namespace ui {

// Finds the labels by the object names QMessageBox gives them. The informative label exists only
// once an informative text has been set, so call this after setting the texts; a label that is not
// found is skipped.
void prepareAlertTexts(QMessageBox& alert) {
  if (auto* title = alert.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
  }
  if (auto* informative = alert.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
    informative->setTextFormat(Qt::PlainText);
}

}  // namespace ui
