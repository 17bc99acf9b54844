/*
 * Defines the qbank tool's logging category, shown from warnings upward.
 */
#include "tools/qbank/QbankLog.h"

Q_LOGGING_CATEGORY(lcQbank, "zhitu.qbank", QtWarningMsg)
