#include "app/quivane_app.h"
#include "widgets/alerts.h"
#include "widgets/colors.h"
#include "widgets/fonts.h"
#include "widgets/labels.h"

#include <QApplication>
#include <QStyleFactory>
#include <cstdlib>
#include <iostream>

int main(int argc, char** argv) {
  // Qt would abort without a display, advising to reinstall; say what is missing instead.
  const auto variable = [](const char* name) {
    const char* value = std::getenv(name);
    return std::string(value ? value : "");
  };
  if (const auto status = refuseWithoutGraphicalSession(argc, argv, variable, std::cerr)) return *status;
  Q_INIT_RESOURCE(app);
  QApplication application(argc, argv);
  setApplicationIdentity();
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QApplication::setPalette(ui::darkPalette());
  QuivaneApp app;
  app.launch();
  return application.exec();
}
