#pragma once

#include <QLoggingCategory>
#include <QString>

#include <stdexcept>

Q_DECLARE_LOGGING_CATEGORY(lcBase)

namespace base {

// Appends "yyyy-MM-dd hh:mm:ss" + two spaces + text + CR LF to
// log/<yyyy-MM-dd>Log.txt in the program folder, one file per day.
// The log folder is expected to exist; an I/O failure throws LogError.
void WriteLog(const QString &text);

// The file WriteLog writes today (by the program clock).
QString logFilePath();

class LogError : public std::runtime_error {
public:
    explicit LogError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

} // namespace base

using base::WriteLog;
