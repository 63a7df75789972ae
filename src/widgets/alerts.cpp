/*
 * Builds the modal confirmation and result alerts on top of QMessageBox and corrects its text
 * styling and width. Both functions set the texts first, then call prepareAlertTexts, then block
 * in exec. While the box is being shown, Alert asks alertTextWidth for a width, which tries
 * candidates through readsWell, and refits the box to the answer.
 */
#include "widgets/alerts.h"

#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QTextLayout>
#include <algorithm>

namespace ui {

void prepareAlertTexts(QMessageBox& alert) {
  // The labels are found by the object names Qt gives them inside QMessageBox. The informative
  // label exists once an informative text has been set, so this has to run after
  // setInformativeText; a label that is not found is skipped.
  if (auto* title = alert.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
  }
  if (auto* informative = alert.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
    informative->setTextFormat(Qt::PlainText);
}

}  // namespace ui

namespace ui {

namespace {

constexpr int kMostLines = 3;

// Whether the text laid out at the width takes at most kMostLines lines, none of them ending at a
// hyphen between two letters or digits.
bool readsWell(const QString& text, const QFont& font, int width) {
  // Lays the text out off screen with word wrapping, which may break a line after a hyphen.
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WordWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  bool wellBroken = true;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    const int end = line.textStart() + line.textLength();
    // end is the index of the next line's first character. If "Root-owned" breaks after its
    // hyphen, end is 5, with "-" at 4, "t" at 3 and "o" at 5, so the width is rejected. The bounds
    // keep all three lookups inside the text.
    if (end >= 2 && end < text.size() && text[end - 1] == QLatin1Char('-') && text[end - 2].isLetterOrNumber() &&
        text[end].isLetterOrNumber())
      wellBroken = false;
  }
  layout.endLayout();
  return wellBroken && layout.lineCount() <= kMostLines;
}

// A message box that, once sized by QMessageBox, gives its informative text the width
// alertTextWidth chooses (QMessageBox wraps it at a fixed width, wherever the line-breaking rules
// allow) and fits its own size to that.
class Alert : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;

 protected:
  void showEvent(QShowEvent* event) override {
    // The base class sizes the box while handling this event, so the new size must be set
    // afterwards or it would be overwritten.
    QMessageBox::showEvent(event);
    auto* informative = findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    if (!informative || informative->text().isEmpty() || !layout()) return;
    informative->setWordWrap(true);
    informative->setFixedWidth(alertTextWidth(informative->text(), informative->font()));
    // Makes the layout take in the label's new width before it is measured.
    layout()->activate();
    const int width = layout()->totalMinimumSize().width();
    // The height of wrapped text depends on its width, so it is asked for at the width just found.
    const int height =
        layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : layout()->totalMinimumSize().height();
    setFixedSize(width, height);
  }
};

}  // namespace

// By default the widths 400, 408 and so on up to 632 are tried, and the first that reads well
// wins. Otherwise the maximum is returned untested, or the minimum if that is larger.
int alertTextWidth(const QString& text, const QFont& font, int minimum, int maximum) {
  constexpr int kStep = 8;
  for (int width = minimum; width < maximum; width += kStep)
    if (readsWell(text, font, width)) return width;
  return std::max(minimum, maximum);
}

bool confirmDestructive(QWidget* parent, const QString& title, const QString& informativeText,
                        const QString& destructiveButton, const QString& objectName) {
  Alert alert(QMessageBox::Warning, title, title, QMessageBox::NoButton, parent);
  alert.setObjectName(objectName);
  // Keeps a title that holds markup characters, such as "<", from being read as rich text.
  alert.setTextFormat(Qt::PlainText);
  alert.setInformativeText(informativeText);
  alert.setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
  QPushButton* cancel = alert.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
  QPushButton* destructive = alert.addButton(destructiveButton, QMessageBox::DestructiveRole);
  // Cancel is both the default and the escape button, so neither Enter on opening nor Escape
  // confirms.
  alert.setDefaultButton(cancel);
  alert.setEscapeButton(cancel);
  prepareAlertTexts(alert);
  alert.exec();
  return alert.clickedButton() == destructive;
}

void showResult(QWidget* parent, Outcome outcome, const QString& title, const QString& informativeText,
                const QString& button, const QString& objectName) {
  Alert alert(outcome == Outcome::success ? QMessageBox::Information : QMessageBox::Warning, title, title,
              QMessageBox::NoButton, parent);
  alert.setObjectName(objectName);
  alert.setTextFormat(Qt::PlainText);
  alert.setInformativeText(informativeText);
  alert.setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
  QPushButton* ok = alert.addButton(button, QMessageBox::AcceptRole);
  // The single button answers Enter and Escape alike; nothing is returned, as there is no choice
  // to report.
  alert.setDefaultButton(ok);
  alert.setEscapeButton(ok);
  prepareAlertTexts(alert);
  alert.exec();
}

}  // namespace ui
