#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

class ThemeManager;
enum class AppTheme : uint8_t;
namespace platform {
class Workspace;
}
namespace ui {
class Panel;
class TextButton;
}
class QLabel;

// How a theme card is outlined and marked for the manager's current theme.
struct ThemeCardStyle {
  bool showsCheckmark = false;
  QColor outline;
  qreal outlineWidth = 1;
};
ThemeCardStyle themeCardStyle(AppTheme card, AppTheme current);
// The fixed description of each theme's card.
QString themeDescription(AppTheme theme);
// The first two lines of a text laid out at a width; the second ends in an ellipsis when cut.
QStringList firstTwoLines(const QString& text, const QFont& font, int width);

// Where the help card's support links lead; an empty one leaves out what uses it.
struct SupportContact {
  QString emailAddress;
  QString mailLink;
  QString guidesLink;
};

// One card previewing a theme in its own colours; clicking it chooses the theme.
class ThemeCard : public QAbstractButton {
  Q_OBJECT
 public:
  ThemeCard(AppTheme theme, ThemeManager* themeManager, QWidget* parent = nullptr);
  AppTheme theme() const { return theme_; }
  ThemeCardStyle style() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  // As tall as the content of the card whose description takes the most lines (one or two) at the
  // width, so that all cards share one height.
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  AppTheme theme_;
  ThemeManager* themeManager_;
};

// The "Themes & Settings" page: the four theme cards, the local-operation note and the help card.
class ThemeSelectorView : public QWidget {
  Q_OBJECT
 public:
  // workspace: where links go (the process-wide workspace when absent).
  ThemeSelectorView(ThemeManager* themeManager, SupportContact contact,
                    std::shared_ptr<platform::Workspace> workspace = nullptr, QWidget* parent = nullptr);

  const std::vector<ThemeCard*>& cards() const { return cards_; }
  ui::TextButton* emailButton() const { return email_; }
  ui::TextButton* guidesButton() const { return guides_; }
  ui::Panel* privacyNote() const { return privacy_; }
  ui::Panel* helpCard() const { return help_; }

 private:
  void recolour();

  ThemeManager* themeManager_;
  SupportContact contact_;
  std::shared_ptr<platform::Workspace> workspace_;
  std::vector<ThemeCard*> cards_;
  ui::Panel* privacy_ = nullptr;
  ui::Panel* help_ = nullptr;
  QLabel* privacySymbol_ = nullptr;
  QLabel* helpSymbol_ = nullptr;
  QLabel* email_address_ = nullptr;
  ui::TextButton* email_ = nullptr;
  ui::TextButton* guides_ = nullptr;
};
