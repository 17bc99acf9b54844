/*
 * Declares the logging category used by the page code, warnings shown by default.
 */
#include "pages/PagesLog.h"

Q_LOGGING_CATEGORY(lcPages, "zhitu.pages", QtWarningMsg)
