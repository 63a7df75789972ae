#pragma once

#include "widgets/labels.h"
#include "widgets/panels.h"

#include <QColor>
#include <QString>
#include <QWidget>

class QLabel;
class ThemeManager;
namespace ui {
class SymbolTextLabel;
}

// The width of a metric bar's fill: the fraction of the width (clamped to 0...1, NaN as 0), but
// never less than a 4-point stub.
qreal metricBarFillWidth(double progress, qreal width);

// A 6-point capsule track with a capsule fill from the leading edge, the fill running from the
// accent to the accent at 70 % opacity.
class MetricBar : public QWidget {
  Q_OBJECT
 public:
  static constexpr int barHeight = 6;
  static constexpr qreal minimumFill = 4;

  explicit MetricBar(QWidget* parent = nullptr);
  void setProgress(double progress);
  void setAccentColor(const QColor& accent);
  double progress() const { return progress_; }
  qreal fillWidth() const { return metricBarFillWidth(progress_, width()); }
  QSize sizeHint() const override { return {120, barHeight}; }
  QSize minimumSizeHint() const override { return {0, barHeight}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double progress_ = 0;
  QColor accent_;
};

// One tile of the telemetry grid: symbol and caption, a large figure, a bar and a detail line, on
// a rounded card in the theme's card colours.
class MetricCard : public ui::Panel {
  Q_OBJECT
 public:
  MetricCard(const QString& title, const QString& value, const QString& subtitle, const QString& icon,
             const QColor& accentColor, double progress, ThemeManager* themeManager, QWidget* parent = nullptr);

  void setValue(const QString& value);
  void setSubtitle(const QString& subtitle);
  void setProgress(double progress);
  void setAccentColor(const QColor& accentColor);

  QString title() const;
  QString value() const;
  QString subtitle() const;
  double progress() const { return bar_->progress(); }
  QColor accentColor() const { return accent_; }
  MetricBar* bar() const { return bar_; }

 private:
  void recolour();

  ThemeManager* themeManager_;
  QString icon_;
  QColor accent_;
  ui::SymbolTextLabel* header_;
  QLabel* value_;
  MetricBar* bar_;
  QLabel* subtitle_;
};

// A labelled figure: a coloured dot and a caption over the figure, at the leading edge of all the
// width it is offered.
class MemoryStatPill : public QWidget {
  Q_OBJECT
 public:
  MemoryStatPill(const QString& title, const QString& value, const QColor& color, QWidget* parent = nullptr);

  void setValue(const QString& value);
  const QString& title() const { return title_; }
  const QString& value() const { return value_; }
  QColor color() const { return color_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString title_;
  QString value_;
  QColor color_;
};
