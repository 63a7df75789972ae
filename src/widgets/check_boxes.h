#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QRectF>

class QPainter;

// Check boxes: the painted box of the list rows and the check box that mirrors its model.
namespace ui {

enum class CheckState { off, on, mixed };

// Paints a rounded check box of `side` points at `origin`: an outline when off, the accent fill with
// a check mark when on, with a dash when mixed. Delegates paint their rows' boxes with it.
void paintCheckBox(QPainter& painter, const QRectF& box, CheckState state, const QColor& accent);

// A check box that only mirrors its model: a click emits toggleRequested() and changes nothing;
// the owner asks the model and shows what it then holds through setState().
class MirrorCheckBox : public QAbstractButton {
  Q_OBJECT
 public:
  explicit MirrorCheckBox(QWidget* parent = nullptr, int side = 16);
  CheckState state() const { return state_; }
  void setState(CheckState state);
  void setAccent(const QColor& accent);
  QSize sizeHint() const override { return {side_, side_}; }

 signals:
  void toggleRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void nextCheckState() override {}

 private:
  CheckState state_ = CheckState::off;
  QColor accent_ = QColor(0x0A, 0x84, 0xFF);
  int side_;
};

}  // namespace ui
