#pragma once

#include <QLocale>

namespace telemetry_testing {

// Sets the default locale for the scope.
class ScopedDefaultLocale {
 public:
  explicit ScopedDefaultLocale(const QLocale& locale) { QLocale::setDefault(locale); }
  ~ScopedDefaultLocale() { QLocale::setDefault(saved_); }

 private:
  QLocale saved_;
};

inline QLocale german() { return QLocale(QLocale::German, QLocale::Germany); }

}  // namespace telemetry_testing
