#pragma once

#include <QWidget>

// The page: the base of the section pages.
namespace ui {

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

}  // namespace ui
