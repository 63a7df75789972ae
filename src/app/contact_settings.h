#pragma once

#include "app/build_info.h"
#include "views/settings/themes_page.h"

#include <QString>

// The support contacts shown in the About, Help and settings texts and used for their links. Each
// may be empty: the lines, buttons and menu entries that use it are then left out.
struct ContactSettings {
  QString supportEmail;
  QString website;
  QString guidesPage;

  // The mail link to the support address; empty without one.
  QString supportMailLink() const {
    return supportEmail.isEmpty() ? QString() : QStringLiteral("mailto:") + supportEmail;
  }
  bool hasHelp() const { return !supportEmail.isEmpty() || !guidesPage.isEmpty(); }
  SupportContact supportContact() const { return {supportEmail, supportMailLink(), guidesPage}; }

  // The contacts the build was configured with (QUIVANE_SUPPORT_EMAIL, QUIVANE_WEBSITE_URL,
  // QUIVANE_GUIDES_URL).
  static ContactSettings configured() {
    return {QString::fromUtf8(build_info::supportEmail), QString::fromUtf8(build_info::websiteURL),
            QString::fromUtf8(build_info::guidesURL)};
  }
};
