/*
 * Registers the resources and sets identity, style and palette before QuivaneApp is built and
 * launched, then returns the event loop's result as exit code.
 */
#include "app/quivane_app.h"
#include "widgets/alerts.h"
#include "widgets/colors.h"
#include "widgets/fonts.h"
#include "widgets/labels.h"

#include <QApplication>
#include <QStyleFactory>

int main(int argc, char** argv) {
  Q_INIT_RESOURCE(app);
  QApplication application(argc, argv);
  setApplicationIdentity();
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QApplication::setPalette(ui::darkPalette());
  QuivaneApp app;
  app.launch();
  return application.exec();
}
