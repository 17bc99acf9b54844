/*
 * Defines the zhitu.sync logging category; below warnings, messages are off by default.
 */
#include "sync/SyncLog.h"

Q_LOGGING_CATEGORY(lcSync, "zhitu.sync", QtWarningMsg)
