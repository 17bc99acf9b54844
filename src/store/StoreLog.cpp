/*
 * Defines the lcStore logging category, which shows warnings and worse by default.
 */
#include "store/StoreLog.h"

Q_LOGGING_CATEGORY(lcStore, "zhitu.store", QtWarningMsg)
