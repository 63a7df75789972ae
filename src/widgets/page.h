#pragma once

#include <QString>
#include <QWidget>

class QHBoxLayout;

// The page: the base of the section pages and the titles of their headers.
namespace ui {

class ElidedTextLabel;
class WrappedTextLabel;

// A section page. appeared() runs when the program shows the page (not when the window comes back
// from being minimised); disappeared() when the program hides it or it is replaced.
class Page : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;

 protected:
  virtual void appeared() {}
  virtual void disappeared() {}
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
};

// A page's title over its subtitle. The title is never cut: it takes one line while the header has
// room and is wrapped between words where it has not; the subtitle keeps one line and ends with an
// ellipsis where it does not fit.
class PageTitles : public QWidget {
  Q_OBJECT
 public:
  PageTitles(const QString& title, const QString& subtitle, int titlePointSize = 20, QWidget* parent = nullptr);
  WrappedTextLabel* title() const { return title_; }
  ElidedTextLabel* subtitle() const { return subtitle_; }
  // Puts a widget after the title, on its first line (a badge).
  void addBesideTitle(QWidget* widget);

 private:
  QHBoxLayout* titleLine_;
  WrappedTextLabel* title_;
  ElidedTextLabel* subtitle_;
};

}  // namespace ui
