#pragma once

#include "views/settings/themes_page.h"

#include <QString>

// Support contacts shown in the About, Help and themes texts and used for their links.
namespace contact {

inline QString supportEmailAddress() { return QStringLiteral("support@quivane.app"); }
inline QString websiteURL() { return QStringLiteral("https://quivane.app"); }
inline QString guidesPageURL() { return websiteURL() + QStringLiteral("/guides/"); }
inline QString supportMailLink() { return QStringLiteral("mailto:") + supportEmailAddress(); }
inline SupportContact supportContact() { return {supportEmailAddress(), supportMailLink(), guidesPageURL()}; }

}  // namespace contact
