#include "support/TestSupport.h"

#include "base/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

namespace testsupport {

TempProgramFolder::TempProgramFolder()
{
    QDir d(m_dir.path());
    d.mkpath(QStringLiteral("data"));
    d.mkpath(QStringLiteral("log"));
    d.mkpath(QStringLiteral("images"));
    base::ProgramFolder::set(m_dir.path());
}

TempProgramFolder::~TempProgramFolder()
{
    base::ProgramFolder::reset();
}

QString TempProgramFolder::path() const
{
    return QDir(m_dir.path()).absolutePath() + QLatin1Char('/');
}

QString TempProgramFolder::databasePath() const
{
    return path() + QStringLiteral("data/Qm_Data.db3");
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString sourceDir()
{
    return QStringLiteral(ZT_SOURCE_DIR);
}

QString appDir()
{
    return QStringLiteral(ZT_APP_DIR);
}

} // namespace testsupport
