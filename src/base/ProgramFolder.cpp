/*
 * Resolves the program folder, the per-user data folder and settings file, and picture paths
 * whatever their case. The program folder is the executable's folder unless set() stores an
 * override. mode() then decides between portable and installed, from the override's set mode or
 * from the marker file, and dataPath, userSettingsFile and prepareDataFolder each follow that
 * mode. prepareDataFolder creates data/ and log/ and, for an installed folder, copies the database
 * template once. Folder paths come back with forward separators and a trailing slash, through
 * withSlash.
 */
#include "base/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace base {

namespace {
// An empty value means no override; otherwise it holds an absolute path ending with "/".
QString g_override;
// This flag counts only while an override is set.
bool g_overrideByMarker = false;

QString withSlash(QString p)
{
    // Native separators become "/" first, so the trailing check sees the same character on every
    // platform.
    p = QDir::fromNativeSeparators(p);
    if (!p.endsWith(QLatin1Char('/')))
        p += QLatin1Char('/');
    return p;
}
} // namespace

QString ProgramFolder::path()
{
    if (!g_override.isEmpty())
        return g_override;
    return withSlash(QCoreApplication::applicationDirPath());
}

void ProgramFolder::set(const QString &folder, SetMode setMode)
{
    // A relative folder is resolved against the current directory at this moment, so a later
    // change of directory does not move the override.
    g_override = withSlash(QFileInfo(folder).absoluteFilePath());
    g_overrideByMarker = setMode == SetMode::ByMarker;
}

void ProgramFolder::reset()
{
    g_override.clear();
    g_overrideByMarker = false;
}

QString ProgramFolder::file(const QString &relative)
{
    return path() + QDir::fromNativeSeparators(relative);
}

FolderMode ProgramFolder::mode()
{
    // An override set with SetMode::Portable is portable whether or not it holds the marker.
    if (!g_override.isEmpty() && !g_overrideByMarker)
        return FolderMode::Portable;
    return QFileInfo::exists(path() + QLatin1String(kPortableMarker)) ? FolderMode::Portable : FolderMode::Installed;
}

QString ProgramFolder::dataPath()
{
    if (mode() == FolderMode::Portable)
        return path();
    // The application name decides the folder, so keep it out of translation.
    const QString home = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return withSlash(home + QStringLiteral("/zhituxue"));
}

QString ProgramFolder::dataFile(const QString &relative)
{
    return dataPath() + QDir::fromNativeSeparators(relative);
}

QString ProgramFolder::userSettingsFile()
{
    if (mode() == FolderMode::Portable)
        return file(QStringLiteral("settings.ini"));
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/zhituxue/settings.ini");
}

QString ProgramFolder::prepareDataFolder()
{
    const QString data = dataPath();
    // mkpath also succeeds when the folder already exists, so this is harmless on every start.
    for (const char *sub : {"data", "log"}) {
        if (!QDir().mkpath(data + QLatin1String(sub)))
            return QStringLiteral("无法创建数据文件夹：%1").arg(data + QLatin1String(sub));
    }
    if (mode() == FolderMode::Portable)
        return QString();
    const QString database = data + QStringLiteral("data/Qm_Data.db3");
    // A database the user already has is kept as it is.
    if (QFileInfo::exists(database))
        return QString();
    const QString source = file(QStringLiteral("data/Qm_Data.db3"));
    if (!QFileInfo::exists(source))
        return QString(); // the start-up names the missing database
    // Copied under another name first, so a copy cut short is never taken
    // for the user's database.
    const QString part = database + QStringLiteral(".part");
    // A leftover .part from an earlier copy that was cut short is removed first, because
    // QFile::copy does not overwrite an existing file.
    QFile::remove(part);
    if (!QFile::copy(source, part))
        return QStringLiteral("无法复制题库：%1 → %2").arg(source, database);
    // The template in an installed folder may be read-only, and the user's copy needs owner read
    // and write.
    QFile::setPermissions(part, QFile::permissions(part) | QFileDevice::WriteOwner | QFileDevice::ReadOwner);
    if (!QFile::rename(part, database)) {
        QFile::remove(part);
        return QStringLiteral("无法复制题库：%1 → %2").arg(source, database);
    }
    return QString();
}

QString ProgramFolder::picture(const QString &relative)
{
    return resolveCaseInsensitive(path(), relative);
}

QString resolveCaseInsensitive(const QString &base, const QString &relative)
{
    const QString rel = QDir::fromNativeSeparators(relative);
    const QString exact = withSlash(base) + rel;
    // The exact path is tried first, so the directory walk runs only when it misses.
    if (QFileInfo::exists(exact))
        return exact;
    QDir dir(base);
    const QStringList parts = rel.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Each component is matched among the entries of the folder reached so far, and every
    // component but the last must be a folder. For example, "Images/Max1.png" under a base that
    // holds images/max1.png matches images, then max1.png, and returns base/images/max1.png.
    for (int i = 0; i < parts.size(); ++i) {
        const bool last = i == parts.size() - 1;
        const QStringList entries =
            dir.entryList(last ? QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot : QDir::Dirs | QDir::NoDotAndDotDot);
        QString match;
        for (const QString &e : entries) {
            // When several entries differ only in case, the first one in entryList's order wins.
            if (e.compare(parts[i], Qt::CaseInsensitive) == 0) {
                match = e;
                break;
            }
        }
        // A component with no match gives back the exact-case guess, not a partial path.
        if (match.isEmpty())
            return exact;
        if (last)
            return dir.filePath(match);
        dir.setPath(dir.filePath(match));
    }
    return exact;
}

} // namespace base
