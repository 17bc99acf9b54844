#pragma once

// What the log says when a message box cannot be made or shown.

#include <QString>

#include <exception>

namespace ui {

// The log line the dialogs write when a box cannot be made or shown.
QString messageBoxFailureLine(const QString &function, const QString &message, const QString &className);
// The readable class name of an exception object.
QString exceptionClassName(const std::exception &e);
// Writes the failure line of `function`; where the log cannot be written
// either, it goes to the warnings, and the caller is never torn down by it.
void logMessageBoxFailure(const char *function, const std::exception &e);

} // namespace ui
