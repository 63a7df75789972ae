/*
 * Turns Qt's show and hide events into a page's appeared() and disappeared() hooks, and builds the
 * title block of a page header. The title sits in a row of its own that ends in a stretch, with
 * the subtitle below that row; widgets added later go in before the stretch.
 */
#include "widgets/page.h"

#include "widgets/colors.h"
#include "widgets/fonts.h"
#include "widgets/labels.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QShowEvent>
#include <QVBoxLayout>

namespace ui {

void Page::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!event->spontaneous()) appeared();
}

void Page::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (!event->spontaneous()) disappeared();
}

PageTitles::PageTitles(const QString& title, const QString& subtitle, int titlePointSize, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("pageTitles"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  titleLine_ = new QHBoxLayout;
  titleLine_->setSpacing(8);
  title_ = new WrappedTextLabel(title, ui::font(titlePointSize, QFont::Bold), Qt::white, 0, this);
  title_->setObjectName(QStringLiteral("pageTitle"));
  title_->setWholeWords(true);
  titleLine_->addWidget(title_);
  titleLine_->addStretch(1);
  column->addLayout(titleLine_);
  subtitle_ = new ElidedTextLabel(subtitle, ui::font(12), secondaryTextColor(), this);
  subtitle_->setObjectName(QStringLiteral("pageSubtitle"));
  column->addWidget(subtitle_);
}

void PageTitles::addBesideTitle(QWidget* widget) {
  widget->setParent(this);
  // The stretch is the last item, so count() - 1 places the widget just before it and after those
  // added earlier; for the first one the index is 1.
  titleLine_->insertWidget(titleLine_->count() - 1, widget, 0, Qt::AlignVCenter);
}

}  // namespace ui
