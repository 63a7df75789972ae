#pragma once

#include "widgets/buttons.h"

#include <QColor>
#include <QString>
#include <QWidget>
#include <vector>

// Pickers: exclusive choices among a few options.
namespace ui {

// Exclusive pill buttons in a row, one of them current.
class SegmentedPicker : public QWidget {
  Q_OBJECT
 public:
  struct Option {
    QString title;
    QString symbol;  // may be empty
  };
  explicit SegmentedPicker(std::vector<Option> options, QWidget* parent = nullptr);

  int currentIndex() const { return current_; }
  // Changes the current option without emitting.
  void setCurrentIndex(int index);
  void setAccent(const QColor& accent);
  PillButton* button(int index) const { return buttons_.at(static_cast<size_t>(index)); }
  int count() const { return static_cast<int>(buttons_.size()); }

 signals:
  // A click on an option that was not current.
  void currentIndexChanged(int index);

 private:
  void restyle();

  std::vector<PillButton*> buttons_;
  int current_ = 0;
  QColor accent_ = QColor(0x0A, 0x84, 0xFF);
};

}  // namespace ui
