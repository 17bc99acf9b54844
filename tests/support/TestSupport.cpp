#include "TestSupport.h"

#include "app/core/ProgramFolder.h"

#include <QDir>

namespace testsupport {

TempProgramFolder::TempProgramFolder()
{
    QDir d(m_dir.path());
    d.mkpath(QStringLiteral("data"));
    d.mkpath(QStringLiteral("log"));
    d.mkpath(QStringLiteral("images"));
    appcore::ProgramFolder::set(m_dir.path());
}

TempProgramFolder::~TempProgramFolder()
{
    appcore::ProgramFolder::reset();
}

QString TempProgramFolder::path() const
{
    return QDir(m_dir.path()).absolutePath() + QLatin1Char('/');
}

QString TempProgramFolder::databasePath() const
{
    return path() + QStringLiteral("data/Qm_Data.db3");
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
