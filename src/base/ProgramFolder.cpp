#include "base/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace base {

namespace {
QString g_override;

QString withSlash(QString p)
{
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

void ProgramFolder::set(const QString &folder)
{
    g_override = withSlash(QFileInfo(folder).absoluteFilePath());
}

void ProgramFolder::reset()
{
    g_override.clear();
}

QString ProgramFolder::file(const QString &relative)
{
    return path() + QDir::fromNativeSeparators(relative);
}

QString ProgramFolder::picture(const QString &relative)
{
    return resolveCaseInsensitive(path(), relative);
}

QString resolveCaseInsensitive(const QString &base, const QString &relative)
{
    const QString rel = QDir::fromNativeSeparators(relative);
    const QString exact = withSlash(base) + rel;
    if (QFileInfo::exists(exact))
        return exact;
    QDir dir(base);
    const QStringList parts = rel.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (int i = 0; i < parts.size(); ++i) {
        const bool last = i == parts.size() - 1;
        const QStringList entries =
            dir.entryList(last ? QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot : QDir::Dirs | QDir::NoDotAndDotDot);
        QString match;
        for (const QString &e : entries) {
            if (e.compare(parts[i], Qt::CaseInsensitive) == 0) {
                match = e;
                break;
            }
        }
        if (match.isEmpty())
            return exact;
        if (last)
            return dir.filePath(match);
        dir.setPath(dir.filePath(match));
    }
    return exact;
}

} // namespace base
