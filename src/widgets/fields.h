#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QLineEdit>
#include <QString>
#include <QWidget>

// Fields: the search field.
namespace ui {

// A search field: a frameless line edit with a leading magnifying glass and a clear button that
// shows while there is text.
class SearchField : public QWidget {
  Q_OBJECT
 public:
  explicit SearchField(const QString& placeholder, QWidget* parent = nullptr);
  QString text() const;
  void setText(const QString& text);
  QLineEdit* lineEdit() const { return edit_; }
  QAbstractButton* clearButton() const { return clear_; }
  void setColors(const QColor& fill, const QColor& outline);

 signals:
  void textChanged(const QString& text);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QLineEdit* edit_;
  QAbstractButton* clear_;
  QColor fill_;
  QColor outline_;
};

}  // namespace ui
