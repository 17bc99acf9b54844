/*
 * Turns an exception thrown while making or showing a message box into a single log line.
 * exceptionClassName supplies the dynamic type's readable name and messageBoxFailureLine lays the
 * line out. If WriteLog throws as well, the line goes to the Qt warnings instead.
 */
#include "ui/FailureLine.h"

#include "base/Log.h"
#include "ui/UiLog.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace ui {

QString exceptionClassName(const std::exception &e)
{
    const char *mangled = typeid(e).name();
    int status = 0;
    // __cxa_demangle allocates with malloc, so std::free releases it. When demangling fails,
    // status is nonzero and the mangled name is returned as it is.
    std::unique_ptr<char, decltype(&std::free)> readable(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                         &std::free);
    return QString::fromUtf8(status == 0 && readable ? readable.get() : mangled);
}

QString messageBoxFailureLine(const QString &function, const QString &message, const QString &className)
{
    // The line is the message in brackets, then the quoted function name with a fixed suffix, then
    // the class name in brackets.
    return QStringLiteral("  ---->  [") + message + QStringLiteral("] \"") + function +
           QString::fromUtf8("调用错误\" ----> 错误单元： [") + className + QStringLiteral("]");
}

void logMessageBoxFailure(const char *function, const std::exception &e)
{
    const QString line = messageBoxFailureLine(QString::fromLatin1(function), QString::fromUtf8(e.what()),
                                               exceptionClassName(e));
    try {
        WriteLog(line);
    } catch (const std::exception &logError) {
        // Neither a box nor the log works: the warnings are all that is left.
        qCWarning(lcUi).noquote() << line << "--" << logError.what();
    }
}

} // namespace ui
