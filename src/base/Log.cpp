/*
 * Writes time-stamped lines to a daily log file in the user's data folder; both the stamp and the
 * file name come from the program clock. Any open or write failure is logged as a warning and
 * raised as LogError. Each call opens, appends to and closes the file on its own, so no file
 * handle is shared between calls.
 */
#include "base/Log.h"

#include "base/Clock.h"
#include "base/ProgramFolder.h"

#include <QFile>

Q_LOGGING_CATEGORY(lcBase, "zhitu.base", QtWarningMsg)

namespace base {

namespace {
QString logFileFor(const QDate &day)
{
    return ProgramFolder::dataFile(QStringLiteral("log/") + day.toString(QStringLiteral("yyyy-MM-dd")) +
                               QStringLiteral("Log.txt"));
}
} // namespace

QString logFilePath()
{
    return logFileFor(Clock::today());
}

void WriteLog(const QString &text)
{
    // One reading of the clock serves both the stamp and the file name, so a line written at
    // midnight lands in the file of the date it carries.
    const QDateTime now = Clock::now();
    const QString line = now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) + QStringLiteral("  ") + text;
    const QString path = logFileFor(now.date());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        qCWarning(lcBase) << "cannot write the log file" << path << file.errorString();
        throw LogError(QStringLiteral("无法写入日志文件：%1（%2）").arg(path, file.errorString()));
    }
    // The log is read on the machines it is written on; UTF-8 keeps every character.
    const QByteArray bytes = line.toUtf8() + "\r\n";
    if (file.write(bytes) != bytes.size())
        throw LogError(QStringLiteral("无法写入日志文件：%1（%2）").arg(path, file.errorString()));
    // The debug echo comes only after both the open and the write succeeded.
    qCInfo(lcBase).noquote() << "log:" << text;
}

} // namespace base
