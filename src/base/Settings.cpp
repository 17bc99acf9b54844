/*
 * Reads program settings from two ini files, the user's own first and then the one shipped in the
 * program folder, with a compiled-in default for each key; writes go only to the user's file. Each
 * accessor is a thin call of value through text. Every call builds new QSettings objects, so
 * changes to the files are seen at the next read.
 */
#include "base/Settings.h"

#include "base/ProgramFolder.h"

#include <QSettings>

namespace base::Settings {

QVariant value(const QString &key, const QVariant &fallback)
{
    // The user's own settings win over the defaults shipped with the program
    // (one and the same file when the program folder is portable).
    const QSettings user(ProgramFolder::userSettingsFile(), QSettings::IniFormat);
    // contains is checked first, so a key the user has set, even to an empty value, is not
    // overridden by the shipped file.
    if (user.contains(key))
        return user.value(key);
    const QSettings shipped(ProgramFolder::file(QStringLiteral("settings.ini")), QSettings::IniFormat);
    return shipped.value(key, fallback);
}

bool setValue(const QString &key, const QVariant &value)
{
    QSettings user(ProgramFolder::userSettingsFile(), QSettings::IniFormat);
    user.setValue(key, value);
    // sync writes at once, so status can report a write failure to the caller.
    user.sync();
    return user.status() == QSettings::NoError;
}

namespace {
QString text(const char *key, const char *fallback)
{
    return value(QString::fromLatin1(key), QString::fromUtf8(fallback)).toString();
}
} // namespace

QString databaseKey()
{
    return text("database/key", kDefaultDatabaseKey);
}

QString updateBaseUrl()
{
    QString url = text("update/base_url", "http://update.zhituxue.example/");
    // The trailing slash lets callers append a file name directly.
    if (!url.endsWith(QLatin1Char('/')))
        url += QLatin1Char('/');
    return url;
}

QString mainSiteUrl()
{
    return text("web/main_site", "http://www.zhituxue.example/");
}

QString onlineBankUrl()
{
    return text("web/online_bank", "http://tiku.zhituxue.example/");
}

QString mobileSiteUrl()
{
    return text("web/mobile_site", "http://m.zhituxue.example/");
}

QString downloadPageUrl()
{
    return text("web/download_page", "http://www.zhituxue.example/download/");
}

QString feedbackHost()
{
    return text("feedback/host", "feedback.zhituxue.example");
}

int feedbackPort()
{
    // A value that is not numeric gives 0 through toInt.
    return value(QStringLiteral("feedback/port"), 1433).toInt();
}

QString feedbackUser()
{
    return text("feedback/user", "sa");
}

QString feedbackPassword()
{
    return text("feedback/password", "mofqralevtz50842");
}

QString feedbackCatalogue()
{
    return text("feedback/catalogue", "yiyaofk");
}

} // namespace base::Settings
