#pragma once

// The drawing of a control as it is unfocused, focused by the mouse and focused by a Tab, for the
// tests of the focus ring.
#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <cstdlib>

namespace testing_support {

struct FocusImages {
  QImage unfocused, mouse, keyboard;
  bool tabReached = false;  // the Tab from `before` gave `target` the focus
};

// `window` is shown and made active; focus starts on `before`, the widget whose Tab leads to `target`;
// `shown` is what is grabbed (the control that paints the ring).
inline FocusImages focusImages(QWidget& window, QWidget* before, QWidget* target, QWidget* shown) {
  window.show();
  window.activateWindow();
  (void)QTest::qWaitForWindowActive(&window);
  FocusImages images;
  const auto settle = [] {
    QApplication::processEvents();
    QApplication::processEvents();
  };
  before->setFocus(Qt::OtherFocusReason);
  settle();
  images.unfocused = shown->grab().toImage();
  target->setFocus(Qt::MouseFocusReason);
  settle();
  images.mouse = shown->grab().toImage();
  before->setFocus(Qt::MouseFocusReason);
  settle();
  QTest::keyClick(before, Qt::Key_Tab);
  settle();
  images.tabReached = target->hasFocus();
  images.keyboard = shown->grab().toImage();
  return images;
}

inline bool nearColor(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) <= 6 && std::abs(a.green() - b.green()) <= 6 &&
         std::abs(a.blue() - b.blue()) <= 6 && a.alpha() >= 250;
}

// The pixels of `image` in `color` that `base` does not have in that colour.
inline int newPixelsOf(const QImage& image, const QImage& base, const QColor& color) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (nearColor(image.pixelColor(x, y), color) && !(base.valid(x, y) && nearColor(base.pixelColor(x, y), color)))
        ++count;
  return count;
}

}  // namespace testing_support
