#pragma once

#include <QString>
#include <QVariant>

namespace base {

// settings.ini of the program folder. Every endpoint and secret of the
// program is read here; the compiled-in defaults apply when a key is absent.
// Secrets read here are never logged or shown.
namespace Settings {

QString databaseKey();
QString updateBaseUrl();   // ends with "/"
QString mainSiteUrl();
QString onlineBankUrl();
QString mobileSiteUrl();
QString downloadPageUrl(); // where new versions are offered
QString feedbackHost();
int feedbackPort();
QString feedbackUser();
QString feedbackPassword();
QString feedbackCatalogue();

// The value of `key` in settings.ini, or `fallback`.
QVariant value(const QString &key, const QVariant &fallback);

// Keeps a choice of the user's (a page zoom, say) in the user's own
// settings file; false when it could not be written.
bool setValue(const QString &key, const QVariant &value);

inline constexpr const char *kDefaultDatabaseKey = "vormatdKELP#5183~WqX";

} // namespace Settings

} // namespace base
