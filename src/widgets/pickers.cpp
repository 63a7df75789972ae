/*
 * Builds a row of pill buttons of which one is current. A click on another option goes through
 * setCurrentIndex, which restyles the whole row, and only then emits currentIndexChanged, so a
 * listener already finds the new index in place.
 */
#include "widgets/pickers.h"

#include "widgets/colors.h"
#include "widgets/fonts.h"

#include <QHBoxLayout>

namespace ui {

SegmentedPicker::SegmentedPicker(std::vector<Option> options, QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(3, 3, 3, 3);
  row->setSpacing(2);
  for (size_t i = 0; i < options.size(); ++i) {
    auto* button = new PillButton(options[i].title, this);
    if (!options[i].symbol.isEmpty()) button->setSymbol(options[i].symbol, 11);
    button->setPadding(10, 5);
    button->setSpacing(5);
    button->setCornerRadius(6);
    button->setReservedFont(ui::font(11, QFont::Bold));  // the chosen option's
    const int index = static_cast<int>(i);
    connect(button, &QAbstractButton::clicked, this, [this, index] {
      if (index == current_) return;
      setCurrentIndex(index);
      emit currentIndexChanged(index);
    });
    buttons_.push_back(button);
    row->addWidget(button);
  }
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // Comes after the loop because restyle walks buttons_; option 0 starts as the current one.
  restyle();
}

void SegmentedPicker::setCurrentIndex(int index) {
  // An index out of range leaves the choice as it was, and an empty picker accepts none.
  if (index < 0 || index >= count()) return;
  current_ = index;
  restyle();
}

void SegmentedPicker::setAccent(const QColor& accent) {
  accent_ = accent;
  restyle();
}

void SegmentedPicker::restyle() {
  for (int i = 0; i < count(); ++i) {
    PillButton* button = buttons_[static_cast<size_t>(i)];
    const bool active = i == current_;
    button->setTextFont(ui::font(11, active ? QFont::Bold : QFont::Medium));
    if (active)
      button->setColors(Qt::white, withAlpha(accent_, 0.85), Qt::transparent);
    else
      button->setColors(secondaryTextColor(), Qt::transparent, Qt::transparent);
    // Leaves the state on each button as a dynamic property, readable without the picker.
    button->setProperty("active", active);
  }
  update();
}

}  // namespace ui
