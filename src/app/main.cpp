#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setMinimumSize(1040, 680);
  window.show();
  return app.exec();
}
